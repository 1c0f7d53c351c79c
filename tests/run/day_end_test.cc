// Where a named day ends: at the next day's separator, also when a session
// is open at midnight, and with an offline stretch still open, at the
// window's end, which the stretch runs forward to.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/document_check.h"
#include "support/program_run.h"

namespace quillmet {
namespace {

using testing::ProgramResult;

// 21 Dec 2026 at 10:00, 12:00 and 14:30 UTC.
constexpr const char kTenOf21Dec[] = "1797847200";
constexpr const char kNoonOf21Dec[] = "1797854400";
constexpr const char kHalfPastTwoOf21Dec[] = "1797863400";

// Three days: on 20 Dec a session at 10:00 and one from 23:55 that ends
// at 00:05:05 of 21 Dec; on 21 Dec one of 2:5020/3 at 09:00, on 22 Dec
// one of 2:5020/4 at 12:00.
std::string midnightLog() { return testing::sourcePath("tests/data/runs/midnight.log"); }

// A run of the program; with a clock, the program that takes it as now.
ProgramResult runAt(const char* clock, std::vector<std::string> arguments) {
  if (clock == nullptr) return testing::runProgram(arguments);
  arguments.insert(arguments.begin(), clock);
  return testing::runCommand(AT_CLOCK_BINARY, arguments);
}

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(DayEnd, ASessionAcrossMidnightEndsTheNamedDay) {
  struct Case {
    const char* name;
    const char* clock;
    const char* day;
  };
  const Case cases[] = {
      {"the date", nullptr, "20.12.26"},
      {"yesterday", kNoonOf21Dec, "/y"},
  };
  for (const Case& c : cases) {
    const ProgramResult text =
        runAt(c.clock, {midnightLog(), testing::englishLanguageFile(), c.day, "/wt"});
    ASSERT_EQ(text.exitCode, 0) << c.name << text.err;
    EXPECT_TRUE(holds(text.out, "Traffic statistics for 20 Dec 2026")) << c.name;
    EXPECT_TRUE(holds(text.out, "2:5020/1 ")) << c.name;
    EXPECT_TRUE(holds(text.out, "2:5020/2 ")) << c.name;
    EXPECT_FALSE(holds(text.out, "2:5020/3 ")) << c.name;
    EXPECT_FALSE(holds(text.out, "2:5020/4 ")) << c.name;
    EXPECT_TRUE(holds(text.out, "Total traffic    : 350000 bytes")) << c.name;
    // 4'05" at 10:00 and 10'05" from 23:55; the later days' sessions are
    // not the day's.
    EXPECT_TRUE(holds(text.out, "Incoming session  \xB0\xB0 \xB3  0h 14'")) << c.name;

    const ProgramResult json = runAt(
        c.clock, {"--format", "json", midnightLog(), testing::englishLanguageFile(), c.day});
    ASSERT_EQ(json.exitCode, 0) << c.name << json.err;
    const nlohmann::json document = testing::parseJson(json.out);
    EXPECT_EQ(document["window"]["startDate"], "20 Dec 2026") << c.name;
    EXPECT_EQ(document["window"]["end"], "2026-12-21T00:00:00+00:00") << c.name;
    EXPECT_EQ(document["traffic"]["totals"]["addresses"], 2) << c.name;
    EXPECT_EQ(document["traffic"]["totals"]["bytes"], 350000) << c.name;
    EXPECT_EQ(document["workload"]["incomingSession"]["minutes"], 14) << c.name;
    // The session's minutes after midnight stay in the day's first hour.
    EXPECT_EQ(document["hours"][0]["incomingSession"], 305) << c.name;
    EXPECT_EQ(document["hours"][9]["incomingSession"], 0) << c.name;
    EXPECT_EQ(document["hours"][12]["incomingSession"], 0) << c.name;
  }
}

// Each row of a period's daily summary is the run of that day alone: the
// day after the session across midnight shows the five minutes before its
// first line offline, not the hours up to the next session.
TEST(DayEnd, EachDayOfAPeriodIsItsRunAlone) {
  const ProgramResult period = runAt(nullptr, {"--format", "json", "--days", "3", midnightLog(),
                                               testing::englishLanguageFile(), "22.12.26"});
  ASSERT_EQ(period.exitCode, 0) << period.err;
  const nlohmann::json days = testing::parseJson(period.out)["daily"]["days"];
  ASSERT_EQ(days.size(), 3u);
  const char* dates[] = {"20.12.26", "21.12.26", "22.12.26"};
  for (std::size_t day = 0; day < 3; ++day) {
    const ProgramResult alone = runAt(
        nullptr, {"--format", "json", midnightLog(), testing::englishLanguageFile(), dates[day]});
    const nlohmann::json document = testing::parseJson(alone.out);
    std::int64_t received = 0;
    std::int64_t online = 0;
    for (const nlohmann::json& record : document["traffic"]["records"]) {
      received += record["bytesReceived"].get<std::int64_t>();
      online += record["onlineSeconds"].get<std::int64_t>();
    }
    EXPECT_EQ(days[day]["bytesReceived"], received) << dates[day];
    EXPECT_EQ(days[day]["onlineSeconds"], online) << dates[day];
    EXPECT_EQ(days[day]["offlineShare"], document["workload"]["offline"]["dayShare"]) << dates[day];
    EXPECT_EQ(days[day]["busyShare"], document["workload"]["busy"]["dayShare"]) << dates[day];
  }
  EXPECT_EQ(days[1]["offlineShare"], 0);
}

// The 24 hours up to now run to the end of the log, as they always have.
TEST(DayEnd, WithoutADayTheWindowRunsToTheEndOfTheLog) {
  const ProgramResult json =
      runAt(kTenOf21Dec, {"--format", "json", midnightLog(), testing::englishLanguageFile()});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json document = testing::parseJson(json.out);
  EXPECT_EQ(document["traffic"]["totals"]["addresses"], 4);
  EXPECT_EQ(document["traffic"]["totals"]["bytes"], 1050000);
}

std::string separatorOf(const char* date) { return std::string(10, '\xC4') + "  " + date + "  x\n"; }

// The offline time of the day as the text work-load table, the JSON
// document and the HTML page show it, each from its own run.
struct OfflineFigures {
  std::string text;  // "24h 00'"
  int jsonMinutes = -1;
  bool pageShowsText = false;  // the page's offline row holds the text's figure
};

OfflineFigures offlineOf(const char* clock, const std::string& log,
                         const std::vector<std::string>& day) {
  std::vector<std::string> arguments{log, testing::englishLanguageFile()};
  arguments.insert(arguments.end(), day.begin(), day.end());
  OfflineFigures figures;
  std::vector<std::string> textArguments = arguments;
  textArguments.push_back("/w");
  const ProgramResult text = runAt(clock, textArguments);
  const std::string row = "Offline           \xFA\xFA \xB3";
  const std::size_t at = text.out.find(row);
  if (at != std::string::npos) figures.text = text.out.substr(at + row.size(), 8);
  std::vector<std::string> jsonArguments{"--format", "json"};
  jsonArguments.insert(jsonArguments.end(), arguments.begin(), arguments.end());
  const ProgramResult json = runAt(clock, jsonArguments);
  figures.jsonMinutes = testing::parseJson(json.out)["workload"]["offline"]["minutes"];
  std::vector<std::string> htmlArguments{"--format", "html"};
  htmlArguments.insert(htmlArguments.end(), arguments.begin(), arguments.end());
  const ProgramResult html = runAt(clock, htmlArguments);
  const std::size_t rowAt = html.out.find("k-off\"></span>Offline</th>");
  const std::string pageRow =
      rowAt != std::string::npos ? html.out.substr(rowAt, html.out.find("</tr>", rowAt) - rowAt) : "";
  const std::size_t digits = figures.text.find_first_not_of(' ');
  const std::string shown = "data-minutes=\"" + std::to_string(figures.jsonMinutes) + "\">" +
                            (digits != std::string::npos ? figures.text.substr(digits) : "?") +
                            "</td>";
  figures.pageShowsText = holds(pageRow, shown);
  return figures;
}

TEST(DayEnd, AnOfflineStretchOpenAtTheEndRunsForwardToIt) {
  struct Case {
    const char* name;
    const char* clock;
    std::string log;
    std::vector<std::string> day;
    const char* text;
    int minutes;
  };
  const std::string offlineAt0020 = separatorOf("20 Dec 2026") + "00:20:00  Mailer going offline\n";
  const Case cases[] = {
      {"with a date, in the first hour", nullptr, offlineAt0020, {"20.12.26"}, " 24h 00'", 1440},
      {"with a date, in a later hour", nullptr,
       separatorOf("20 Dec 2026") + "01:20:00  Mailer going offline\n", {"20.12.26"}, " 24h 00'",
       1440},
      {"at the next day's separator", nullptr,
       offlineAt0020 + separatorOf("21 Dec 2026") + "01:00:00  Waiting for calls\n",
       {"20.12.26"}, " 24h 00'", 1440},
      {"without a date, in the window's first hour", kHalfPastTwoOf21Dec,
       separatorOf("20 Dec 2026") + "14:20:00  Mailer going offline\n", {}, " 24h 00'", 1440},
      {"a stretch from 22:00 to the end", nullptr,
       separatorOf("20 Dec 2026") + "21:30:00  Waiting for calls\n22:00:00  Mailer going offline\n",
       {"20.12.26"}, " 23h 30'", 1410},
  };
  testing::ScratchDirectory dir;
  for (const Case& c : cases) {
    const std::string log = dir.write("day.log", c.log);
    const OfflineFigures figures = offlineOf(c.clock, log, c.day);
    EXPECT_EQ(figures.text, c.text) << c.name;
    EXPECT_EQ(figures.jsonMinutes, c.minutes) << c.name;
    EXPECT_TRUE(figures.pageShowsText) << c.name;
  }
}

}  // namespace
}  // namespace quillmet
