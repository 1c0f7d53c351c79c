/*
 * Tests the CSV writer from a single text cell up to the joined tables of several days. The tests
 * change a DayFixture, write its report through csvOf and compare the text itself, or read it back
 * with checkCsv to see what a CSV reader gets. The date column follows the day's window, so tests
 * about dates set that window before they ask for the report. The fixture's two records make a
 * header and two rows unless a test changes them.
 */
#include "report/csv_report.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "day/day_window.h"
#include "day/period.h"

#include "support/captured_report.h"
#include "support/day_fixture.h"
#include "support/document_check.h"

namespace quillmet {
namespace {

using testing::CapturedReport;
using testing::DayFixture;
using testing::makeRecord;

std::string csvOf(const DayReport& day) {
  CapturedReport report;
  writeCsvReport(report.out, day);
  return report.text();
}

TEST(CsvReport, HeaderThenOneRowPerRecordInTheirOrder) {
  DayFixture day;
  // The fixture holds 2:5020/52 first; after the swap the rows must follow the records as they now
  // lie.
  std::swap(day.records.records[0], day.records.records[1]);
  // The cps column is both byte counts over the transfer seconds, rounded down: 444433 / 225 gives
  // 1975, and (382885 + 100177) / 380 gives 1271.
  EXPECT_EQ(csvOf(day.report()),
            "date,address,zone,net,node,point,bytesSent,bytesReceived,sessions,maxSpeed,cps,"
            "efficiency,onlineSeconds,transferSeconds,mailerName,mailerVersion,mailerInfo\r\n"
            "2000-03-05,\"2:5020/1042.7\",2,5020,1042,7,0,444433,1,28800,1975,80,235,225,"
            "\"tmail\",\"2.1\",\"unregistered\"\r\n"
            "2000-03-05,\"2:5020/52\",2,5020,52,0,382885,100177,2,33600,1271,91,402,380,"
            "\"Argus\",\"3.210\",\"registered\"\r\n");
}

struct DateCase {
  const char* zone;
  const char* day;  // the day argument; nullptr for the last 24 hours
  std::time_t now;
  int days;         // of the period, 1 for a day
  const char* date;
};

// The local date the window starts on, whatever the zone, and a period's
// first day's.
TEST(CsvReport, EveryRowBeginsWithTheDateTheWindowStartsOn) {
  constexpr std::time_t kMarch5At1435Utc = 952266900;
  // A period counts back from its last day, which is included: seven days up to 5 March 2000 begin
  // on 28 February, because that year has a 29 February.
  const DateCase cases[] = {
      {"UTC0", "5.3.00", 0, 1, "2000-03-05"},
      {"IST-5:30", "5.3.00", 0, 1, "2000-03-05"},    // starts at 18:30 on 4 Mar, universal time
      {"NST3:30", "31.12.26", 0, 1, "2026-12-31"},  // ends at 3:30 on 1 Jan, universal time
      {"UTC0", nullptr, kMarch5At1435Utc, 1, "2000-03-04"},  // from 14:00 the day before
      {"UTC0", "5.3.00", 0, 7, "2000-02-28"},
      {"UTC0", "1.3.00", 0, 2, "2000-02-29"},
  };
  for (const DateCase& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.zone) + " " + (testCase.day ? testCase.day : "(none)"));
    DayFixture day;
    // The zone has to be in force before the window is worked out, since the argument names a
    // local date.
    testing::LocalZone zone(testCase.zone);
    std::int64_t end = 0;
    bool explicitDate = false;
    ASSERT_TRUE(windowEndFromArgument(testCase.day, testCase.now, end, explicitDate));
    day.window = computeDayWindow(end, explicitDate);
    const Period period = makePeriod(day.window, testCase.days);
    DayReport report = day.report();
    // A single day is reported without a period. The report keeps only a pointer, so the period
    // must live until csvOf has returned.
    if (testCase.days > 1) report.period = &period;
    const testing::CsvCheck csv = testing::checkCsv(csvOf(report));
    ASSERT_EQ(csv.errors, "");
    ASSERT_EQ(csv.rows.size(), 3u);
    EXPECT_EQ(csv.rows[0][0], "date");
    EXPECT_EQ(csv.rows[1][0], testCase.date);
    EXPECT_EQ(csv.rows[2][0], testCase.date);
  }
}

