/*
 * Writes the page of a fixture day, parses it back and compares what the parser found with literal
 * texts. A test changes the fixture first, then takes its report, turns that into a page and hands
 * the page to the checker. The checker's errors must be empty before its contents are read. What
 * parsing would hide, such as the exact first bytes or a forbidden reference, is searched for in
 * the raw page instead.
 */
#include "report/html_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/captured_report.h"
#include "support/day_fixture.h"
#include "support/document_check.h"

namespace quillmet {
namespace {

using testing::pageOf;

using testing::CapturedReport;
using testing::DayFixture;
using testing::PageCheck;

// The texts of a table's rows, cell by cell.
std::vector<std::vector<std::string>> rowTexts(const nlohmann::json& table) {
  // Row 0 is the header, so the first line of data is row 1. Attributes are dropped here; the
  // tests read sort keys and seconds from the table itself.
  std::vector<std::vector<std::string>> rows;
  for (const nlohmann::json& row : table) {
    std::vector<std::string> cells;
    for (const nlohmann::json& cell : row) cells.push_back(cell["text"]);
    rows.push_back(cells);
  }
  return rows;
}

TEST(HtmlReport, IsOneValidPageThatNeedsNothingFromElsewhere) {
  const DayFixture day;
  const std::string page = pageOf(day.report());
  const PageCheck check = testing::checkPage(page);
  ASSERT_EQ(check.errors, "");
  const nlohmann::json& contents = check.contents;
  EXPECT_EQ(contents["title"], "Station statistics for 5 Mar 2000");
  EXPECT_NE(contents["text"].get<std::string>().find(
                "24 hours from 5 Mar 2000 00:00 to 6 Mar 2000 00:00"),
            std::string::npos);
  EXPECT_NE(page.find("<time datetime=\"2000-03-05T00:00:00+00:00\">"), std::string::npos);
  // Compared as a list, so the order of the sections counts as well as their names.
  EXPECT_EQ(contents["sections"], nlohmann::json::parse(R"(["graph", "work-load", "traffic", "mailers"])"));
  EXPECT_EQ(contents["svgs"], 2) << "the graph and the day bar";
  EXPECT_EQ(contents["scripts"].size(), 1u);
  EXPECT_EQ(contents["handlers"].size(), 0u);
  EXPECT_EQ(contents["outside"].size(), 0u) << contents["outside"];
  // The bare "//" also rules out line comments in the page's script, and "http:" an xmlns on its
  // svg elements, which inline SVG in HTML does not need.
  for (const char* reference : {"http:", "https:", "url(", "@import", "//"}) {
    // The script and the style sheet hold no reference either.
    EXPECT_EQ(page.find(reference), std::string::npos) << reference;
  }
  EXPECT_TRUE(testing::isValidUtf8(page));
  // With the charset as the first thing in the head, a browser knows the encoding before it meets
  // any other text.
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">"));
  EXPECT_NE(page.find("@media print"), std::string::npos);
  EXPECT_NE(page.find("@media (max-width:"), std::string::npos);
  EXPECT_NE(page.find("name=\"viewport\""), std::string::npos);
}

