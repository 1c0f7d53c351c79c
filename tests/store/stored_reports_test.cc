// The reports of a day read back from the store are those of the day
// scanned from the log, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "day/day_data.h"
#include "day/show_options.h"
#include "day/sort_order.h"
#include "driver/stored_days.h"
#include "lang/language_file.h"
#include "day/period.h"
#include "report/day_figures.h"
#include "report/link_report.h"
#include "report/reports.h"
#include "scan/link_tracking.h"
#include "scan/log_reader.h"
#include "scan/scan.h"
#include "store/store.h"
#include "support/captured_report.h"
#include "support/day_fixture.h"
#include "support/fake_console.h"
#include "support/program_run.h"

namespace quillmet {
namespace {

using testing::ScratchDirectory;

// An ASSERT needs a function that returns void, so a date that does not parse is recorded as a
// failure here and the window is still computed.
DayWindow calendarDay(const std::string& isoDate) {
  std::int64_t end = 0;
  bool explicitDate = false;
  EXPECT_TRUE(windowEndFromArgument(isoDate.c_str(), 0, end, explicitDate)) << isoDate;
  return computeDayWindow(end, true);
}

// The day as a run of it alone leaves it, with the link records.
DayData scanDay(const std::string& log, const CategoryTable& categories, const DayWindow& window) {
  DayData day;
  day.window = window;
  testing::FakeConsole console;
  LogReader reader(console);
  EXPECT_TRUE(reader.open(log.c_str())) << log;
  CurrentSession session;
  // The scan fills the hour table and traffic list of the day itself through this context, so
  // these need no copying afterwards, unlike the figures taken from scan below.
  ScanContext scan{reader, categories, day.window, day.hours, day.traffic, session};
  LinkTracking tracking(day.links);
  // Set before scanLog, since the records are gathered during the scan; day.links would otherwise
  // stay empty and the link reports would have nothing to compare.
  scan.in.links = &tracking;
  EXPECT_EQ(scanLog(scan), ScanResult::done);
  reader.close();
  // A negative repeatedHour means there is none. The table is changed only after the scan has
  // filled it.
  if (window.repeatedHour >= 0) day.hours.fitIntoOneHour(window.repeatedHour);
  // A first line of 0 stands for no log line inside the window, so such a day counts as not found.
  day.found = scan.found.windowFirstLine != 0;
  day.activity = scan.cursor.activity;
  // These messages are saved with the day; the loaded period gives them back, and the session end
  // category is rebuilt from them.
  day.sessionEnds = sessionEndMessages(categories);
  return day;
}

// Every report of the day and its link report, in the order given.
std::string reportsOf(DayData day, const CategoryTable& categories, char sortKey) {
  ShowOptions options;
  options.sortKey = sortKey;
  const SortOrder& order = sortOrderFor(sortKey);
  // The day came by value, so sorting it leaves the caller's records in their order and the same
  // day can be printed again under another key.
  sortRecords(day.traffic, order.compare);
  LinkFigures links;
  EXPECT_TRUE(computeLinkFigures(day.links, categories, links));
  testing::CapturedReport report;
  testing::FakeConsole console;
  ReportContext context{report.out, console, options, &links};
  printReports(context, day.hours, day.traffic, day.window.startDateText, day.window.startHour,
               order.name);
  return report.text();
}

// Each log is scanned day by day, saved, loaded through a second Store and printed from both
// sides. The check rests mostly on the printed texts rather than on single fields.
TEST(StoredReports, ADayFromTheStorePrintsAsTheDayFromTheLog) {
  // Fixes the zone before the first window is computed, so that the limits of the days do not
  // depend on the machine.
  testing::LocalZone zone("UTC0");
  ScratchDirectory dir;
  const std::string generated = dir.file("generated.log");
  ASSERT_EQ(testing::runCommand(testing::loggenBinary(),
                                {"--size", "400K", "--seed", "7", "--days", "3", "--start",
                                 "01.03.2026", "-o", generated})
                .exitCode,
            0);
  const struct Case {
    std::string log;
    std::vector<std::string> dates;
  } cases[] = {
      {testing::sourcePath("examples/station.log"),
       {"2026-12-18", "2026-12-19", "2026-12-20", "2026-12-21"}},
      {generated, {"2026-03-01", "2026-03-02", "2026-03-03"}},
  };
  CategoryTable categories;
  ASSERT_EQ(loadLanguageFile(testing::englishLanguageFile().c_str(), categories).status,
            LoadStatus::ok);
  for (const Case& c : cases) {
    const std::string path = dir.file("history.qms");
    std::vector<DayData> scanned;
    std::vector<DayWindow> windows;
    for (const std::string& date : c.dates) {
      // Both lists grow in step, so windows[i], scanned[i] and, after loadDays, period.days[i] are
      // the same day.
      windows.push_back(calendarDay(date));
      scanned.push_back(scanDay(c.log, categories, windows.back()));
    }
    {
      // The block ends the writing Store before the reading one opens, so what is loaded comes
      // from the file.
      Store store;
      ASSERT_TRUE(store.open(path.c_str(), Store::Access::readWrite).ok());
      const StoreResult saved = store.saveDays(scanned);
      ASSERT_TRUE(saved.ok()) << saved.message;
    }
    Store store;
    ASSERT_TRUE(store.open(path.c_str(), Store::Access::readOnly).ok());
    LoadedPeriod period;
    ASSERT_TRUE(store.loadDays(windows, period).ok());
    // The link report words the end reasons as the store keeps them.
    const CategoryTable stored = sessionEndCategories(period.sessionEnds);
    EXPECT_EQ(stored.templates[kCategorySessionEnd], categories.templates[kCategorySessionEnd]);
    EXPECT_EQ(stored.messageIds[kCategorySessionEnd], categories.messageIds[kCategorySessionEnd]);
    std::size_t withTraffic = 0;
    for (std::size_t i = 0; i < scanned.size(); ++i) {
      // Missing and not found differ: a day saved without log lines must still come back, with
      // found false as it was scanned.
      ASSERT_FALSE(period.days[i].missing);
      if (scanned[i].traffic.count() > 0) ++withTraffic;
      EXPECT_EQ(period.days[i].day.found, scanned[i].found) << c.dates[i];
      for (const char sortKey : {'a', 't', 'e'}) {
        EXPECT_EQ(reportsOf(period.days[i].day, stored, sortKey),
                  reportsOf(scanned[i], categories, sortKey))
            << c.log << " " << c.dates[i] << " by " << sortKey;
      }
    }
    // Days with traffic to compare.
    EXPECT_GE(withTraffic, 2u) << c.log;
    // The next log uses the same path and must start with a new file, without the days saved here.
    std::remove(path.c_str());
  }
}

// The daily summary of a period from the store is the one a run of the
// program over the log prints for the same days.
TEST(StoredReports, ThePeriodsDailySummaryFromTheStoreIsTheRunsOwn) {
  testing::LocalZone zone("UTC0");
  ScratchDirectory dir;
  const std::string log = testing::sourcePath("examples/station.log");
  const testing::ProgramResult run =
      testing::runProgram({"--days", "4", log, testing::englishLanguageFile(), "21.12.26", "/d"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Everything from this heading to the end of the output is compared, so the summary has to be
  // the last thing the run prints.
  const std::size_t start = run.out.find("Daily summary for");
  ASSERT_NE(start, std::string::npos) << run.out;

  CategoryTable categories;
  ASSERT_EQ(loadLanguageFile(testing::englishLanguageFile().c_str(), categories).status,
            LoadStatus::ok);
  Period period = makePeriod(calendarDay("2026-12-21"), 4);
  std::vector<DayData> scanned;
  std::vector<DayWindow> windows;
  for (const PeriodDay& day : period.days) {
    windows.push_back(day.window);
    scanned.push_back(scanDay(log, categories, day.window));
  }
  const std::string path = dir.file("history.qms");
  {
    Store store;
    ASSERT_TRUE(store.open(path.c_str(), Store::Access::readWrite).ok());
    ASSERT_TRUE(store.saveDays(scanned).ok());
  }
  Store store;
  ASSERT_TRUE(store.open(path.c_str(), Store::Access::readOnly).ok());
  LoadedPeriod loaded;
  ASSERT_TRUE(store.loadDays(windows, loaded).ok());
  // The window, found, hours and activity from the store replace those of the period, so the
  // summary is computed from loaded figures; the title stays the one from makePeriod.
  for (std::size_t i = 0; i < period.days.size(); ++i) {
    const DayData& day = loaded.days[i].day;
    period.days[i].window = day.window;
    period.days[i].found = day.found;
    period.days[i].hours = day.hours;
    period.days[i].activity = day.activity;
  }
  // A day the log lacks, to be shown so.
  ASSERT_FALSE(period.days[0].found);
  testing::CapturedReport report;
  printDailySummary(report.out, computeDailySummary(period), period.title);
  const std::string summary = report.text();
  const std::size_t printed = summary.find("Daily summary for");
  ASSERT_NE(printed, std::string::npos);
  EXPECT_EQ(summary.substr(printed), run.out.substr(start));
}

// The end is exclusive: at endTime the day is over, while one second earlier it is still partial.
// Being over is not enough: even a day later, a log that stopped inside the day leaves it partial.
TEST(StoredDays, ADayIsPartialUntilItHasEndedAndTheLogShowedTheEnd) {
  testing::LocalZone zone("UTC0");
  const DayWindow day = calendarDay("2026-12-05");
  const struct Case {
    std::int64_t now;
    bool logShowedTheEnd;
    bool partial;
  } cases[] = {
      {day.endTime + 3600, true, false},
      {day.endTime, true, false},
      {day.endTime - 1, true, true},     // today
      {day.startTime + 60, true, true},  // a log ahead of the clock
      {day.endTime + 86400, false, true},  // the log ended inside the day
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isPartialDay(day, c.now, c.logShowedTheEnd), c.partial)
        << c.now - day.endTime << " " << c.logShowedTheEnd;
  }
}

}  // namespace
}  // namespace quillmet