// Days appended to one file, as a cron job does: their rows stay apart.
TEST(CsvReport, DaysAppendedToOneFileCanBeToldApart) {
  // Whole tables are joined here, so the header line comes again in the middle of the file.
  std::string file;
  for (const char* date : {"4.3.00", "5.3.00"}) {
    DayFixture day;
    std::int64_t end = 0;
    bool explicitDate = false;
    ASSERT_TRUE(windowEndFromArgument(date, 0, end, explicitDate));
    day.window = computeDayWindow(end, explicitDate);
    file += csvOf(day.report());
  }
  const testing::CsvCheck csv = testing::checkCsv(file);
  ASSERT_EQ(csv.errors, "");
  // Each day brings its header and two records, so two days make 2 * 3 = 6 rows.
  ASSERT_EQ(csv.rows.size(), 6u);
  std::vector<std::pair<std::string, std::string>> records;  // date and address
  for (const std::vector<std::string>& row : csv.rows) {
    // The repeated headers are told from records by their first cell, the column's own name.
    if (row[0] != "date") records.emplace_back(row[0], row[1]);
  }
  EXPECT_EQ(records, (std::vector<std::pair<std::string, std::string>>{
                         {"2000-03-04", "2:5020/52"}, {"2000-03-04", "2:5020/1042.7"},
                         {"2000-03-05", "2:5020/52"}, {"2000-03-05", "2:5020/1042.7"}}));
}

TEST(CsvReport, WrittenWhateverTheShowList) {
  DayFixture day;
  parseShowList("/gw", day.options);
  const testing::CsvCheck csv = testing::checkCsv(csvOf(day.report()));
  EXPECT_EQ(csv.errors, "");
  EXPECT_EQ(csv.rows.size(), 3u);
}

TEST(CsvReport, EmptyDayIsTheHeaderAlone) {
  DayFixture day;
  day.records.records.clear();
  const std::string table = csvOf(day.report());
  // The first line end found is also the last two bytes, so nothing follows the header.
  EXPECT_EQ(table.find("\r\n"), table.size() - 2);
  EXPECT_TRUE(table.starts_with("date,address,"));
}

TEST(CsvReport, NumbersAreTheStoresOwnNeverScaled) {
  DayFixture day;
  day.records.records = {
      makeRecord({{-1, 32767, -32768, -5}, 2147483647, -7, -3, 0, -2, -10, 0, "", "", ""})};
  const std::string table = csvOf(day.report());
  // The leading comma ties the match to the zone column, right after the quoted address. With 0
  // transfer seconds there is nothing to divide by, and cps is written as 0.
  EXPECT_NE(table.find(",-1,32767,-32768,-5,2147483647,-7,-3,0,0,-2,-10,0,\"\",\"\",\"\"\r\n"),
            std::string::npos)
      << table;
}

// Each case is used twice: raw goes through writeCsvText alone and must give cell, then through a
// whole table, where the CSV reader must give read.
struct CellCase {
  const char* name;
  std::string raw;   // the bytes in the log
  std::string cell;  // as the file writes them
  std::string read;  // as a CSV reader gives the cell back
};

