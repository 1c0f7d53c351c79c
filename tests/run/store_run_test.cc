// The store of days through the program: days saved by runs of the log,
// and reports of a period from the store alone, as the log's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/civil_date.h"
#include "support/program_run.h"

namespace quillmet {
namespace {

using testing::ProgramResult;
using testing::ScratchDirectory;

constexpr std::int64_t kDay = 86400;

// Midnight (UTC, the zone of every run here) that begins 1 Mar 2026, the
// generated log's first day.
const std::int64_t kFirstDay = daysFromCivil(2026, 3, 1) * kDay;

ProgramResult runAt(std::int64_t now, const std::vector<std::string>& arguments) {
  std::vector<std::string> withClock{std::to_string(now)};
  withClock.insert(withClock.end(), arguments.begin(), arguments.end());
  return testing::runCommand(AT_CLOCK_BINARY, withClock);
}

// The generated log of `days` days from 1 Mar 2026.
std::string generatedLog(const ScratchDirectory& dir, int days, const char* size) {
  const std::string log = dir.file("generated.log");
  const ProgramResult made =
      testing::runCommand(testing::loggenBinary(), {"--size", size, "--seed", "11", "--days",
                                                    std::to_string(days), "--start", "01.03.2026",
                                                    "-o", log});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  return log;
}

// Each day of the log saved by the run of /y on the morning after it.
void saveDayByDay(const std::string& log, const std::string& store, int days) {
  for (int day = 0; day < days; ++day) {
    const ProgramResult run = runAt(kFirstDay + (day + 1) * kDay + 3600,
                                    {"--store", store, log, testing::englishLanguageFile(), "/y"});
    ASSERT_EQ(run.exitCode, 0) << day << ": " << run.err;
  }
}

std::string sqlite(const std::string& store, const std::string& sql) {
  return testing::runCommand(SQLITE3_SHELL, {store, sql}).out;
}

TEST(StoreRun, APeriodFromTheStorePrintsWhatTheLogPrints) {
  ScratchDirectory dir;
  const std::string log = generatedLog(dir, 40, "600K");
  const std::string store = dir.file("history.qms");
  saveDayByDay(log, store, 40);
  // Every day is there; all but the last, where the log ends, complete.
  EXPECT_EQ(sqlite(store, "SELECT COUNT(*), SUM(found), SUM(partial) FROM days"), "40|40|1\n");
  EXPECT_EQ(sqlite(store, "SELECT day FROM days WHERE partial"), "2026-04-09\n");
  // Days with links of their own, so that the link report has something
  // to add up.
  EXPECT_GE(std::stoi(sqlite(store, "SELECT COUNT(DISTINCT day_id) FROM links")), 30);

  const std::int64_t later = kFirstDay + 60 * kDay;
  const struct Case {
    std::vector<std::string> fromStore;
    std::vector<std::string> logOptions;
    std::vector<std::string> logDay;  // after the log and the language file
    const char* missingWarning;        // nullptr: the store holds every day
    // The store holds days before the period, whose last contacts the link
    // report takes: the log's run has the store too.
    bool earlierDays = false;
  } cases[] = {
      {{"--from", "2026-03-01", "--to", "2026-04-09"}, {"--days", "40"}, {"09.04.26"}, nullptr},
      // A day before the log and one after it: no log on either.
      {{"--from", "28.02.26", "--to", "10.04.26"},
       {"--days", "42"},
       {"2026-04-10"},
       "holds no days of 2026-02-28, 2026-04-10\n"},
      // --to alone is that day, as --days 1 shows it.
      {{"--to", "2026-03-17", "/gwtcmd"}, {"--days", "1"}, {"17.03.26", "/gwtcmd"}, nullptr, true},
      // --from alone runs up to yesterday.
      {{"--from", "2026-04-05"}, {"--days", "25"}, {"/y"},
       "holds no days of 2026-04-10, 2026-04-11, 2026-04-12, 2026-04-13, 2026-04-14, 2026-04-15,"
       " 2026-04-16, 2026-04-17, 2026-04-18, 2026-04-19, 2026-04-20, 2026-04-21, 2026-04-22,"
       " 2026-04-23, 2026-04-24, 2026-04-25, 2026-04-26, 2026-04-27, 2026-04-28, 2026-04-29\n",
       true},
  };
  for (const Case& c : cases) {
    for (const char* format : {"text", "json", "csv", "html"}) {
      for (const bool links : {false, true}) {
        std::vector<std::string> fromStore{"--format", format, "--store", store};
        std::vector<std::string> fromLog{"--format", format};
        if (links) {
          fromStore.push_back("--links");
          fromLog.push_back("--links");
        }
        const std::string name = c.fromStore[1] + " " + format + (links ? " --links" : "");
        SCOPED_TRACE(name);
        // The show-list, if any, is the store run's one positional argument.
        fromStore.insert(fromStore.end(), c.fromStore.begin(), c.fromStore.end());
        fromLog.insert(fromLog.end(), c.logOptions.begin(), c.logOptions.end());
        // A copy, as the log's run saves its days into it.
        const std::string copy = dir.write("copy.qms", testing::readFile(store));
        if (c.earlierDays) fromLog.insert(fromLog.end(), {"--store", copy});
        fromLog.insert(fromLog.end(), {log, testing::englishLanguageFile()});
        fromLog.insert(fromLog.end(), c.logDay.begin(), c.logDay.end());
        const ProgramResult stored = runAt(later, fromStore);
        const ProgramResult scanned = runAt(later, fromLog);
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        ASSERT_EQ(scanned.exitCode, 0) << scanned.err;
        EXPECT_GT(stored.out.size(), 1000u);
        EXPECT_EQ(stored.out, scanned.out);
        const std::string warning =
            c.missingWarning == nullptr
                ? std::string()
                : "quillmet: warning: the store " + store + " " + c.missingWarning;
        EXPECT_EQ(stored.err, warning);
      }
    }
  }
}

// With a store, the last contacts go back over every day it holds: an
// expected link without a session in the period shows its last one from
// before it, which the period's log alone does not know.
TEST(StoreRun, ExpectedLinksShowTheirLastSessionFromTheStore) {
  ScratchDirectory dir;
  const std::string log = generatedLog(dir, 25, "400K");
  const std::string store = dir.file("history.qms");
  saveDayByDay(log, store, 25);
  const std::string day = "2026-03-20";
  // An address that held a session before the day and is not named on it.
  const std::string chosen = sqlite(
      store,
      "SELECT zone || ':' || net || '/' || node || CASE point WHEN 0 THEN '' ELSE '.' || point"
      " END, MAX(last_session_time) FROM links JOIN days ON days.id = links.day_id"
      " WHERE day < '" + day + "' AND zone > 0 AND last_session_time > 0 AND"
      " (zone, net, node, point) NOT IN (SELECT zone, net, node, point FROM links"
      " JOIN days ON days.id = links.day_id WHERE day = '" + day + "')"
      " GROUP BY 1 ORDER BY 2 DESC LIMIT 1");
  const std::size_t bar = chosen.find('|');
  ASSERT_NE(bar, std::string::npos) << "no address to expect";
  const std::string address = chosen.substr(0, bar);
  const std::time_t last = static_cast<std::time_t>(std::stoll(chosen.substr(bar + 1)));
  std::tm time{};
  gmtime_r(&last, &time);
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char lastSession[32];
  std::snprintf(lastSession, sizeof lastSession, "%d %s %d %02d:%02d", time.tm_mday,
                kMonths[time.tm_mon], time.tm_year + 1900, time.tm_hour, time.tm_min);
  const std::string expect = dir.write("links.txt", address + "\n");

  const std::int64_t later = kFirstDay + 40 * kDay;
  const struct Case {
    std::vector<std::string> arguments;
    bool fromTheStore;
  } cases[] = {
      {{"--store", store, "--expect", expect, "--to", day}, true},
      // A run over the log that saves its day takes them from the store too.
      {{"--store", store, "--expect", expect, log, testing::englishLanguageFile(), day}, true},
      {{"--expect", expect, log, testing::englishLanguageFile(), day}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[c.arguments.size() - 1] + (c.fromTheStore ? " store" : " log"));
    const ProgramResult run = runAt(later, c.arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::size_t section = run.out.find("Expected links without a session");
    ASSERT_NE(section, std::string::npos) << run.out;
    const std::size_t row = run.out.find(address + " ", section);
    ASSERT_NE(row, std::string::npos) << run.out.substr(section);
    const std::string line = run.out.substr(row, run.out.find('\n', row) - row);
    if (c.fromTheStore) {
      EXPECT_NE(line.find(lastSession), std::string::npos) << line;
    } else {
      EXPECT_NE(line.find("never"), std::string::npos) << line;
      EXPECT_EQ(line.find(lastSession), std::string::npos) << line;
    }
  }
}

// Over a log, --from and --to name the days that --days and a day name.
TEST(StoreRun, APeriodNamedByItsDatesOverALogIsTheSameDays) {
  const std::string log = testing::sourcePath("examples/station.log");
  const std::string lng = testing::englishLanguageFile();
  // The morning of 22 Dec 2026.
  const std::int64_t now = daysFromCivil(2026, 12, 22) * kDay + 3600;
  const struct Case {
    std::vector<std::string> byDates;
    std::vector<std::string> byDays;
  } cases[] = {
      {{"--from", "2026-12-18", "--to", "21.12.26", log, lng},
       {"--days", "4", log, lng, "21.12.26"}},
      {{"--to", "2026-12-20", "--links", log, lng, "/gwtd"},
       {"--days", "1", "--links", log, lng, "20.12.26", "/gwtd"}},
      {{"--format", "json", "--from", "2026-12-19", log, lng},
       {"--format", "json", "--days", "3", log, lng, "/y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byDates[1]);
    const ProgramResult byDates = runAt(now, c.byDates);
    const ProgramResult byDays = runAt(now, c.byDays);
    ASSERT_EQ(byDays.exitCode, 0) << byDays.err;
    EXPECT_EQ(byDates.exitCode, 0);
    EXPECT_EQ(byDates.err, byDays.err);
    EXPECT_GT(byDates.out.size(), 500u);
    EXPECT_EQ(byDates.out, byDays.out);
  }
  // The period takes the day's place; --from alone must not pass yesterday.
  const struct Refusal {
    std::vector<std::string> arguments;
    std::string message;
  } refusals[] = {
      {{"--from", "2026-12-18", log, lng, "21.12.26"},
       "quillmet: option --from cannot go with the day 21.12.26\n"},
      {{"--from", "2026-12-22", log, lng},
       "quillmet: option --from does not take the value 2026-12-22\n"},
      {{"--store", "never-made.qms", "--from", "2025-12-01"},
       "quillmet: option --from does not take the value 2025-12-01\n"},
  };
  for (const Refusal& r : refusals) {
    const ProgramResult run = runAt(now, r.arguments);
    EXPECT_EQ(run.exitCode, 1) << r.message;
    EXPECT_EQ(run.err, r.message);
    EXPECT_NE(run.out.find("usage: quillmet "), std::string::npos) << run.out;
  }
}

// Runs whose periods overlap save each day once, as it is: the file is the
// one that runs of single days leave.
TEST(StoreRun, OverlappingPeriodsLeaveTheStoreThatSingleDaysLeave) {
  ScratchDirectory dir;
  const std::string log = generatedLog(dir, 14, "200K");
  const std::string single = dir.file("single.qms");
  saveDayByDay(log, single, 14);
  const std::string overlapping = dir.file("overlapping.qms");
  for (int day = 6; day < 14; ++day) {
    const ProgramResult run =
        runAt(kFirstDay + (day + 1) * kDay + 3600,
              {"--days", "7", "--store", overlapping, log, testing::englishLanguageFile(), "/y"});
    ASSERT_EQ(run.exitCode, 0) << day << ": " << run.err;
  }
  const std::string dump = sqlite(single, ".dump");
  EXPECT_NE(dump.find("2026-03-14"), std::string::npos);
  EXPECT_EQ(sqlite(overlapping, ".dump"), dump);
}

// A store that cannot be used ends the run with exit status 5 and one line
// that names it; no report is written and the file stays as it was.
TEST(StoreRun, AStoreThatCannotBeUsedEndsTheRunAndIsLeftAsItWas) {
  ScratchDirectory dir;
  const std::string log = testing::sourcePath("examples/station.log");
  const std::string lng = testing::englishLanguageFile();
  const std::string newer = dir.file("newer.qms");
  ASSERT_EQ(testing::runProgram({"--store", newer, log, lng, "20.12.26"}).exitCode, 0);
  testing::runCommand(SQLITE3_SHELL, {newer, "PRAGMA user_version = 9"});
  const std::string notAStore = dir.write("notes.qms", "a list of links, not a store\n");
  const std::string missing = dir.file("missing.qms");
  const struct Case {
    std::vector<std::string> arguments;
    std::string path;
    std::string message;
  } cases[] = {
      {{"--store", newer, log, lng, "21.12.26"},
       newer,
       "cannot open store " + newer + ": a store of version 9, newer than this program's (1)\n"},
      {{"--store", notAStore, "--days", "3", log, lng, "21.12.26"},
       notAStore,
       "cannot open store " + notAStore + ": not a Quillmet store\n"},
      {{"--store", newer, "--from", "2026-12-18", "--to", "2026-12-21"},
       newer,
       "cannot open store " + newer + ": a store of version 9, newer than this program's (1)\n"},
      {{"--store", missing, "--to", "2026-12-21", "/w"},
       missing,
       "cannot open store " + missing + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string before = testing::readFile(c.path);
    const ProgramResult run = testing::runProgram(c.arguments);
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.err, c.message);
    // The banner alone.
    EXPECT_EQ(run.out.find("Station work-load"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Traffic"), std::string::npos) << run.out;
    EXPECT_EQ(testing::readFile(c.path), before);
  }
}

}  // namespace
}  // namespace quillmet
