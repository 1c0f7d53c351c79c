// The link figures in the JSON document and on the HTML page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report/html_report.h"
#include "report/json_report.h"
#include "report/link_report.h"
#include "support/scan_fixture.h"
#include "support/captured_report.h"
#include "support/day_fixture.h"
#include "support/document_check.h"

namespace quillmet {
namespace {

using testing::pageOf;

using testing::CapturedReport;
using testing::DayFixture;
using testing::parseJson;
using testing::schemaErrors;


// Two called systems, one of them failing, and sessions that ended three
// ways; the second message ended none.
struct LinkFixture {
  // A session names its ending by the position in this list, from 0. Nothing below uses position
  // 1, so the documents number positions 0, 2 and 3 as reasons 1, 2 and 3.
  CategoryTable categories = testing::sessionEndMessages({{1098, "Session ended normally"},
                                          {1115, "Never seen"},
                                          {1154, "Handshake failed: %1"},
                                          {3036, "Session closed after %1 seconds"}});
  LinkRecordList links;
  // A report only points at these figures, so the fixture must live until the document or page has
  // been written.
  LinkFigures data;

  LinkFixture() {
    const FtnAddress hub{2, 5020, 52, 0};
    const FtnAddress point{2, 5020, 1042, 7};
    // Three calls and one answer make two failed calls: failures are not counted here but follow
    // as 3 - 1.
    for (int i = 0; i < 3; ++i) links.countCall(hub);
    links.countAnsweredCall(hub);
    // The flag says whether the session was outgoing, the number is the position of its ending.
    // The hub gets one session each way, with different endings.
    links.countSession(hub, true, 0);
    links.countSession(hub, false, 3);
    links.countCall(point);
    // An empty address is 0:0/0, and it gets a record like the others.
    links.countAbandonedSession({});
    links.countSession({}, false, 2);
    // Comes last because it works on the counts made above. The check is an EXPECT, since an
    // ASSERT returns from the function and cannot be used in a constructor.
    EXPECT_TRUE(computeLinkFigures(links, categories, data));
  }
};

// An EXPECT here too, as an ASSERT cannot stand in a function that returns a value. After a
// failure the test goes on with whatever figures were filled in.
LinkFigures figuresOf(const LinkRecordList& links, const CategoryTable& categories) {
  LinkFigures figures;
  EXPECT_TRUE(computeLinkFigures(links, categories, figures));
  return figures;
}

std::string jsonOf(const DayReport& day) {
  CapturedReport report;
  writeJsonReport(report.out, day);
  return report.text();
}

// Goes on one character after each match, so overlapping matches count as well: "aa" is found
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(JsonReport, HoldsTheLinkRecordsWhenTheDayHasThem) {
  const DayFixture day;
  // Without link figures the member is left out altogether, not written as null or as an empty
  // object.
  EXPECT_FALSE(parseJson(jsonOf(day.report())).contains("links"));

  const LinkFixture links;
  DayReport report = day.report();
  // Set on a copy of the report. The pointer does not own the figures.
  report.links = &links.data;
  const std::string document = jsonOf(report);
  EXPECT_EQ(schemaErrors(document), "");
  const nlohmann::json json = parseJson(document);
  const nlohmann::json& records = json["links"]["records"];
  ASSERT_EQ(records.size(), 3u);
  // The record for 0:0/0 was counted last but comes first, as records are ordered by address.
  // Times that were never noted are null. The streak is 1 although no call was made, so it cannot
  // be read off failedCalls.
  EXPECT_EQ(records[0], nlohmann::json::parse(R"({"address": "0:0/0", "zone": 0, "net": 0,
      "node": 0, "point": 0, "calls": 0, "answeredCalls": 0, "failedCalls": 0,
      "incomingSessions": 1, "outgoingSessions": 0, "abandonedSessions": 1,
      "sessionEnds": [{"reason": 2, "sessions": 1}], "lastSession": null,
      "lastFailedCall": null, "failureStreak": 1})"));
  // Addresses are ordered by number: node 52 comes before 1042, where an order by text would put
  // them the other way round.
  EXPECT_EQ(records[1]["address"], "2:5020/52");
  EXPECT_EQ(records[1]["calls"], 3);
  EXPECT_EQ(records[1]["answeredCalls"], 1);
  EXPECT_EQ(records[1]["failedCalls"], 2);
  // Only endings that this address had are listed, so reason 2 is missing here instead of standing
  // with 0 sessions.
  EXPECT_EQ(records[1]["sessionEnds"], nlohmann::json::parse(
      R"([{"reason": 1, "sessions": 1}, {"reason": 3, "sessions": 1}])"));
  EXPECT_EQ(records[2]["address"], "2:5020/1042.7");
  // An address without any session keeps the member, as an empty array.
  EXPECT_EQ(records[2]["sessionEnds"], nlohmann::json::array());
  EXPECT_EQ(json["links"]["totals"], nlohmann::json::parse(R"({"addresses": 3, "calls": 4,
      "answeredCalls": 1, "failedCalls": 3, "incomingSessions": 2, "outgoingSessions": 1,
      "abandonedSessions": 1, "sessionEnds": [{"reason": 1, "sessions": 1},
      {"reason": 2, "sessions": 1}, {"reason": 3, "sessions": 1}]})"));
  // Ties the reason numbers used in the records to their messages. Message 1115 ended no session
  // and takes no number, and the field %1 is shown as an ellipsis.
  EXPECT_EQ(json["links"]["endReasons"], nlohmann::json::parse(R"([
      {"reason": 1, "messageId": 1098, "wording": "Session ended normally"},
      {"reason": 2, "messageId": 1154, "wording": "Handshake failed: \u2026"},
      {"reason": 3, "messageId": 3036, "wording": "Session closed after \u2026 seconds"}])"));
}

// The language file is the station's own, but its texts reach a page and a
// script: whatever they hold, they stay text.
TEST(JsonReport, EscapesTheWordingOfTheLanguageFile) {
  const DayFixture day;
  // The literal is split after \x81 because a hex escape takes in as many hex digits as follow,
  // and "be" would become part of it.
  const CategoryTable categories = testing::sessionEndMessages(
      {{1098, "Quote \" backslash \\ </script><script>alert(1)</script> %1"},
       {1115, "\x1B[2J\x07 tab\t M\x84rz & \x81" "ber \xAF%2\xAE"}});
  LinkRecordList links;
  // Both endings must occur, since a wording reaches the document only through a reason that ended
  // a session.
  links.countSession({1, 1, 1, 0}, false, 0);
  links.countSession({1, 1, 1, 0}, false, 1);
  const LinkFigures data = figuresOf(links, categories);
  DayReport report = day.report();
  report.links = &data;
  const std::string document = jsonOf(report);
  EXPECT_EQ(schemaErrors(document), "");
  EXPECT_TRUE(testing::isValidUtf8(document));
  // Searched in the raw text: with a closing tag in it, the document would end the script element
  // it is placed in.
  EXPECT_EQ(document.find("</script>"), std::string::npos);
  EXPECT_EQ(document.find('\x1B'), std::string::npos);
  const nlohmann::json json = parseJson(document);
  const nlohmann::json& reasons = json["links"]["endReasons"];
  ASSERT_EQ(reasons.size(), 2u);
  // Once parsed, the wording is whole again, so the escapes change only how it is written.
  EXPECT_EQ(reasons[0]["wording"],
            "Quote \" backslash \\ </script><script>alert(1)</script> \u2026");
  // The control bytes as the console's pictures, as the page shows them.
  EXPECT_EQ(reasons[1]["wording"],
            "\u2190[2J\u2022 tab\u25CB M\u00E4rz & \u00FCber \u00BB\u2026\u00AB");
}

TEST(HtmlReport, ShowsTheLinkTableAndAChartOfFailedCalls) {
  const DayFixture day;
  const LinkFixture links;
  DayReport report = day.report();
  // The same day without link figures, to compare with: the page must gain exactly one chart,
  // however many the other sections draw.
  const std::string without = pageOf(report);
  report.links = &links.data;
  const std::string page = pageOf(report);
  const testing::PageCheck check = testing::checkPage(page);
  // Stops here on a malformed page, as the contents are only of use if the check could read it.
  ASSERT_EQ(check.errors, "");
  const nlohmann::json& contents = check.contents;
  EXPECT_EQ(contents["sections"].back(), "links");
  EXPECT_EQ(contents["svgs"], testing::checkPage(without).contents["svgs"].get<int>() + 1);
  // A bar for each system that was called: its answered and failed calls.
  EXPECT_EQ(occurrences(page, "<rect class=\"k-fail\""), 2u);
  // The hub's three calls with one answer give 2 of 3, the point's single unanswered call 1 of 1.
  // The address 0:0/0 has a row in the table but no bar, because it was never called.
  EXPECT_NE(page.find("<title>2:5020/52: 2 failed</title>"), std::string::npos);
  EXPECT_NE(page.find(">2 of 3 failed</text>"), std::string::npos);
  EXPECT_NE(page.find(">1 of 1 failed</text>"), std::string::npos);

  std::vector<std::vector<std::string>> rows;
  for (const nlohmann::json& row : contents["tables"]["links-table"]) {
    std::vector<std::string> cells;
    for (const nlohmann::json& cell : row) cells.push_back(cell["text"]);
    rows.push_back(cells);
  }
  // The header, three records and the line of totals.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Address", "Calls", "Answered", "Failed", "In",
                                                "Out", "Abandoned", "R1", "R2", "R3",
                                                "Last session", "Last failed call",
                                                "Fails in a row"}));
  // R1 to R3 count the sessions by reason, here 1, 0 and 1. No times were noted for the hub, so
  // both dates read "never", and its streak is 0 in spite of two failed calls.
  EXPECT_EQ(rows[2], (std::vector<std::string>{"2:5020/52", "3", "1", "2", "1", "1", "0", "1",
                                                "0", "1", "never", "never", "0"}));
  // Eleven cells against the header's thirteen: one empty cell closes the line in place of the two
  // dates and the streak, which have no total.
  EXPECT_EQ(rows[4], (std::vector<std::string>{"3 systems", "4", "1", "3", "2", "1", "1", "1",
                                                "1", "1", ""}));
  const std::string text = contents["text"];
  EXPECT_NE(text.find("R2 Handshake failed: \u2026"), std::string::npos);
  EXPECT_NE(text.find("R3 Session closed after \u2026 seconds"), std::string::npos);
  EXPECT_EQ(text.find("Never seen"), std::string::npos);
}

