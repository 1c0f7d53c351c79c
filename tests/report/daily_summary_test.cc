/*
 * Tests the printed table of the daily summary: its text line by line, and the width of its
 * columns when figures grow. The rows are built by hand and put into a DailySummary together with
 * a total row, then printed into a captured report and split into lines. One test reads the output
 * as UTF-8, the other as single CP437 bytes, where the length of a line is its width on the
 * screen.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/reports.h"
#include "support/captured_report.h"
#include "support/table_frame.h"

namespace quillmet {
namespace {

using testing::CapturedReport;
using testing::splitLines;

DailyRow makeRow(const char* dateText, std::int64_t outgoingCalls, std::int64_t bytesReceived,
                 std::int64_t onlineSeconds) {
  // The fixed figures are the same in each row made here. 20000000 bytes sent do not fit the seven
  // places of their column and show in units of 1024, as 19531 K, while 1234567 just fits and
  // stays in full.
  DailyRow row;
  row.dateText = dateText;
  row.outgoingCalls = outgoingCalls;
  row.incomingSessions = 34;
  row.outgoingSessions = 56;
  row.bytesReceived = bytesReceived;
  row.bytesSent = 20000000;
  row.onlineSeconds = onlineSeconds;
  row.busyShare = 40;
  row.offlineShare = 5;
  return row;
}

std::vector<std::string> summaryLines(const DailySummary& summary, bool toUtf8) {
  CapturedReport report(toUtf8);
  printDailySummary(report.out, summary, "1 Mar 2026 - 2 Mar 2026");
  return splitLines(report.text());
}

TEST(DailySummary, ShowsEachDayAndThePeriodsTotal) {
  DailySummary summary;
  summary.days.push_back(makeRow("1 Mar 2026", 12, 1234567, 3661));
  DailyRow empty;
  empty.dateText = "2 Mar 2026";
  // A day without a log keeps its zero figures and gets the words in the last column, beside
  // shares of 100.
  empty.noLog = true;
  empty.busyShare = 100;
  empty.offlineShare = 100;
  summary.days.push_back(empty);
  summary.total = makeRow("Total:", 12, 1234567, 3661);
  // The total's shares are set to the means of the two days, rounded down: (40 + 100) / 2 is 70
  // and (5 + 100) / 2 is 52.
  summary.total.busyShare = 70;
  summary.total.offlineShare = 52;
  const std::vector<std::string> expected = {
      "Daily summary for 1 Mar 2026 - 2 Mar 2026",
      "┌───────────┬───────┬──────┬──────┬───────┬───────┬─────────┬────┬────┬──────┐",
      "│Date       │OutCall│InSes │OutSes│Recv   │Sent   │Online   │Busy│Offl│      │",
      "├───────────┼───────┼──────┼──────┼───────┼───────┼─────────┼─%──┼─%──┼──────┤",
      "│1 Mar 2026 │     12│    34│    56│1234567│19531 K│ 01:01:01│  40│   5│      │",
      "│2 Mar 2026 │      0│     0│     0│      0│      0│ 00:00:00│ 100│ 100│no log│",
      "├───────────┼───────┼──────┼──────┼───────┼───────┼─────────┼────┼────┼──────┤",
      "│Total:     │     12│    34│    56│1234567│19531 K│ 01:01:01│  70│  52│      │",
      "└───────────┴───────┴──────┴──────┴───────┴───────┴─────────┴────┴────┴──────┘",
      "",
  };
  EXPECT_EQ(summaryLines(summary, true), expected);
}

// A year's totals outgrow the columns of a day's figures: each column
// takes its widest figure, and every line keeps the frame.
TEST(DailySummary, ColumnsAreAsWideAsTheirFigures) {
  // The frame starts at 78 columns, with 7 for the calls and 9 for the online time. 1000:00:00
  // takes 10 places, so 79; 12345678 takes 8 and 12345:00:00 takes 11, so 78 + 1 + 2 = 81. The
  // literals are split after \xB3 because a hex escape would swallow the digits that follow it.
  const struct {
    const char* name;
    std::int64_t totalCalls;
    std::int64_t totalOnline;
    std::size_t width;
    const char* totalCells;  // the calls, ..., the online time of the total line
  } cases[] = {
      {"at the edge", 9999999, 999 * 3600 + 3599,
       78, "\xB3" "9999999\xB3    34\xB3    56\xB3" "1234567\xB3" "19531 K\xB3" "999:59:59\xB3"},
      {"a thousand hours", 9999999, 1000 * 3600, 79,
       "\xB3" "9999999\xB3    34\xB3    56\xB3" "1234567\xB3" "19531 K\xB3" "1000:00:00\xB3"},
      {"ten million calls and more hours", 12345678, 12345 * 3600, 81,
       "\xB3" "12345678\xB3    34\xB3    56\xB3" "1234567\xB3" "19531 K\xB3" "12345:00:00\xB3"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    DailySummary summary;
    summary.days.push_back(makeRow("1 Mar 2026", 1, 1234567, 3661));
    // The calls of the two days add up to the total. The long online time stands in the total row
    // alone, so a width taken only from the days would be too small.
    summary.days.push_back(makeRow("2 Mar 2026", testCase.totalCalls - 1, 0, 0));
    summary.total = makeRow("Total:", testCase.totalCalls, 1234567, testCase.totalOnline);
    const std::vector<std::string> lines = summaryLines(summary, false);
    const std::vector<std::vector<std::string>> tables = testing::tablesIn(lines);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(testing::frameFault(tables[0]), "");
    EXPECT_EQ(tables[0][0].size(), testCase.width);
    // Eight lines make the table: top, heads, rule, two days, rule, total and bottom. The total is
    // therefore at index 6.
    ASSERT_EQ(tables[0].size(), 8u);
    EXPECT_NE(tables[0][6].find(testCase.totalCells), std::string::npos) << tables[0][6];
  }
}

}  // namespace
}  // namespace quillmet