TEST(HtmlReport, TablesHoldTheFiguresOfTheStores) {
  const DayFixture day;
  const PageCheck check = testing::checkPage(pageOf(day.report()));
  ASSERT_EQ(check.errors, "");
  const nlohmann::json& tables = check.contents["tables"];

  // Four rows: the header, two systems and the total. Sent, received, sessions and online time add
  // up (100,177 + 444,433 = 544,610), while the maximum speed is the higher of the two.
  const std::vector<std::vector<std::string>> traffic = rowTexts(tables["traffic-table"]);
  ASSERT_EQ(traffic.size(), 4u);
  EXPECT_EQ(traffic[0], (std::vector<std::string>{"Address", "Sent", "Received", "Sessions",
                                                   "Max speed", "CPS", "Eff. %", "Online",
                                                   "Last mailer"}));
  EXPECT_EQ(traffic[1], (std::vector<std::string>{"2:5020/52", "382,885", "100,177", "2",
                                                   "33,600", "1,271", "91", "00:06:42",
                                                   "Argus 3.210 registered"}));
  EXPECT_EQ(traffic[2], (std::vector<std::string>{"2:5020/1042.7", "0", "444,433", "1", "28,800",
                                                   "1,975", "80", "00:03:55", "tmail 2.1 unregistered"}));
  // Every figure of the text table's total line, under its column.
  EXPECT_EQ(traffic[3], (std::vector<std::string>{"2 systems", "382,885", "544,610", "3", "33,600",
                                                   "1,533", "87", "00:10:37", ""}));
  EXPECT_NE(check.contents["text"].get<std::string>().find("Total traffic: 927,495 bytes"),
            std::string::npos);
  // The sort keys of the script: the raw numbers, and the address order.
  EXPECT_EQ(tables["traffic-table"][1][1]["data"]["data-sort"], "382885");
  // Zone, net, node and point are padded to five digits so that sorting as text gives the order of
  // the numbers: unpadded, "1042" would come before "52".
  EXPECT_EQ(tables["traffic-table"][2][0]["data"]["data-sort"], "00002.05020.01042.00007");

  const std::vector<std::vector<std::string>> workload = rowTexts(tables["workload"]);
  ASSERT_EQ(workload.size(), 8u);
  EXPECT_EQ(workload[1], (std::vector<std::string>{"Outgoing call", "0h 30'", "2%", "2%"}));
  EXPECT_EQ(workload[3], (std::vector<std::string>{"Incoming session", "0h 20'", "1%", "1%"}));
  EXPECT_EQ(workload[5], (std::vector<std::string>{"Offline", "0h 30'", "\u2014", "2%"}));
  // Busy is 30 + 20 + 30 = 80 of 1440 minutes, 5.5 and so 5%. The first share leaves out the
  // offline half hour, hence the dash in that row: 50 minutes are 3%.
  EXPECT_EQ(workload[6], (std::vector<std::string>{"Busy", "1h 20'", "3%", "5%"}));
  // The free shares are what the cut busy shares leave of 100: 97 and 95, though 1360 of 1440
  // minutes would be 94.4%.
  EXPECT_EQ(workload[7], (std::vector<std::string>{"Free", "22h 40'", "97%", "95%"}));

  const std::vector<std::vector<std::string>> hours = rowTexts(tables["hours"]);
  // A header and 24 hours, so hour h is in row h + 1. The six times of a row add up to the hour:
  // 30:00 + 30:00 at 3:00, 20:00 + 40:00 at 20:00.
  ASSERT_EQ(hours.size(), 25u);
  EXPECT_EQ(hours[4], (std::vector<std::string>{"3:00", "30:00", "0:00", "0:00", "0:00", "30:00", "0:00"}));
  EXPECT_EQ(hours[21], (std::vector<std::string>{"20:00", "0:00", "0:00", "20:00", "0:00", "0:00", "40:00"}));
  EXPECT_EQ(tables["hours"][21][3]["data"]["data-seconds"], "1200");

  const std::vector<std::vector<std::string>> mailers = rowTexts(tables["mailers"]);
  // Systems are counted under the mailer's name alone, without the version and the rest that the
  // traffic table shows.
  EXPECT_EQ(mailers, (std::vector<std::vector<std::string>>{
                         {"Mailer", "Systems", "Share"}, {"Argus", "1", ""}, {"tmail", "1", ""}}));
}

struct SectionCase {
  const char* showList;
  std::vector<std::string> sections;
  int charts;
};