// The strings come from remote systems. A spreadsheet takes a cell that
// begins with =, +, -, @, a tab or a carriage return for a formula.
const CellCase kCellCases[] = {
    {"a formula", "=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\"", "'=cmd|' /C calc'!A0"},
    {"plus", "+1+1", "\"'+1+1\"", "'+1+1"},
    {"minus", "-2+3", "\"'-2+3\"", "'-2+3"},
    {"at", "@SUM(A1)", "\"'@SUM(A1)\"", "'@SUM(A1)"},
    // A tab or a carriage return shows as its picture, which starts no formula.
    {"tab", "\t=1", "\"\u25CB=1\"", "\u25CB=1"},
    {"carriage return", "\r=1", "\"\u266A=1\"", "\u266A=1"},
    {"a sign inside", "a=b-c", "\"a=b-c\"", "a=b-c"},
    {"quotes", "say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\""},
    {"comma and line feed", "a,b\nc", "\"a,b\u25D9c\"", "a,b\u25D9c"},
    {"markup", "<script>alert(1)</script>", "\"<script>alert(1)</script>\"",
     "<script>alert(1)</script>"},
    {"high bytes", "\xFF\x80\xE1", "\"\xC2\xA0\xC3\x87\xC3\x9F\"", "\u00A0\u00C7\u00DF"},
    {"control bytes", "\x01\x1B[2J\x7F", "\"\u263A\u2190[2J\u2302\"", "\u263A\u2190[2J\u2302"},
    {"a formula after a control byte", "\x07=1+1", "\"\u2022=1+1\"", "\u2022=1+1"},
    {"empty", "", "\"\"", ""},
};

TEST(CsvReport, TextCellsAreQuotedAndDisarmed) {
  for (const CellCase& testCase : kCellCases) {
    SCOPED_TRACE(testCase.name);
    CapturedReport report;
    writeCsvText(report.out, testCase.raw);
    EXPECT_EQ(report.text(), testCase.cell);

    DayFixture day;
    TrafficRecord& record = day.records.records[0];
    // The same string goes into all three mailer fields, so a column written without quoting or
    // disarming would show.
    setMailerString(record.mailer.name, testCase.raw);
    setMailerString(record.mailer.version, testCase.raw);
    setMailerString(record.mailer.info, testCase.raw);
    const std::string table = csvOf(day.report());
    EXPECT_TRUE(testing::isValidUtf8(table));
    // No control byte of the log reaches the file: the line ends are the rows'.
    std::string cells = table;
    // With the row ends taken out, a carriage return or line feed still left could only come from
    // inside a cell, and the loop below would catch it.
    for (std::size_t end; (end = cells.find("\r\n")) != std::string::npos;) cells.erase(end, 2);
    for (const char byte : cells) {
      const auto code = static_cast<unsigned char>(byte);
      EXPECT_TRUE(code >= 0x20 && code != 0x7F) << "byte " << int{code};
    }
    const testing::CsvCheck csv = testing::checkCsv(table);
    ASSERT_EQ(csv.errors, "");
    ASSERT_EQ(csv.rows.size(), 3u);
    // The mailer's name, version and info are the last three of the 17 columns, at 14 to 16; the
    // count is asserted before they are indexed.
    ASSERT_EQ(csv.rows[1].size(), 17u);
    EXPECT_EQ(csv.rows[1][14], testCase.read);
    EXPECT_EQ(csv.rows[1][15], testCase.read);
    EXPECT_EQ(csv.rows[1][16], testCase.read);
    EXPECT_EQ(csv.rows[2][1], "2:5020/1042.7") << "the next row stands as it was";
  }
}

TEST(CsvReport, AnAddressThatBeginsWithASignIsDisarmedToo) {
  DayFixture day;
  // The address text is -1:234/56, without the point of 0. Its minus sign gets the apostrophe in
  // the address cell, while the zone column holds the bare number.
  day.records.records[0].address = FtnAddress{-1, 234, 56, 0};
  const testing::CsvCheck csv = testing::checkCsv(csvOf(day.report()));
  ASSERT_EQ(csv.errors, "");
  EXPECT_EQ(csv.rows[1][1], "'-1:234/56");
  EXPECT_EQ(csv.rows[1][2], "-1") << "the numbers stay numbers";
}

}  // namespace
}  // namespace quillmet
