#include "report/csv_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  std::swap(day.records.records[0], day.records.records[1]);
  EXPECT_EQ(csvOf(day.report()),
            "address,zone,net,node,point,bytesSent,bytesReceived,sessions,maxSpeed,cps,"
            "efficiency,onlineSeconds,transferSeconds,mailerName,mailerVersion,mailerInfo\r\n"
            "\"2:5020/1042.7\",2,5020,1042,7,0,444433,1,28800,1975,80,235,225,"
            "\"tmail\",\"2.1\",\"unregistered\"\r\n"
            "\"2:5020/52\",2,5020,52,0,382885,100177,2,33600,1271,91,402,380,"
            "\"Argus\",\"3.210\",\"registered\"\r\n");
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
  EXPECT_EQ(table.find("\r\n"), table.size() - 2);
  EXPECT_TRUE(table.starts_with("address,"));
}

TEST(CsvReport, NumbersAreTheStoresOwnNeverScaled) {
  DayFixture day;
  day.records.records = {
      makeRecord({{-1, 32767, -32768, -5}, 2147483647, -7, -3, 0, -2, -10, 0, "", "", ""})};
  const std::string table = csvOf(day.report());
  EXPECT_NE(table.find(",-1,32767,-32768,-5,2147483647,-7,-3,0,0,-2,-10,0,\"\",\"\",\"\"\r\n"),
            std::string::npos)
      << table;
}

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
    {"tab", "\t=1", "\"'\t=1\"", "'\t=1"},
    {"carriage return", "\r=1", "\"'\r=1\"", "'\r=1"},
    {"a sign inside", "a=b-c", "\"a=b-c\"", "a=b-c"},
    {"quotes", "say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\""},
    {"comma and line feed", "a,b\nc", "\"a,b\nc\"", "a,b\nc"},
    {"markup", "<script>alert(1)</script>", "\"<script>alert(1)</script>\"",
     "<script>alert(1)</script>"},
    {"high bytes", "\xFF\x80\xE1", "\"\xC2\xA0\xC3\x87\xC3\x9F\"", "\u00A0\u00C7\u00DF"},
    {"control bytes", "\x01\x1B", "\"\x01\x1B\"", "\x01\x1B"},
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
    setMailerString(record.mailer.name, testCase.raw);
    setMailerString(record.mailer.version, testCase.raw);
    setMailerString(record.mailer.info, testCase.raw);
    const std::string table = csvOf(day.report());
    EXPECT_TRUE(testing::isValidUtf8(table));
    const testing::CsvCheck csv = testing::checkCsv(table);
    ASSERT_EQ(csv.errors, "");
    ASSERT_EQ(csv.rows.size(), 3u);
    ASSERT_EQ(csv.rows[1].size(), 16u);
    EXPECT_EQ(csv.rows[1][13], testCase.read);
    EXPECT_EQ(csv.rows[1][14], testCase.read);
    EXPECT_EQ(csv.rows[1][15], testCase.read);
    EXPECT_EQ(csv.rows[2][0], "2:5020/1042.7") << "the next row stands as it was";
  }
}

TEST(CsvReport, AnAddressThatBeginsWithASignIsDisarmedToo) {
  DayFixture day;
  day.records.records[0].address = FtnAddress{-1, 234, 56, 0};
  const testing::CsvCheck csv = testing::checkCsv(csvOf(day.report()));
  ASSERT_EQ(csv.errors, "");
  EXPECT_EQ(csv.rows[1][0], "'-1:234/56");
  EXPECT_EQ(csv.rows[1][1], "-1") << "the numbers stay numbers";
}

}  // namespace
}  // namespace quillmet