TEST(HtmlReport, SaysSoWhenNoCallWasMade) {
  const DayFixture day;
  const CategoryTable categories = testing::sessionEndMessages({{1098, "Session ended normally"}});
  LinkRecordList links;
  // A session without a call gives the address a record, so there is a link table to show but
  // nothing to draw in the chart.
  links.countSession({1, 1, 1, 0}, false, 0);
  const LinkFigures data = figuresOf(links, categories);
  DayReport report = day.report();
  report.links = &data;
  const std::string page = pageOf(report);
  ASSERT_EQ(testing::checkPage(page).errors, "");
  EXPECT_NE(page.find("No outgoing calls."), std::string::npos);
  // The x attribute is part of the search, so that only a bar placed in the chart matches and not
  // another mention of the class.
  EXPECT_EQ(page.find("k-fail\" x="), std::string::npos);
}

TEST(HtmlReport, EscapesTheWordingOfTheLanguageFile) {
  const DayFixture day;
  // The first text tries to open elements of its own, the second to close a quoted attribute and
  // add a handler.
  const CategoryTable categories = testing::sessionEndMessages(
      {{1098, "<script>alert(1)</script><img src=x onerror=alert(2)> %1"},
       {1115, "\" onmouseover=\"alert(3)\" ' & \x1B[2J"}});
  LinkRecordList links;
  links.countSession({1, 1, 1, 0}, false, 0);
  links.countSession({1, 1, 1, 0}, false, 1);
  const LinkFigures data = figuresOf(links, categories);
  DayReport report = day.report();
  report.links = &data;
  const std::string page = pageOf(report);
  const testing::PageCheck check = testing::checkPage(page);
  ASSERT_EQ(check.errors, "");
  // One script is expected, not none: a second one could only come from the wording.
  EXPECT_EQ(check.contents["scripts"].size(), 1u) << "the page's own script alone";
  EXPECT_EQ(check.contents["handlers"].size(), 0u) << check.contents["handlers"];
  EXPECT_EQ(check.contents["outside"].size(), 0u) << check.contents["outside"];
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find('\x1B'), std::string::npos);
  // In the text as a reader sees it the wording must be complete, so dropping the markup instead
  // of escaping it would fail as well.
  const std::string text = check.contents["text"];
  EXPECT_NE(text.find("R1 <script>alert(1)</script><img src=x onerror=alert(2)> \u2026"),
            std::string::npos);
  // The escape byte shows as the console's picture of it.
  EXPECT_NE(text.find("R2 \" onmouseover=\"alert(3)\" ' & \u2190[2J"), std::string::npos);
}

}  // namespace
}  // namespace quillmet