TEST(HtmlReport, ShowListChoosesTheSections) {
  // The graph and the work load bring one chart each, the other sections none. "/mt" shows that
  // the page keeps its own order whatever the order of the letters, and "/x" that a page without
  // sections is still valid.
  const SectionCase cases[] = {
      {"/gwtm", {"graph", "work-load", "traffic", "mailers"}, 2},
      {"/g", {"graph"}, 1},
      {"/w", {"work-load"}, 1},
      {"/te", {"traffic"}, 0},
      {"/mt", {"traffic", "mailers"}, 0},
      {"/x", {}, 0},
  };
  for (const SectionCase& testCase : cases) {
    SCOPED_TRACE(testCase.showList);
    // A new fixture for each case, so the options of one list do not carry over to the next.
    DayFixture day;
    parseShowList(testCase.showList, day.options);
    const PageCheck check = testing::checkPage(pageOf(day.report()));
    ASSERT_EQ(check.errors, "");
    EXPECT_EQ(check.contents["sections"].get<std::vector<std::string>>(), testCase.sections);
    EXPECT_EQ(check.contents["svgs"], testCase.charts);
  }
}

struct TextCase {
  const char* name;
  std::string raw;    // the bytes in the log
  std::string html;   // as the page writes them
  std::string shown;  // the text a browser shows
};

// Markup characters become entities, and an ampersand is escaped even where it begins an entity:
// "&lt;" in the log is written "&amp;lt;" and shows as the same four characters, not as "<". Bytes
// outside printable ASCII become Unicode characters, 0x80 for instance U+00C7.
const TextCase kTextCases[] = {
    {"markup", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
     "<script>alert(1)</script>"},
    {"an attribute breaking out", "\"><img src=x onerror=alert(1)>",
     "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;", "\"><img src=x onerror=alert(1)>"},
    {"single quotes", "'x'", "&#39;x&#39;", "'x'"},
    {"entities", "&amp;&lt;&", "&amp;amp;&amp;lt;&amp;", "&amp;&lt;&"},
    {"control bytes", "\x01\x07\x09\x10\x1B\x7F", "\u263A\u2022\u25CB\u25BA\u2190\u2302",
     "\u263A\u2022\u25CB\u25BA\u2190\u2302"},
    {"high bytes", "\xFF\x80\xE1\xB3", "\u00A0\u00C7\u00DF\u2502", "\u00A0\u00C7\u00DF\u2502"},
    {"a formula", "=cmd|' /C calc'!A0", "=cmd|&#39; /C calc&#39;!A0", "=cmd|' /C calc'!A0"},
};

// Checks each string twice: as writeHtmlText writes it, and after a full page has gone through the
// parser, where the text must come back as shown and must not have become an element or a handler.
TEST(HtmlReport, StringsFromTheLogShowAsText) {
  for (const TextCase& testCase : kTextCases) {
    SCOPED_TRACE(testCase.name);
    CapturedReport report;
    writeHtmlText(report.out, testCase.raw);
    EXPECT_EQ(report.text(), testCase.html);

    DayFixture day;
    // The second record is row 2 of the traffic table, below the header and the first record,
    // which stays unchanged for comparison.
    TrafficRecord& record = day.records.records[1];
    setMailerString(record.mailer.name, testCase.raw);
    setMailerString(record.mailer.version, testCase.raw);
    setMailerString(record.mailer.info, testCase.raw);
    const std::string page = pageOf(day.report());
    const PageCheck check = testing::checkPage(page);
    ASSERT_EQ(check.errors, "");
    const nlohmann::json& contents = check.contents;
    EXPECT_EQ(contents["scripts"].size(), 1u) << "only the page's own script";
    EXPECT_EQ(contents["handlers"].size(), 0u);
    EXPECT_EQ(contents["outside"].size(), 0u);
    const nlohmann::json& traffic = contents["tables"]["traffic-table"];
    // Column 8 is the last mailer: name, version and info joined by spaces, here the same string
    // three times.
    EXPECT_EQ(traffic[2][8]["text"], testCase.shown + " " + testCase.shown + " " + testCase.shown);
    EXPECT_EQ(traffic[1][8]["text"], "Argus 3.210 registered") << "the other row stands as it was";
    // The row is searched for by name, so the test does not depend on where the table sorts such a
    // string.
    bool named = false;
    for (const nlohmann::json& row : contents["tables"]["mailers"]) {
      named = named || row[0]["text"] == testCase.shown;
    }
    EXPECT_TRUE(named);
  }
}

}  // namespace
}  // namespace quillmet
