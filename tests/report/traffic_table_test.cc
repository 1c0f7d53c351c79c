/*
 * Checks the traffic table by printing records into a captured report and comparing lines, byte
 * columns and totals. Records come from makeRecord and setMailer, go through tableLines to
 * printTrafficTable with a fake console, and return as split lines, of which recordLines keeps the
 * rows. Offsets into a line count bytes, which equal screen columns only while the output stays in
 * the code page, so tests that cut lines by position leave toUtf8 off. The byte count formatter is
 * tested by itself first, and the paging test uses a console that notes each key stroke.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "day/sort_order.h"
#include "report/reports.h"
#include "support/captured_report.h"
#include "support/fake_console.h"
#include "support/table_frame.h"

namespace quillmet {
namespace {

using testing::CapturedReport;
using testing::splitLines;

// Gives the record one session and does not touch maximum speed, efficiency or online time;
// expected rows further down count on these being zero.
TrafficRecord makeRecord(FtnAddress address, std::int64_t bytesSent,
                         std::int64_t bytesReceived, std::int32_t transferSeconds) {
  TrafficRecord record;
  record.address = address;
  record.bytesSent = bytesSent;
  record.bytesReceived = bytesReceived;
  record.transferSeconds = transferSeconds;
  record.sessions = 1;
  return record;
}

void setMailer(TrafficRecord& record, const char* name, const char* version,
               const char* info) {
  // snprintf cuts a text that is too long for its field and still ends it with a zero byte, so
  // long test texts cannot run over.
  std::snprintf(record.mailer.name, sizeof record.mailer.name, "%s", name);
  std::snprintf(record.mailer.version, sizeof record.mailer.version, "%s", version);
  std::snprintf(record.mailer.info, sizeof record.mailer.info, "%s", info);
}

std::vector<std::string> tableLines(const TrafficRecordList& records, bool toUtf8 = false,
                                    const char* sortKeyName = "address",
                                    ColumnWidths widths = ColumnWidths::fixed) {
  CapturedReport report(toUtf8);
  testing::FakeConsole console;
  printTrafficTable(report.out, console, records, "3 Apr 2001", sortKeyName, widths);
  return splitLines(report.text());
}

// The record lines stand between the four heading lines and the separator.
std::vector<std::string> recordLines(const TrafficRecordList& records) {
  const std::vector<std::string> lines = tableLines(records);
  // The five lines dropped at the end are the separator, the total line, the lower frame, the
  // "Total traffic" line and an empty last line. A list without records has 4 + 5 = 9 lines and so
  // gives an empty range.
  return std::vector<std::string>(lines.begin() + 4, lines.end() - 5);
}

struct ByteCountCase {
  std::int64_t value;
  const char* text;
};

TEST(ByteCount, ScalesLargeCountsIntoSevenCharacters) {
  // A count that fits in seven characters stays as it is; a longer one is divided by 1024 until it
  // fits in the five places before the blank and the unit. So 102399999 gives 99999 K, but
  // 102400000 would be 100000 K and goes on to 97 M. The minus sign takes a place: -1000000 needs
  // eight characters and becomes -976 K. Fractions are dropped towards zero, so -10240000 /
  // 1048576 = -9.77 shows as -9 M.
  const ByteCountCase cases[] = {
      {0, "      0"},
      {9999999, "9999999"},
      {10000000, " 9765 K"},
      {102399999, "99999 K"},
      {102400000, "   97 M"},
      {std::numeric_limits<std::int32_t>::max(), " 2047 M"},
      {-1, "     -1"},
      {-999999, "-999999"},
      {-1000000, " -976 K"},
      {-10239999, "-9999 K"},
      {-10240000, "   -9 M"},
      {std::numeric_limits<std::int32_t>::min(), "-2048 M"},
      // Beyond 32 bits the scale goes on to G, T and P.
      {3000000000, " 2861 M"},
      {104857600000, "   97 G"},
      {107374182399999, "99999 G"},
      {107374182400000, "   97 T"},
      {std::int64_t{1} << 50, " 1024 T"},
      {std::numeric_limits<std::int64_t>::max(), " 8191 P"},
      {-10737418239999, "-9999 G"},
      {std::numeric_limits<std::int64_t>::min(), "-8192 P"},
  };
  for (const ByteCountCase& testCase : cases) {
    SCOPED_TRACE(testCase.value);
    EXPECT_STREQ(formatByteCount(testCase.value, 0), testCase.text);
    EXPECT_STREQ(formatByteCount(testCase.value, 1), testCase.text);
  }
}

TEST(ByteCount, NeverLongerThanSevenCharacters) {
  // The counter has 64 bits so that the step past the largest 32-bit value ends the loop instead
  // of overflowing.
  for (std::int64_t value = std::numeric_limits<std::int32_t>::min();
       value <= std::numeric_limits<std::int32_t>::max(); value += 99991) {
    const char* text = formatByteCount(value, 0);
    ASSERT_EQ(std::strlen(text), 7u) << value;
  }
  // Every power of two and its neighbours, over the whole 64-bit range.
  for (int bit = 0; bit < 63; ++bit) {
    // The highest bit is 62, since 1 << 63 does not fit in a signed 64-bit value.
    const std::int64_t power = std::int64_t{1} << bit;
    for (std::int64_t value : {power - 1, power, power + 1, -power, -power - 1, -power + 1}) {
      const char* text = formatByteCount(value, 1);
      ASSERT_EQ(std::strlen(text), 7u) << value;
      ASSERT_EQ(std::strchr(text, '-') != nullptr, value < 0) << value;
    }
  }
}

TEST(ByteCount, TwoSlotsHoldTwoResults) {
  const char* sent = formatByteCount(1234, 0);
  const char* received = formatByteCount(20000000, 1);
  EXPECT_STREQ(sent, "   1234");
  EXPECT_STREQ(received, "19531 K");
  // Writing to slot 0 again changes the text that sent points to, while slot 1 keeps its own. A
  // line with two counts must therefore use both slots.
  formatByteCount(5, 0);
  EXPECT_STREQ(sent, "      5");
  EXPECT_STREQ(received, "19531 K");
}

TEST(TrafficTable, EmptyListPrintsFramesAndZeroTotals) {
  TrafficRecordList records;
  const std::vector<std::string> expected = {
      "Traffic statistics for 3 Apr 2001 (sorted by address)",
      "┌──────────────┬───────┬───────┬───┬─────┬────┬───┬────────┬──────────────────┐",
      "│Address       │Sent   │Recv   │Ses│Speed│~CPS│Eff│Online  │Last Mailer       │",
      "├──────────────┼───────┼───────┼───┼─Max─┼────┼─%─┼────────┼──────────────────┤",
      "├──────────────┼───────┼───────┼───┼─────┼────┼───┼────────┼──────────────────┤",
      "│Total: 0      │      0│      0│  0│    0│   0│  0│00:00:00│                  │",
      "└──────────────┴───────┴───────┴───┴─────┴────┴───┴────────┴──────────────────┘",
      "Total traffic    : 0 bytes",
      "",
  };
  EXPECT_EQ(tableLines(records, true), expected);
  EXPECT_EQ(tableLines(records).at(5),
            "\xB3Total: 0      \xB3      0\xB3      0\xB3  0\xB3    0\xB3   0\xB3  0\xB3"
            "00:00:00\xB3                  \xB3");
}

TEST(TrafficTable, RowShowsTheRecordsFigures) {
  TrafficRecordList records;
  TrafficRecord record = makeRecord({2, 5020, 52, 0}, 1234567, 20000000, 10000);
  record.sessions = 3;
  record.maxSpeed = 28800;
  record.efficiency = 87;
  record.onlineSeconds = 3661;
  // Name, version and info joined with blanks make 19 characters for a column of 18, so the first
  // 17 and the pointer remain.
  setMailer(record, "BinkleyTerm", "2.60", "XE");
  records.records.push_back(record);
  records.averageEfficiency = 87;
  records.totalBytes = 1;  // the table sums its rows instead

  const std::vector<std::string> lines = tableLines(records, true);
  ASSERT_EQ(lines.size(), 10u);
  // The rate counts both directions: (1234567 + 20000000) / 10000 = 2123, with the fraction
  // dropped. The single record has the highest rate and so starts with a plus.
  EXPECT_EQ(lines[4],
            "+2:5020/52     │1234567│19531 K│  3│28800│2123│ 87│01:01:01│BinkleyTerm 2.60 ►│");
  EXPECT_EQ(lines[6],
            "│Total: 1      │1234567│19531 K│  3│28800│2123│ 87│01:01:01│                  │");
  EXPECT_EQ(lines[8], "Total traffic    : 21234567 bytes");
}

TEST(TrafficTable, TotalLineSumsTheRows) {
  TrafficRecordList records;
  TrafficRecord first = makeRecord({1, 1, 1, 0}, 1000, 2000, 10);
  first.sessions = 2;
  first.maxSpeed = 9600;
  first.onlineSeconds = 100;
  // Has bytes but no transfer seconds, so the rate in the total line is 4000 / 10 = 400.
  TrafficRecord second = makeRecord({1, 1, 2, 0}, 500, 500, 0);
  second.maxSpeed = 33600;
  second.onlineSeconds = 7200;
  records.records = {first, second};
  // The total line takes the average efficiency from the list, though neither record sets one,
  // while the traffic is summed from the rows and the 999 does not appear.
  records.averageEfficiency = 42;
  records.totalBytes = 999;

  const std::vector<std::string> lines = tableLines(records, true);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[7],
            "│Total: 2      │   1500│   2500│  3│33600│ 400│ 42│02:01:40│                  │");
  EXPECT_EQ(lines[9], "Total traffic    : 4000 bytes");
}

// Days of more than 2 GiB: the rows, the total line and "Total traffic"
// carry the true 64-bit figures, never wrapped or negative ones.
TEST(TrafficTable, ByteCountsBeyondThirtyTwoBits) {
  TrafficRecordList records;
  TrafficRecord big = makeRecord({2, 5020, 52, 0}, 3000000000, 2500000000, 1000);
  big.maxSpeed = 33600;
  big.efficiency = 90;
  big.onlineSeconds = 1100;
  records.records.push_back(big);
  records.records.push_back(makeRecord({2, 5020, 53, 0}, 2000000000, 0, 1000));
  records.averageEfficiency = 90;

  const std::vector<std::string> lines = tableLines(records, true);
  ASSERT_EQ(lines.size(), 11u);
  // 5500000000 bytes in 1000 seconds make 5500000 CPS, wider than the four places of the column.
  // With fixed widths the rest of the line moves to the right and the figure is not cut.
  EXPECT_EQ(lines[4],
            "+2:5020/52     │ 2861 M│ 2384 M│  1│33600│5500000│ 90│00:18:20│                  │");
  EXPECT_EQ(lines[5],
            "-2:5020/53     │ 1907 M│      0│  1│    0│2000000│  0│00:00:00│                  │");
  EXPECT_EQ(lines[7],
            "│Total: 2      │ 4768 M│ 2384 M│  2│33600│3750000│ 90│00:18:20│                  │");
  EXPECT_EQ(lines[9], "Total traffic    : 7500000000 bytes");
}

struct MarkerCase {
  const char* name;
  std::vector<std::int32_t> cps;  // 0: a record without transfer time
  std::string markers;
};

TEST(TrafficTable, MarksHighestAndLowestCps) {
  // The expected string holds the first character of each row: plus for the highest rate, minus
  // for the lowest, a bar where the row keeps its frame. A row that is both gets the plus alone,
  // so equal rates show no minus. Among ties the earlier row is marked, and rows without a rate
  // are passed over.
  const MarkerCase cases[] = {
      {"single record", {120}, "+"},
      {"one record with a rate", {0, 250, 0}, "|+|"},
      {"rising", {10, 20, 30}, "-|+"},
      {"falling", {30, 20, 10}, "+|-"},
      {"ties keep the first", {100, 50, 100, 50}, "+-||"},
      {"all equal", {70, 70, 70}, "+||"},
      {"no rate at all", {0, 0}, "||"},
  };
  for (const MarkerCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    TrafficRecordList records;
    std::int16_t node = 1;
    for (std::int32_t cps : testCase.cps) {
      // Bytes without transfer time still give no rate.
      const std::int32_t transfer = cps == 0 ? 0 : 10;
      // The 7 extra bytes sent and the 1 received are lost again in the division: (1200 + 7 + 1) /
      // 10 = 120.
      records.records.push_back(makeRecord({1, 1, node++, 0}, cps * 10 + 7, 1, transfer));
    }
    std::string markers;
    for (const std::string& line : recordLines(records)) {
      markers += line[0] == '\xB3' ? '|' : line[0];
    }
    EXPECT_EQ(markers, testCase.markers);
  }
}

struct AddressCase {
  FtnAddress address;
  std::string start;  // the row's first 16 bytes
};

TEST(TrafficTable, LongAddressesAreCutWithAPointer) {
  // The literals are split after the frame byte because a hex escape runs on over following digits
  // and would swallow the start of the address. A point of 0 is not printed. 2:5020/1234.56 fills
  // the 14 places exactly; with point 5678 the text has 16 characters, its first 14 stay and the
  // pointer takes the place of the frame byte, so the row keeps its 79 bytes.
  const AddressCase cases[] = {
      {{1, 234, 56, 0}, "\xB3" "1:234/56      \xB3"},
      {{1, 234, 56, 7}, "\xB3" "1:234/56.7    \xB3"},
      {{2, 5020, 1234, 56}, "\xB3" "2:5020/1234.56\xB3"},
      {{2, 5020, 1234, 5678}, "\xB3" "2:5020/1234.56\x10"},
      {{-1, -2, -3, -4}, "\xB3-1:-2/-3.-4   \xB3"},
  };
  for (const AddressCase& testCase : cases) {
    TrafficRecordList records;
    // Without transfer time the row has no rate, so its first byte is the frame and not a mark.
    records.records.push_back(makeRecord(testCase.address, 1, 1, 0));
    const std::vector<std::string> rows = recordLines(records);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(0, 16), testCase.start);
    EXPECT_EQ(rows[0].size(), 79u);
  }
}

struct MailerTextCase {
  const char* name;
  const char* version;
  const char* info;
  std::string column;
};

TEST(TrafficTable, LongMailerTextsAreCutWithAPointer) {
  const std::string longest(31, 'x');
  // A text of 17 characters stays whole in the 18 places, while nine and eight letters joined by a
  // blank already reach 18 and lose the last letter to the pointer.
  const MailerTextCase cases[] = {
      {"ABCDEFGH", "IJKLMNOP", "", "ABCDEFGH IJKLMNOP "},
      {"ABCDEFGHI", "JKLMNOPQ", "", "ABCDEFGHI JKLMNOP\x10"},
      {"", "", "", std::string(18, ' ')},
      {"Qico", "0.57", "xe", "Qico 0.57 xe      "},
      {longest.c_str(), longest.c_str(), longest.c_str(), std::string(17, 'x') + "\x10"},
  };
  for (const MailerTextCase& testCase : cases) {
    SCOPED_TRACE(testCase.column);
    TrafficRecordList records;
    TrafficRecord record = makeRecord({1, 1, 1, 0}, 1, 1, 0);
    setMailer(record, testCase.name, testCase.version, testCase.info);
    records.records.push_back(record);
    const std::vector<std::string> rows = recordLines(records);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 79u);
    // The mailer column starts at byte 60, after the first frame byte and eight columns with the
    // frame byte behind each: 1 + 15 + 8 + 8 + 4 + 6 + 5 + 4 + 9 = 60. Byte 78 is the closing
    // frame.
    EXPECT_EQ(rows[0].substr(60, 18), testCase.column);
    EXPECT_EQ(rows[0][78], '\xB3');
  }
}

TEST(TrafficTable, OnlineTimeIsHoursMinutesSeconds) {
  const std::pair<std::int32_t, std::string> cases[] = {
      {0, "00:00:00"}, {3661, "01:01:01"}, {86399, "23:59:59"}, {360000, "100:00:00"}};
  for (const auto& [seconds, text] : cases) {
    TrafficRecordList records;
    TrafficRecord record = makeRecord({1, 1, 1, 0}, 1, 1, 0);
    record.onlineSeconds = seconds;
    records.records.push_back(record);
    // The Online column starts at byte 51. As many bytes are compared as the expected text has,
    // because 360000 seconds are 100 hours and need nine places instead of eight.
    EXPECT_EQ(recordLines(records).at(0).substr(51, text.size()), text);
  }
}

TEST(TrafficTable, LinesAreSeventyNineBytesWide) {
  TrafficRecordList records;
  for (std::int16_t node = 1; node <= 3; ++node) {
    TrafficRecord record = makeRecord({2, 5020, node, 0}, node * 100000, 70000, 60);
    record.maxSpeed = 33600;
    record.efficiency = 95;
    record.onlineSeconds = 600;
    setMailer(record, "Mailer", "1.0", "");
    records.records.push_back(record);
  }
  const std::vector<std::string> lines = tableLines(records);
  ASSERT_EQ(lines.size(), 12u);
  for (std::size_t i = 1; i <= 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].size(), 79u);
  }
}

struct PeriodFigures {
  std::int32_t sessions;
  std::int32_t maxSpeed;
  std::int64_t bytes;  // sent, in transfer seconds of 1000
  std::int16_t efficiency;
  std::int32_t onlineSeconds;
};

struct PeriodCase {
  const char* name;
  std::vector<PeriodFigures> rows;
  std::size_t width;         // of every line of the table
  std::string mailerColumn;  // of the first row
};

// A period's figures outgrow a day's columns: each column takes its widest
// figure, the mailer column gives up room to stay within 79 while it can,
// and every line keeps the frame. Figures at the edge of a day's columns
// keep the day's table.
TEST(TrafficTable, APeriodsColumnsAreAsWideAsItsFigures) {
  // Each row has 1000 transfer seconds, so its rate is bytes / 1000. The edge case just fits the
  // total line: 500 + 499 = 999 sessions, 19998000 / 2000 = 9999 CPS, 359999 seconds = 99:59:59.
  // One session more needs a fourth place, and the mailer column shrinks from 18 to 17. The last
  // case needs 3 + 1 + 3 + 4 = 11 more places; the mailer column gives 7, down to the 11 letters
  // of its heading, and the line grows to 83.
  const PeriodCase cases[] = {
      {"at the edge of the columns",
       {{500, 99999, 9999000, 100, 180000}, {499, 9600, 9999000, 99, 179999}},
       79,
       "BinkleyTerm 2.60 \x10"},
      {"a thousand sessions",
       {{500, 33600, 1000, 90, 60}, {500, 33600, 1000, 90, 60}},
       79,
       "BinkleyTerm 2.60\x10"},
      {"a rate of five places in one row",
       {{1, 33600, 12345000, 90, 60}, {1, 33600, 1000, 90, 60}},
       79,
       "BinkleyTerm 2.60\x10"},
      // 120000 sessions, 115200 bps, 2000000 CPS, 111111 hours online.
      {"wider than the mailer column can make room for",
       {{30000, 115200, 2000000000, 100, 100000000},
        {30000, 9600, 1000, 100, 100000000},
        {30000, 9600, 1000, 100, 100000000},
        {30000, 9600, 1000, 100, 100000000}},
       83,
       "BinkleyTer\x10"},
  };
  for (const PeriodCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    TrafficRecordList records;
    records.oneDay = false;
    std::int16_t node = 1;
    for (const PeriodFigures& figures : testCase.rows) {
      TrafficRecord record = makeRecord({2, 5020, node++, 0}, figures.bytes, 0, 1000);
      record.sessions = figures.sessions;
      record.maxSpeed = figures.maxSpeed;
      record.efficiency = figures.efficiency;
      record.onlineSeconds = figures.onlineSeconds;
      setMailer(record, "BinkleyTerm", "2.60", "XE");
      records.records.push_back(record);
    }
    records.averageEfficiency = 100;
    const std::vector<std::string> day = tableLines(records);
    const std::vector<std::string> period =
        tableLines(records, false, "address", ColumnWidths::fitFigures);
    const std::vector<std::vector<std::string>> tables = testing::tablesIn(period);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(testing::frameFault(tables[0]), "");
    EXPECT_EQ(tables[0][0].size(), testCase.width);
    // The table starts at its upper frame, without the title line, so the first record is at index
    // 3.
    const std::string& firstRow = tables[0][3];
    EXPECT_EQ(firstRow.substr(firstRow.size() - testCase.mailerColumn.size() - 1),
              testCase.mailerColumn + "\xB3");
    // A mailer column of 18 means that nothing had to grow, and then both width modes must print
    // the same text. In the other cases the fixed widths must break the frame, which proves that
    // the figures really outgrow the day's columns.
    if (testCase.mailerColumn.size() == 18) {
      EXPECT_EQ(period, day);
    } else {
      EXPECT_NE(testing::frameFault(testing::tablesIn(day)[0]), "");
    }
  }
}

TEST(TrafficTable, TrafficOrderPutsEqualTrafficInAddressOrder) {
  TrafficRecordList records;
  // Four records carry 1000 bytes in different splits and one carries 500, so the smallest traffic
  // comes first and the address decides the rest. Addresses compare as numbers: net 99 stands
  // before net 100, and point 0 before point 1.
  records.records = {
      makeRecord({2, 5020, 10, 0}, 600, 400, 0), makeRecord({1, 100, 5, 1}, 500, 500, 0),
      makeRecord({3, 1, 1, 0}, 250, 250, 0),     makeRecord({1, 100, 5, 0}, 1000, 0, 0),
      makeRecord({1, 99, 7, 0}, 0, 1000, 0),
  };
  const SortOrder& order = sortOrderFor('t');
  sortRecords(records, order.compare);
  const std::vector<std::string> lines = tableLines(records, false, order.name);
  EXPECT_EQ(lines.at(0), "Traffic statistics for 3 Apr 2001 (sorted by traffic)");
  std::vector<std::string> addresses;
  for (std::size_t i = 4; i < 9; ++i) {
    const std::string column = lines[i].substr(1, 14);
    addresses.push_back(column.substr(0, column.find(' ')));
  }
  const std::vector<std::string> expected = {"3:1/1", "1:99/7", "1:100/5", "1:100/5.1",
                                             "2:5020/10"};
  EXPECT_EQ(addresses, expected);
}

// Notes how many report lines had been printed at each key stroke, and how
// often the screen was asked for its size.
class PagingConsole : public testing::FakeConsole {
 public:
  // The console holds a reference, so the report must outlive it.
  explicit PagingConsole(CapturedReport& report) : report_(report) {}

  int screenRows() override {
    ++screenQueries;
    return FakeConsole::screenRows();
  }
  void readKey() override {
    FakeConsole::readKey();
    const std::string text = report_.text();
    linesAtKey.push_back(std::count(text.begin(), text.end(), '\n'));
  }

  std::vector<long> linesAtKey;
  int screenQueries = 0;

 private:
  CapturedReport& report_;
};

struct PagingCase {
  const char* name;
  int records;
  int rows;
  bool outputIsTerminal;
  bool inputIsTerminal;
  std::vector<long> linesAtKey;
};

TEST(TrafficTable, PausesWhenThePageIsFull) {
  // A page has one line less than the screen. With 25 rows, 4 heading lines and 20 records fill 24
  // lines and the pause comes before record 21; the lines after the last record cause none. With 5
  // rows the heading alone is a page, so keys are read before records 1, 5 and 9. On 4 or 2 rows
  // no pause is expected.
  const PagingCase cases[] = {
      {"25 rows", 50, 25, true, true, {24, 48}},
      {"page just filled", 20, 25, true, true, {}},
      {"one record more", 21, 25, true, true, {24}},
      {"5 rows", 9, 5, true, true, {4, 8, 12}},
      {"4 rows", 30, 4, true, true, {}},
      {"2 rows", 30, 2, true, true, {}},
      {"input redirected", 50, 25, true, false, {}},
      {"output redirected", 50, 25, false, true, {}},
  };
  for (const PagingCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    TrafficRecordList records;
    for (int i = 0; i < testCase.records; ++i) {
      records.records.push_back(
          makeRecord({1, 1, static_cast<std::int16_t>(i + 1), 0}, 10, 10, 1));
    }
    CapturedReport report;
    PagingConsole console(report);
    console.rows = testCase.rows;
    console.outputIsTerminal = testCase.outputIsTerminal;
    console.inputIsTerminal = testCase.inputIsTerminal;
    printTrafficTable(report.out, console, records, "3 Apr 2001", "address");

    EXPECT_EQ(console.linesAtKey, testCase.linesAtKey);
    const bool paging = testCase.outputIsTerminal && testCase.inputIsTerminal;
    // The screen is asked anew before every record line, and only on a terminal.
    EXPECT_EQ(console.screenQueries, paging ? testCase.records : 0);
    if (!paging) {
      EXPECT_EQ(console.terminal, "");
    }
    // Nine lines surround the records, 4 of heading and 5 from the separator on, so a pause must
    // add no line to the report itself.
    EXPECT_EQ(splitLines(report.text()).size(),
              static_cast<std::size_t>(testCase.records + 9));
  }
}

}  // namespace
}  // namespace quillmet
