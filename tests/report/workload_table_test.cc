/*
 * Checks the printed work-load table, both for a single day and for a period of several days.
 * Totals in minutes go through tableLines, which prints them into a CapturedReport and splits the
 * text into lines; the tests then compare the bar, picked rows, the whole table or the widths. Raw
 * bytes serve where cells or columns are counted, UTF-8 where rows are compared with literals.
 * Line positions are fixed: the bar is the second line, and a one-day table splits into 16
 * strings, the last of them empty.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/reports.h"
#include "support/captured_report.h"

namespace quillmet {
namespace {

using testing::CapturedReport;
using testing::splitLines;

// WorkloadTotals fields: outgoingCall, outgoingSession, incomingSession,
// spawn, offline.
std::vector<std::string> tableLines(const WorkloadTotals& totals, bool toUtf8 = false) {
  CapturedReport report(toUtf8);
  printWorkloadTable(report.out, totals, "3 Apr 2001");
  return splitLines(report.text());
}

// The 48 bar cells, one letter per cell kind.
std::string barLetters(const WorkloadTotals& totals) {
  // Four spaces and a frame byte stand before the bar, so its 48 cells start at offset 5. The
  // offset holds only for raw bytes, which is why no UTF-8 is asked for here.
  const std::string bar = tableLines(totals).at(1).substr(5, 48);
  std::string letters;
  for (char cell : bar) {
    // The cast matters where char is signed: 0xDB would be read as -37 there and match none of the
    // labels.
    switch (static_cast<unsigned char>(cell)) {
      case 0xDB: letters += '#'; break;
      case 0xB2: letters += 'o'; break;
      case 0xB0: letters += 'i'; break;
      case ':': letters += ':'; break;
      case 0xFA: letters += '.'; break;
      case ' ': letters += ' '; break;
      // An unexpected byte becomes one '?', so the string keeps its 48 positions and a mismatch
      // shows which cell differs.
      default: letters += '?'; break;
    }
  }
  return letters;
}

struct BarCase {
  const char* name;
  WorkloadTotals totals;
  std::string bar;
};

// A cell stands for 30 minutes, 1440 / 48. In the busy day 118 minutes are 3.9 cells and show as
// four, the three categories of 12 minutes share one cell, and 173 minutes show as six: 11 cells
// for 327 minutes, or 10.9. Rounding each category by itself would lose all three short ones,
// since 12 minutes are less than half a cell.
TEST(WorkloadTable, BarCarriesTimeFromCellToCell) {
  // With 14 minutes of call and 1 of session, half a cell is reached only by both together, and
  // the session gives the mark. The last case has 2880 minutes and expects the bar to stop at 48
  // cells, with no room left for the offline part.
  const BarCase cases[] = {
      {"nothing", {0, 0, 0, 0, 0}, std::string(48, ' ')},
      {"whole day offline", {0, 0, 0, 0, 1440}, std::string(48, '.')},
      {"busy day", {118, 12, 12, 12, 173}, "####i......" + std::string(37, ' ')},
      {"short categories carried on", {45, 20, 10, 5, 60}, "##i.." + std::string(43, ' ')},
      {"call completes a session cell", {14, 1, 0, 0, 0}, "o" + std::string(47, ' ')},
      {"short call after offline", {10, 0, 0, 0, 25}, ".#" + std::string(46, ' ')},
      {"spawn completes its cell", {0, 0, 0, 15, 0}, ":" + std::string(47, ' ')},
      {"short spawn left alone", {0, 0, 0, 14, 0}, ":" + std::string(47, ' ')},
      {"short spawn before offline", {0, 0, 0, 14, 30}, ".:" + std::string(46, ' ')},
      {"more than the day", {1440, 0, 0, 0, 1440}, std::string(48, '#')},
  };
  for (const BarCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(barLetters(testCase.totals), testCase.bar);
  }
}

struct ShareCase {
  const char* name;
  WorkloadTotals totals;
  std::vector<std::string> rows;  // lines 7 to 11, 13 and 14 of the table
};

// Work time is the day less the offline minutes, and Busy adds up all five fields, offline
// included. With {5, 0, 0, 0, 1430} the work time is 10 minutes, of which the call takes 50%. Busy
// is 1435 minutes, 23h 55', and 1435 of 1440 is cut to 99%. Free is the remainder in both figures:
// 1440 - 1435 = 5 minutes and 100 - 99 = 1%.
TEST(WorkloadTable, RowsShowHoursMinutesAndShares) {
  // One more offline minute leaves 9 minutes of work time, and then the call is expected at 0% and
  // Busy at 100%, as on a day wholly offline. In the overlapping case Busy is 1440 + 90 = 1530
  // minutes, 106% of the day, which makes Free -90 minutes and -6%.
  const ShareCase cases[] = {
      {"nothing",
       {0, 0, 0, 0, 0},
       {"    │Outgoing call     ██ │  0h 00'│    0%  │    0%  │",
        "    │Outgoing session  ▓▓ │  0h 00'│    0%  │    0%  │",
        "    │Incoming session  ░░ │  0h 00'│    0%  │    0%  │",
        "    │Spawn             :: │  0h 00'│    0%  │    0%  │",
        "    │Offline           ·· │  0h 00'│   ──   │    0%  │",
        "    │Busy                 │  0h 00'│    0%  │    0%  │",
        "    │Free                 │ 24h 00'│  100%  │  100%  │"}},
      {"whole day offline",
       {0, 0, 0, 0, 1440},
       {"    │Outgoing call     ██ │  0h 00'│    0%  │    0%  │",
        "    │Outgoing session  ▓▓ │  0h 00'│    0%  │    0%  │",
        "    │Incoming session  ░░ │  0h 00'│    0%  │    0%  │",
        "    │Spawn             :: │  0h 00'│    0%  │    0%  │",
        "    │Offline           ·· │ 24h 00'│   ──   │  100%  │",
        "    │Busy                 │ 24h 00'│  100%  │  100%  │",
        "    │Free                 │  0h 00'│    0%  │    0%  │"}},
      {"ten minutes of work time",
       {5, 0, 0, 0, 1430},
       {"    │Outgoing call     ██ │  0h 05'│   50%  │    0%  │",
        "    │Outgoing session  ▓▓ │  0h 00'│    0%  │    0%  │",
        "    │Incoming session  ░░ │  0h 00'│    0%  │    0%  │",
        "    │Spawn             :: │  0h 00'│    0%  │    0%  │",
        "    │Offline           ·· │ 23h 50'│   ──   │   99%  │",
        "    │Busy                 │ 23h 55'│   50%  │   99%  │",
        "    │Free                 │  0h 05'│   50%  │    1%  │"}},
      {"less than ten minutes of work time",
       {5, 0, 0, 0, 1431},
       {"    │Outgoing call     ██ │  0h 05'│    0%  │    0%  │",
        "    │Outgoing session  ▓▓ │  0h 00'│    0%  │    0%  │",
        "    │Incoming session  ░░ │  0h 00'│    0%  │    0%  │",
        "    │Spawn             :: │  0h 00'│    0%  │    0%  │",
        "    │Offline           ·· │ 23h 51'│   ──   │   99%  │",
        "    │Busy                 │ 23h 56'│  100%  │   99%  │",
        "    │Free                 │  0h 04'│    0%  │    1%  │"}},
      {"shares truncate",
       {1, 0, 0, 0, 1},
       {"    │Outgoing call     ██ │  0h 01'│    0%  │    0%  │",
        "    │Outgoing session  ▓▓ │  0h 00'│    0%  │    0%  │",
        "    │Incoming session  ░░ │  0h 00'│    0%  │    0%  │",
        "    │Spawn             :: │  0h 00'│    0%  │    0%  │",
        "    │Offline           ·· │  0h 01'│   ──   │    0%  │",
        "    │Busy                 │  0h 02'│    0%  │    0%  │",
        "    │Free                 │ 23h 58'│  100%  │  100%  │"}},
      {"overlapping activities exceed the day",
       {1440, 0, 0, 90, 0},
       {"    │Outgoing call     ██ │ 24h 00'│  100%  │  100%  │",
        "    │Outgoing session  ▓▓ │  0h 00'│    0%  │    0%  │",
        "    │Incoming session  ░░ │  0h 00'│    0%  │    0%  │",
        "    │Spawn             :: │  1h 30'│    6%  │    6%  │",
        "    │Offline           ·· │  0h 00'│   ──   │    0%  │",
        "    │Busy                 │ 25h 30'│  106%  │  106%  │",
        "    │Free                 │ -1h -30'│   -6%  │   -6%  │"}},
  };
  for (const ShareCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const std::vector<std::string> lines = tableLines(testCase.totals, true);
    // Fifteen printed lines and the empty string after the last line break. The check is fatal
    // because operator[] below does not test its index.
    ASSERT_EQ(lines.size(), 16u);
    // Index 11, left out here, is the rule between Offline and Busy and carries no figures.
    const std::vector<std::string> rows = {lines[6],  lines[7],  lines[8], lines[9],
                                           lines[10], lines[12], lines[13]};
    EXPECT_EQ(rows, testCase.rows);
  }
}

// Pins what the rows alone do not show: side texts, headings and rules. The shares are cut, not
// rounded: 12 of 1440 minutes is 0.8% and shows as 0%, 327 of 1440 is 22.7% and shows as 22%.
TEST(WorkloadTable, PrintsTheWholeTable) {
  const std::vector<std::string> lines = tableLines({118, 12, 12, 12, 173}, true);
  const std::vector<std::string> expected = {
      "    ┌────────────────────────────────────────────────┐ 3 Apr 2001",
      "    │████░······                                     │ Station work-load",
      "    ├─────────────────────┬────────┬────────┬────────┤ Overall day statistics",
      "    │                     │ Total  │ %(Work │  %(24  │",
      "    │                     │ (hour) │  time) │  hour) │",
      "    ├─────────────────────┼────────┼────────┼────────┤",
      "    │Outgoing call     ██ │  1h 58'│    9%  │    8%  │",
      "    │Outgoing session  ▓▓ │  0h 12'│    0%  │    0%  │",
      "    │Incoming session  ░░ │  0h 12'│    0%  │    0%  │",
      "    │Spawn             :: │  0h 12'│    0%  │    0%  │",
      "    │Offline           ·· │  2h 53'│   ──   │   12%  │",
      "    ├─────────────────────┼────────┼────────┼────────┤",
      "    │Busy                 │  5h 27'│   12%  │   22%  │",
      "    │Free                 │ 18h 33'│   88%  │   78%  │",
      "    └─────────────────────┴────────┴────────┴────────┘",
      "",
  };
  EXPECT_EQ(lines, expected);
}

// Measured in raw bytes, one for each column; in UTF-8 a box character takes three. Four spaces,
// two frame characters and the 48 columns between them make 54, so the frame ends at index 53.
TEST(WorkloadTable, FrameIsFiftyFourBytesWide) {
  const std::vector<std::string> lines = tableLines({300, 200, 100, 50, 400});
  ASSERT_EQ(lines.size(), 16u);
  // These three lines carry a side text: a space at index 54 and at least one character after it.
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(lines[i].size(), 55u);
    EXPECT_EQ(lines[i][54], ' ');
  }
  for (std::size_t i = 3; i < 15; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].size(), 54u);
  }
  EXPECT_EQ(lines[15], "");
}

// A period's side texts take a line each: the first date, the last, what
// the bar shows, and the table's title in two parts.
TEST(WorkloadTable, APeriodsSideTextsStayWithinTheScreen) {
  // The totals cover the whole period and may pass 1440 minutes: those for 366 days add up to
  // 510000 of 527040.
  struct Case {
    int days;
    WorkloadTotals totals;
  };
  const Case cases[] = {
      {2, {118, 12, 12, 12, 173}},
      {30, {2676, 7719, 7312, 1343, 2329}},
      {366, {160000, 150000, 120000, 20000, 60000}},
  };
  for (const Case& period : cases) {
    SCOPED_TRACE(period.days);
    CapturedReport report(false);
    printWorkloadTable(report.out, period.totals, "1 Nov 2026", "30 Nov 2026", period.days);
    const std::vector<std::string> lines = splitLines(report.text());
    ASSERT_GE(lines.size(), 5u);
    // 0xBF is the top right corner. Its column is where the frame ends, and the next four lines
    // are cut at the same place.
    const std::size_t frame = lines[0].find('\xBF');
    // Without the corner npos + 1 would wrap to 0, and the comparisons below would look at whole
    // lines.
    ASSERT_NE(frame, std::string::npos);
    EXPECT_EQ(lines[0].substr(frame + 1), " 1 Nov 2026 -");
    EXPECT_EQ(lines[1].substr(frame + 1), " 30 Nov 2026");
    EXPECT_EQ(lines[2].substr(frame + 1), " Station work-load");
    EXPECT_EQ(lines[3].substr(frame + 1), " Overall period");
    EXPECT_EQ(lines[4].substr(frame + 1), " statistics");
    for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
  }
}

}  // namespace
}  // namespace quillmet
