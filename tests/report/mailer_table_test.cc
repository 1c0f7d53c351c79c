/*
 * Feeds small hand-made record lists to computeMailerUsage and printMailerTable and checks what
 * comes back. sessionsOf turns rows of name, version and sessions into records; the counting tests
 * flatten the computed usage with nameCounts and compare it in order, while the table tests
 * capture the printed text and compare it line by line. The counting tests settle grouping, sort
 * order and that the input stays unchanged. The table tests settle the box width, the dotted rows
 * and how control bytes come out in the different text modes.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "report/reports.h"
#include "support/captured_report.h"

namespace quillmet {
namespace {

using testing::CapturedReport;

// The pointers are borrowed, so the strings behind them must live until sessionsOf has copied them
// into its records.
struct MailerSeen {
  const char* name;
  const char* version;
  std::int16_t sessions;
};

// One record per address, numbered in the order given.
TrafficRecordList sessionsOf(const std::vector<MailerSeen>& mailers) {
  TrafficRecordList sessions;
  // A fresh node number per record makes the addresses distinct, so the addresses counted for a
  // name equal the number of rows that carry it.
  std::int16_t node = 1;
  for (const MailerSeen& mailer : mailers) {
    TrafficRecord record;
    record.address = {2, 5020, node++, 0};
    record.sessions = mailer.sessions;
    // The "%s" keeps a percent sign in a name from being read as a format, and snprintf cuts an
    // overlong name to the field and still ends it with a zero.
    std::snprintf(record.mailer.name, sizeof record.mailer.name, "%s", mailer.name);
    std::snprintf(record.mailer.version, sizeof record.mailer.version, "%s", mailer.version);
    sessions.records.push_back(record);
  }
  return sessions;
}

using NameCounts = std::vector<std::pair<std::string, int>>;

// Keeps the order of the usage list, so comparing the result checks the sorting as well as the
// counts.
NameCounts nameCounts(const MailerUsage& usage) {
  NameCounts counts;
  for (const MailerCount& mailer : usage) counts.emplace_back(mailer.name, mailer.addresses);
  return counts;
}

// What a record holds, to see that counting leaves the records alone.
using RecordFacts = std::vector<std::pair<std::string, int>>;

RecordFacts recordFacts(const TrafficRecordList& sessions) {
  RecordFacts facts;
  for (const TrafficRecord& record : sessions.records) {
    // Name and version are joined into one string, so two records of the same mailer that changed
    // places would still show, as with Qico/0.57 and Qico/0.59.
    facts.emplace_back(std::string(record.mailer.name) + "/" + record.mailer.version,
                       record.sessions);
  }
  return facts;
}

// The merged list is in the expected output order: highest count first, then by name.
struct MergeCase {
  const char* name;
  std::vector<MailerSeen> mailers;
  NameCounts merged;
};

TEST(MailerUsage, CountsAddressesPerMailerName) {
  // Addresses are counted, not sessions: in "three and one" BinkleyTerm has 9 sessions and Qico 4
  // + 1 + 2 = 7, yet Qico leads with 3 addresses to 1. Versions play no part in the grouping, and
  // an empty name is a group like the others.
  const MergeCase cases[] = {
      {"no records", {}, {}},
      {"three and one",
       {{"Qico", "0.57", 4}, {"BinkleyTerm", "2.60", 9}, {"Qico", "0.59", 1}, {"Qico", "", 2}},
       {{"Qico", 3}, {"BinkleyTerm", 1}}},
      {"equal counts in byte order",
       {{"binkley", "", 1}, {"Binkley", "", 1}, {"Argus", "", 1}},
       {{"Argus", 1}, {"Binkley", 1}, {"binkley", 1}}},
      {"high bytes after letters", {{"\x80name", "", 1}, {"Zmodem", "", 1}},
       {{"Zmodem", 1}, {"\x80name", 1}}},
      {"a prefix goes first", {{"Mailer", "", 1}, {"Mail", "", 1}},
       {{"Mail", 1}, {"Mailer", 1}}},
      {"one record", {{"T-Mail", "2599", 17}}, {{"T-Mail", 1}}},
      {"empty names group together",
       {{"", "", 3}, {"Qico", "", 1}, {"", "x", 5}},
       {{"", 2}, {"Qico", 1}}},
      {"most used first",
       {{"A", "", 1}, {"B", "", 1}, {"B", "", 1}, {"C", "", 1}, {"C", "", 1}, {"C", "", 1}},
       {{"C", 3}, {"B", 2}, {"A", 1}}},
  };
  for (const MergeCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const TrafficRecordList sessions = sessionsOf(testCase.mailers);
    // Taken as copied strings before the computation, so it can't change along with the records.
    const RecordFacts before = recordFacts(sessions);
    const MailerUsage usage = computeMailerUsage(sessions);
    EXPECT_EQ(nameCounts(usage), testCase.merged);
    EXPECT_EQ(usage.count, testCase.merged.size());
    EXPECT_EQ(recordFacts(sessions), before) << "the records keep their order and counts";
  }
}

// With equal counts the names decide, compared as unsigned bytes.
TEST(MailerUsage, NamesCompareAsUnsignedBytes) {
  // Where char is signed, \xE9 is negative and a plain char comparison would put it before "z";
  // \x7F and \x80 stand on either side of that border.
  const std::pair<const char*, const char*> ordered[] = {
      {"", "A"}, {"A", "a"}, {"Mail", "Mailer"}, {"z", "\xE9"}, {"\x7F", "\x80"}};
  for (const auto& [first, second] : ordered) {
    // Both input orders must give the same result, so a sort that merely kept equal counts in
    // their arrival order would fail one of them.
    for (const bool reversed : {false, true}) {
      const TrafficRecordList sessions = reversed ? sessionsOf({{second, "", 1}, {first, "", 1}})
                                                  : sessionsOf({{first, "", 1}, {second, "", 1}});
      const NameCounts expected = {{first, 1}, {second, 1}};
      EXPECT_EQ(nameCounts(computeMailerUsage(sessions)), expected) << first << " " << second;
    }
  }
}

TEST(MailerUsage, FullListOfDistinctNames) {
  std::vector<std::string> names;
  // Starting at 1000 gives names of equal length, so byte order is also number order as long as
  // there are no more than 9000 records.
  for (int i = 0; i < TrafficRecordList::kMaxRecords; ++i) names.push_back("M" + std::to_string(1000 + i));
  std::vector<MailerSeen> seen;
  // The c_str pointers are taken only after names is complete; a growing vector moves its strings
  // and could leave earlier pointers dangling.
  for (const std::string& name : names) seen.push_back({name.c_str(), "", 1});
  seen.back().name = "M1000";  // the last record uses the first one's mailer
  const MailerUsage usage = computeMailerUsage(sessionsOf(seen));
  // One name has dropped out, leaving one entry fewer than records. M1000 leads with two
  // addresses, the others follow by name, and the last entry is the second to last generated name.
  // The assertion comes first because the count is used as an index below.
  ASSERT_EQ(usage.count, names.size() - 1);
  EXPECT_STREQ(usage.entries[0].name, "M1000");
  EXPECT_EQ(usage.entries[0].addresses, 2);
  EXPECT_STREQ(usage.entries[1].name, "M1001");
  EXPECT_STREQ(usage.entries[usage.count - 1].name, names[names.size() - 2].c_str());
}

std::vector<std::string> tableLines(const TrafficRecordList& sessions) {
  CapturedReport report;
  printMailerTable(report.out, computeMailerUsage(sessions), "3 Apr 2001");
  std::vector<std::string> lines;
  const std::string text = report.text();
  std::size_t start = 0;
  // Only text closed by a line end becomes a line, so the empty line after the box appears as a
  // final "" and an unfinished tail would be dropped.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(MailerTable, EmptyListPrintsOnlyTheBox) {
  const TrafficRecordList sessions;
  // The box is 54 bytes wide: 52 fill bytes between two corners. With no mailers the bottom edge
  // follows the top directly.
  const std::vector<std::string> expected = {
      "Mailer usage statistics for 3 Apr 2001",
      "\xDA" + std::string(52, '\xC4') + "\xBF",
      "\xC0" + std::string(52, '\xC4') + "\xD9",
      "",
  };
  EXPECT_EQ(tableLines(sessions), expected);
}

TEST(MailerTable, RowsAreDottedToTheRightEdge) {
  // All 31 letters are expected back in the row, so the record's name field must hold 31
  // characters and the closing zero.
  const std::string longName(31, 'N');
  std::vector<MailerSeen> twelve(12, MailerSeen{longName.c_str(), "", 1});
  twelve.push_back({"", "", 1});
  twelve.push_back({"Qico", "0.57", 1});
  const TrafficRecordList sessions = sessionsOf(twelve);
  const std::vector<std::string> lines = tableLines(sessions);
  // Title, top edge, three rows, bottom edge and the empty line make seven.
  ASSERT_EQ(lines.size(), 7u);
  // Name, dots and count fill the 52 inner columns: 31 + 19 + 2 here, 0 + 51 + 1 for the empty
  // name and 4 + 47 + 1 for Qico. A second digit takes the place of a dot.
  EXPECT_EQ(lines[2], "\xB3" + longName + std::string(19, '.') + "12\xB3");
  EXPECT_EQ(lines[3], "\xB3" + std::string(51, '.') + "1\xB3");
  EXPECT_EQ(lines[4], "\xB3Qico" + std::string(47, '.') + "1\xB3");
  for (std::size_t i = 1; i <= 5; ++i) EXPECT_EQ(lines[i].size(), 54u) << i;
}

// A name that would set the window's title and clear the screen.
TEST(MailerTable, ControlBytesOfANameNeverReachATerminal) {
  const TrafficRecordList sessions = sessionsOf({{"\x1B]0;PWNED\x07\x1B[2J", "1.0", 1}});
  // The name is 14 bytes long, so 14 + 37 + 1 fills the 52 columns in all three modes; the dots
  // are counted by characters shown, not by the longer UTF-8 sequences. Raw keeps the bytes, the
  // non-UTF-8 terminal gets a question mark for each control byte, and UTF-8 gets visible symbols
  // instead.
  const std::pair<LogTextMode, std::string> cases[] = {
      {LogTextMode::raw, "\xB3\x1B]0;PWNED\x07\x1B[2J" + std::string(37, '.') + "1\xB3"},
      {LogTextMode::nonUtf8Terminal, "\xB3?]0;PWNED??[2J" + std::string(37, '.') + "1\xB3"},
      {LogTextMode::utf8, "│←]0;PWNED•←[2J" + std::string(37, '.') + "1│"},
  };
  for (const auto& [mode, row] : cases) {
    SCOPED_TRACE(static_cast<int>(mode));
    CapturedReport report(mode);
    printMailerTable(report.out, computeMailerUsage(sessions), "3 Apr 2001");
    const std::vector<std::string> lines = testing::splitLines(report.text());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], row);
  }
}

TEST(MailerTable, PrintsTheWholeTable) {
  const TrafficRecordList sessions =
      sessionsOf({{"Qico", "0.57", 4}, {"BinkleyTerm", "2.60", 9}, {"Qico", "0.59", 1},
                  {"Qico", "", 2}});
  // Passing true captures the report as UTF-8, hence the line-drawing characters in the expected
  // text.
  CapturedReport report(true);
  printMailerTable(report.out, computeMailerUsage(sessions), "3 Apr 2001");
  EXPECT_EQ(report.text(),
            "Mailer usage statistics for 3 Apr 2001\n"
            "┌────────────────────────────────────────────────────┐\n"
            "│Qico...............................................3│\n"
            "│BinkleyTerm........................................1│\n"
            "└────────────────────────────────────────────────────┘\n"
            "\n");
}

}  // namespace
}  // namespace quillmet
