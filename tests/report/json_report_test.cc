/*
 * Checks the JSON document of a day's report. A test takes the fixture's day, changes its options,
 * hours or records where the case needs it, and only then has jsonOf write the document. The text
 * goes to the schema check and is also parsed, so that layout and figures are tested apart from
 * each other. The schema has a test of its own, which breaks a valid document in one way at a
 * time. String escaping and the local time format are also tested directly, without a whole
 * document around them.
 */
#include "report/json_report.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "report/day_figures.h"
#include "support/captured_report.h"
#include "support/day_fixture.h"
#include "support/document_check.h"

namespace quillmet {
namespace {

using testing::CapturedReport;
using testing::DayFixture;
using testing::makeRecord;
using testing::parseJson;
using testing::schemaErrors;

// Returns the raw text and not a parsed value, because several tests look at the bytes themselves
// and the schema check takes text.
std::string jsonOf(const DayReport& day) {
  CapturedReport report;
  writeJsonReport(report.out, day);
  return report.text();
}

// The workload figures are whole percentages. Busy is 80 of 1440 minutes, 5.5 percent, and stands
// as 5; free stands as 95, the rest to 100, though its own 1360 minutes would be 94.4 percent.
// Offline time has a dayShare but no workShare, which is why busy reads 5 in one and 3 in the
// other.
TEST(JsonReport, HoldsTheFiguresOfTheStores) {
  const DayFixture day;
  const std::string document = jsonOf(day.report());
  EXPECT_EQ(schemaErrors(document), "");
  const nlohmann::json json = parseJson(document);

  EXPECT_EQ(json["schemaVersion"], kJsonSchemaVersion);
  EXPECT_EQ(json["program"], nlohmann::json::parse(R"({"name": "quillmet", "version": "3.4"})"));
  // The times carry the offset of the local zone, so this holds only while the document is written
  // under a zone with offset zero. The end is the first moment after the day, not its last second.
  EXPECT_EQ(json["window"], nlohmann::json::parse(R"({
      "start": "2000-03-05T00:00:00+00:00", "end": "2000-03-06T00:00:00+00:00",
      "startDate": "5 Mar 2000", "endDate": "6 Mar 2000", "startHour": 0, "days": 1})"));

  // Must stop the test on failure: the document is const, and indexing a const JSON array past its
  // end is undefined.
  ASSERT_EQ(json["hours"].size(), 24u);
  EXPECT_EQ(json["hours"][3], nlohmann::json::parse(R"({"hour": 3, "outgoingCall": 1800,
      "outgoingSession": 0, "incomingSession": 0, "externalPrograms": 0, "offline": 1800,
      "free": 0})"));
  // The counters and the free time of an hour make up 3600 seconds: here 1200 of incoming session
  // leave 2400 free, and an hour without activity is free in full.
  EXPECT_EQ(json["hours"][20]["incomingSession"], 1200);
  EXPECT_EQ(json["hours"][20]["free"], 2400);
  EXPECT_EQ(json["hours"][0]["free"], 3600);

  // 30 minutes of call, 20 of incoming session, 30 offline.
  EXPECT_EQ(json["workload"], nlohmann::json::parse(R"({
      "outgoingCall": {"minutes": 30, "workShare": 2, "dayShare": 2},
      "outgoingSession": {"minutes": 0, "workShare": 0, "dayShare": 0},
      "incomingSession": {"minutes": 20, "workShare": 1, "dayShare": 1},
      "externalPrograms": {"minutes": 0, "workShare": 0, "dayShare": 0},
      "offline": {"minutes": 30, "dayShare": 2},
      "busy": {"minutes": 80, "workShare": 3, "dayShare": 5},
      "free": {"minutes": 1360, "workShare": 97, "dayShare": 95}})"));

  const nlohmann::json& traffic = json["traffic"];
  EXPECT_EQ(traffic["sortedBy"], "address");
  ASSERT_EQ(traffic["records"].size(), 2u);
  // The rate is bytes over transfer seconds, not online seconds, cut to a whole number: 444433 /
  // 225 gives 1975, where the 235 online seconds would give 1891.
  EXPECT_EQ(traffic["records"][1], nlohmann::json::parse(R"({
      "address": "2:5020/1042.7", "zone": 2, "net": 5020, "node": 1042, "point": 7,
      "bytesSent": 0, "bytesReceived": 444433, "sessions": 1, "maxSpeed": 28800, "cps": 1975,
      "efficiency": 80, "onlineSeconds": 235, "transferSeconds": 225,
      "mailer": {"name": "tmail", "version": "2.1", "info": "unregistered"}})"));
  EXPECT_EQ(traffic["records"][0]["address"], "2:5020/52");
  // An integer division, as in the document: 483062 bytes over 380 seconds are 1271. The two
  // records' 380 and 225 seconds are the 605 of the totals.
  EXPECT_EQ(traffic["records"][0]["cps"], (382885 + 100177) / 380);
  // The total line: sums, the highest speed, 927495 bytes over 605 seconds
  // of transfer, and the list's mean efficiency.
  EXPECT_EQ(traffic["totals"], nlohmann::json::parse(R"({
      "addresses": 2, "bytesSent": 382885, "bytesReceived": 544610, "bytes": 927495,
      "sessions": 3, "maxSpeed": 33600, "cps": 1533, "efficiency": 87, "onlineSeconds": 637,
      "transferSeconds": 605})"));
  EXPECT_EQ(json["mailers"], nlohmann::json::parse(
                                 R"([{"name": "Argus", "addresses": 1}, {"name": "tmail", "addresses": 1}])"));
  EXPECT_TRUE(document.ends_with("}\n"));
}

// One show-list and the sections it must bring. The members that do not depend on the show-list
// are left out here and added by the test.
struct SectionCase {
  const char* showList;
  std::set<std::string> members;
};

TEST(JsonReport, ShowListChoosesTheSections) {
  // These stay even when no section is chosen, as the case "/x" shows with its empty set.
  const std::set<std::string> always = {"schemaVersion", "program", "window"};
  const SectionCase cases[] = {
      {"/gwtm", {"hours", "workload", "traffic", "mailers"}},
      {"/g", {"hours"}},
      {"/w", {"workload"}},
      {"/tc", {"traffic"}},
      {"/m", {"mailers"}},
      {"/mg", {"hours", "mailers"}},
      {"/x", {}},
  };
  // Kept so that the schema check runs once over the whole batch after the loop.
  std::vector<std::string> documents;
  for (const SectionCase& testCase : cases) {
    SCOPED_TRACE(testCase.showList);
    DayFixture day;
    // Writes into the options of this pass's own fixture, so no choice carries over from the case
    // before.
    parseShowList(testCase.showList, day.options);
    documents.push_back(jsonOf(day.report()));
    const nlohmann::json json = parseJson(documents.back());
    std::set<std::string> members;
    // Both sides are sets, so a missing member and one too many both fail, while the order in the
    // document plays no part.
    for (const auto& member : json.items()) members.insert(member.key());
    std::set<std::string> expected = testCase.members;
    expected.insert(always.begin(), always.end());
    EXPECT_EQ(members, expected);
  }
  EXPECT_EQ(schemaErrors(documents), "");
}

// The same "/tc" that chooses the traffic section also sets its order, and the document must name
// that order, where the untouched fixture gives "address".
TEST(JsonReport, SortOrderNamesTheRecordsOrder) {
  DayFixture day;
  parseShowList("/tc", day.options);
  const std::string document = jsonOf(day.report());
  EXPECT_EQ(schemaErrors(document), "");
  EXPECT_EQ(parseJson(document)["traffic"]["sortedBy"], "CPS");
}

// The schema check is only worth something if it can fail.
TEST(JsonSchema, RejectsWhatTheLayoutDoesNotHold) {
  const DayFixture day;
  const nlohmann::json valid = parseJson(jsonOf(day.report()));
  // A named way to spoil a document. A plain function pointer is enough because the lambdas
  // capture nothing.
  struct Change {
    const char* name;
    void (*apply)(nlohmann::json&);
  };
  const Change changes[] = {
      {"no window", [](nlohmann::json& json) { json.erase("window"); }},
      {"a member of no section", [](nlohmann::json& json) { json["daily"] = 1; }},
      {"23 hours", [](nlohmann::json& json) { json["hours"].erase(23); }},
      {"an hour above 3600 seconds", [](nlohmann::json& json) { json["hours"][2]["offline"] = 3601; }},
      {"bytes as text", [](nlohmann::json& json) { json["traffic"]["records"][0]["bytesSent"] = "5"; }},
      {"a record without its mailer", [](nlohmann::json& json) { json["traffic"]["records"][1].erase("mailer"); }},
      {"another version", [](nlohmann::json& json) { json["schemaVersion"] = kJsonSchemaVersion + 1; }},
      {"the totals of the first layout",
       [](nlohmann::json& json) {
         // A list of pairs that begin with strings becomes a JSON object, so this replaces the
         // totals as a whole instead of adding to them.
         json["traffic"]["totals"] = {{"addresses", 2}, {"bytes", 927495}, {"averageEfficiency", 87}};
       }},
      {"totals without their rate", [](nlohmann::json& json) { json["traffic"]["totals"].erase("cps"); }},
      {"a time without its offset", [](nlohmann::json& json) { json["window"]["start"] = "2000-03-05T00:00:00"; }},
  };
  // The parsed and dumped document must pass first. Otherwise a rejection below could come from
  // the round trip and not from the change.
  std::vector<std::string> documents{valid.dump()};
  EXPECT_EQ(schemaErrors(documents), "");
  for (const Change& change : changes) {
    // A fresh copy for each change, so that a rejection can be put down to that change alone.
    nlohmann::json changed = valid;
    change.apply(changed);
    EXPECT_NE(schemaErrors(changed.dump()), "") << change.name;
  }
}

// The graph's counters may lie outside the hour; the document has them as
// the graph draws them, and the table stays as it was.
TEST(JsonReport, HoursAreNormalisedAndTheTableKept) {
  DayFixture day;
  // The values stand in the order call, outgoing session, incoming session, external programs,
  // offline. The negative call becomes 0 and the 4000 seconds are held to 3600, which leaves
  // nothing for the 100 offline.
  day.hours.slots[4] = HourSlot{-20, 4000, 0, 0, 100};
  day.hours.slots[9] = HourSlot{3000, 3000, 0, 0, 500};
  const std::string document = jsonOf(day.report());
  EXPECT_EQ(schemaErrors(document), "");
  const nlohmann::json json = parseJson(document);
  EXPECT_EQ(json["hours"][4], nlohmann::json::parse(R"({"hour": 4, "outgoingCall": 0,
      "outgoingSession": 3600, "incomingSession": 0, "externalPrograms": 0, "offline": 0,
      "free": 0})"));
  // The two counters of 3000 seconds already exceed the hour, so neither the 500 offline seconds
  // nor any free time has room left.
  EXPECT_EQ(json["hours"][9]["offline"], 0);
  EXPECT_EQ(json["hours"][9]["free"], 0);
  // Read from the fixture after the document was written: the raw counters must still be there,
  // since normalising belongs to the output alone.
  EXPECT_EQ(day.hours.slots[4].outgoingCall, -20);
  EXPECT_EQ(day.hours.slots[4].outgoingSession, 4000);
  // The overlapping hour leaves the day's free time below what it was.
  EXPECT_EQ(json["workload"]["busy"]["minutes"], 80 + 60 + 100);
}

TEST(JsonReport, NumbersAreTheStoresOwnNeverScaled) {
  DayFixture day;
  day.records.records = {
      makeRecord({{2, 5020, 1, 0}, 2147483647, 10000000, 1, 33600, 99, 3600, 3600, "Big", "", ""}),
      makeRecord({{-1, 32767, -32768, -5}, -7, 0, -3, 0, -2, -10, 0, "Odd", "", ""}),
  };
  // Beyond what 32 bits hold, signed or unsigned, so a narrower type anywhere on the way to the
  // document would show.
  day.records.records[0].bytesSent = 4990000000;
  const std::string document = jsonOf(day.report());
  EXPECT_EQ(schemaErrors(document), "");
  const nlohmann::json json = parseJson(document);
  const nlohmann::json& big = json["traffic"]["records"][0];
  EXPECT_EQ(big["bytesSent"].get<std::int64_t>(), 4990000000);
  EXPECT_EQ(big["bytesReceived"].get<std::int64_t>(), 10000000);
  // Looks at the text itself: the digits must stand in full, without exponent or unit. The comma
  // makes sure that the number ends there.
  EXPECT_NE(document.find("\"bytesSent\": 4990000000,"), std::string::npos);
  const nlohmann::json& totals = json["traffic"]["totals"];
  // Negative figures take part in the sums as they are, so the second record's -7 lowers the total
  // and is not treated as zero.
  EXPECT_EQ(totals["bytesSent"].get<std::int64_t>(), 4990000000 - 7);
  EXPECT_EQ(totals["bytes"].get<std::int64_t>(), 5000000000 - 7);
  EXPECT_EQ(totals["sessions"], 1 - 3);
  EXPECT_EQ(totals["onlineSeconds"], 3600 - 10);
  // Only the first record has transfer time, so the 4999999993 bytes of both are divided by its
  // 3600 seconds.
  EXPECT_EQ(totals["cps"], (5000000000 - 7) / 3600);
  const nlohmann::json& odd = json["traffic"]["records"][1];
  // A point is written whenever it is not zero, so -5 appears, while an address with point 0 ends
  // at the node, as in "2:5020/52".
  EXPECT_EQ(odd["address"], "-1:32767/-32768.-5");
  EXPECT_EQ(odd["zone"], -1);
  EXPECT_EQ(odd["node"], -32768);
  EXPECT_EQ(odd["bytesSent"], -7);
  EXPECT_EQ(odd["sessions"], -3);
  EXPECT_EQ(odd["efficiency"], -2);
  EXPECT_EQ(odd["onlineSeconds"], -10);
  EXPECT_EQ(odd["cps"], 0) << "no transfer time";
}

struct StringCase {
  const char* name;
  std::string raw;       // the bytes in the log
  std::string escaped;   // as the document writes them
  std::string decoded;   // as a JSON reader gives them back, UTF-8
};

TEST(JsonReport, StringsFromTheLogBecomeEscapedUtf8) {
  const StringCase cases[] = {
      {"quotes", "\"Q\"'", R"("\"Q\"'")", "\"Q\"'"},
      {"backslash", "C:\\bt", R"("C:\\bt")", "C:\\bt"},
      {"markup", "<script>alert(1)</script>",
       R"("\u003cscript\u003ealert(1)\u003c/script\u003e")", "<script>alert(1)</script>"},
      {"ampersand", "a&b", R"("a\u0026b")", "a&b"},
      // As the console's pictures, so that no reader passes them to a terminal.
      {"control bytes", "\x01\x07\x09\x0A\x0D\x1B\x1F\x7F",
       "\"\u263A\u2022\u25CB\u25D9\u266A\u2190\u25BC\u2302\"",
       "\u263A\u2022\u25CB\u25D9\u266A\u2190\u25BC\u2302"},
      {"an escape sequence", "\x1B[2J\x1B]0;title\x07", "\"\u2190[2J\u2190]0;title\u2022\"",
       "\u2190[2J\u2190]0;title\u2022"},
      {"high bytes", "\xFF\x80\xE1\xB3", "\"\xC2\xA0\xC3\x87\xC3\x9F\xE2\x94\x82\"",
       "\u00A0\u00C7\u00DF\u2502"},
      {"a formula", "=cmd|' /C calc'!A0", R"("=cmd|' /C calc'!A0")", "=cmd|' /C calc'!A0"},
      {"empty", "", R"("")", ""},
  };
  std::vector<std::string> documents;
  for (const StringCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    CapturedReport report;
    writeJsonString(report.out, testCase.raw);
    EXPECT_EQ(report.text(), testCase.escaped);

    DayFixture day;
    setMailerString(day.records.records[0].mailer.name, testCase.raw);
    setMailerString(day.records.records[0].mailer.info, testCase.raw);
    documents.push_back(jsonOf(day.report()));
    const nlohmann::json json = parseJson(documents.back());
    EXPECT_EQ(json["traffic"]["records"][0]["mailer"]["name"], testCase.decoded);
    EXPECT_EQ(json["traffic"]["records"][0]["mailer"]["info"], testCase.decoded);
    // The list of mailers is not in the order of the records, so the changed name may be in either
    // of the two entries.
    EXPECT_EQ(json["mailers"][0]["name"].get<std::string>() == testCase.decoded ||
                  json["mailers"][1]["name"].get<std::string>() == testCase.decoded,
              true);
    EXPECT_TRUE(testing::isValidUtf8(documents.back()));
    EXPECT_EQ(documents.back().find('<'), std::string::npos);
    for (const char byte : documents.back()) {
      // Where char is signed, the UTF-8 bytes from 0x80 up would be negative and fail the
      // comparison with 0x20.
      const auto code = static_cast<unsigned char>(byte);
      EXPECT_TRUE((code >= 0x20 && code != 0x7F) || code == '\n') << "byte " << int{code};
    }
  }
  EXPECT_EQ(schemaErrors(documents), "");
}

// A zone in the POSIX form, whose sign is the reverse of the one in the text: EST5 lies west and
// is written -05:00, IST-5:30 lies east and is written +05:30.
struct OffsetCase {
  const char* zone;
  std::int64_t time;
  const char* text;
};

// The cases cover a time before 1970, both halves of a year with daylight saving, and offsets with
// minutes. An offset with seconds keeps them: LMT-0:19:32 is 1172 seconds, so midnight falls at
// 952214400 - 1172 = 952213228.
TEST(IsoLocalTime, CarriesTheOffsetOfTheZone) {
  const OffsetCase cases[] = {
      {"UTC0", 952214400, "2000-03-05T00:00:00+00:00"},
      {"UTC0", 0, "1970-01-01T00:00:00+00:00"},
      {"UTC0", -599616000, "1951-01-01T00:00:00+00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1797721200, "2026-12-20T00:00:00+01:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1782165600, "2026-06-23T00:00:00+02:00"},
      {"IST-5:30", 952194600, "2000-03-05T00:00:00+05:30"},
      {"NST3:30", 952227000, "2000-03-05T00:00:00-03:30"},
      {"LMT-0:19:32", 952213228, "2000-03-05T00:00:00+00:19:32"},
      {"EST5", 952232400 + 3600 * 14 + 59 * 60 + 59, "2000-03-05T14:59:59-05:00"},
  };
  for (const OffsetCase& testCase : cases) {
    SCOPED_TRACE(testCase.zone);
    // Must exist before the time is formatted, as the offset comes from the local zone in force at
    // that moment.
    testing::LocalZone zone(testCase.zone);
    // Needs room for the longest form, whose offset has seconds: 19 characters of date and time, 9
    // of offset and the closing null, 29 in all.
    char text[kIsoTimeSize];
    formatIsoLocalTime(testCase.time, text);
    EXPECT_STREQ(text, testCase.text);
  }
}

}  // namespace
}  // namespace quillmet
