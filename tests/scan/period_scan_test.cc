// The scan of a period of days: each day found and dispatched as a run of
// that day alone, one after the other in one pass over the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdlib>
#include <map>
#include <tuple>

#include "day/period.h"
#include "lang/language_file.h"
#include "report/reports.h"
#include "scan/scan.h"
#include "support/fake_console.h"
#include "support/program_run.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

using testing::columnsText;

using testing::stationCategories;

using testing::dateWindow;
using testing::daySeparator;
using testing::hourSummary;
using testing::lastDayWindow;
using testing::logOf;

// Owns the period and the records by value, so what a scan filled in stays readable after its
// reader, session and context are gone.
struct PeriodOutcome {
  Period period;
  TrafficRecordList records;
  ScanResult result = ScanResult::done;
  bool anySeparator = false;
};

// The days' windows from their date texts, the oldest first; without a
// date each window starts at the hour given.
Period periodOf(const std::vector<const char*>& dates, bool explicitDate, int startHour = 0) {
  Period period;
  // Each date ends one window and starts the next, so four dates give three days. Writing the test
  // as day + 1 < size() also keeps an empty list from wrapping the unsigned count around; it gives
  // an empty period.
  for (std::size_t day = 0; day + 1 < dates.size(); ++day) {
    PeriodDay entry;
    // The start hour counts only for windows without an explicit date; with one it is ignored.
    entry.window = explicitDate ? dateWindow(dates[day], dates[day + 1])
                                : lastDayWindow(startHour, dates[day], dates[day + 1]);
    period.days.push_back(entry);
  }
  return period;
}

// Scans a text in memory with the English categories. The log is only a view, so its text must
// live until the call returns; a temporary from logOf in the argument list does. The period needs
// at least one day, since back() is called on its days below.
PeriodOutcome scanPeriodText(std::string_view log, Period period) {
  testing::FakeConsole console;
  PeriodOutcome outcome;
  outcome.period = std::move(period);
  outcome.records.oneDay = false;
  LogReader reader(console);
  reader.openBuffer(log);
  // The context asks for an hour table, but the tests of a period read the hours kept in each day
  // instead.
  HourTable unused;
  CurrentSession session;
  ScanContext context{reader,  testing::englishCategories(), outcome.period.days.back().window,
                      unused,  outcome.records,              session};
  // Points at the outcome's own period, moved in above, so the scan fills the days that are
  // returned. The context is not used again once the outcome leaves the function.
  context.in.period = &outcome.period;
  outcome.result = scanLog(context);
  outcome.anySeparator = context.found.startSeparatorFound;
  reader.close();
  return outcome;
}

// "found" or "no log" and the hour summary of each day.
std::vector<std::string> daySummaries(const PeriodOutcome& outcome) {
  std::vector<std::string> days;
  for (const PeriodDay& day : outcome.period.days) {
    // An absent day and a day offline throughout both read off0-23=3600, so the prefix is what
    // tells them apart. The case where the day after the period ends it has both kinds.
    days.push_back(std::string(day.found ? "" : "no log: ") + hourSummary(day.hours));
  }
  return days;
}

// Runs the same window twice, once through the plain scan of a day and once as a period of length
// one, and expects equal hours, record counts and bytes. Windows by date and one from a start hour
// are both tried.
TEST(PeriodScan, APeriodOfOneDayIsTheDay) {
  const std::string log = testing::readFile(std::string(QUILLMET_TEST_DATA) + "/runs/day.log");
  for (const DayWindow& window :
       {dateWindow("5 Mar 2000", "6 Mar 2000"), dateWindow("6 Mar 2000", "7 Mar 2000"),
        dateWindow("4 Mar 2000", "5 Mar 2000"), lastDayWindow(9, "5 Mar 2000", "6 Mar 2000")}) {
    const testing::ScanOutcome day = testing::scanText(log, window);
    // The period is put together by hand, not with periodOf, so that both scans get the very same
    // window object's values.
    Period period;
    period.days.resize(1);
    period.days[0].window = window;
    const PeriodOutcome one = scanPeriodText(log, period);
    EXPECT_EQ(hourSummary(one.period.days[0].hours), hourSummary(day.hours))
        << window.startDateText;
    EXPECT_EQ(one.records.count(), day.sessions.count()) << window.startDateText;
    EXPECT_EQ(one.records.totalBytes, day.sessions.totalBytes) << window.startDateText;
  }
}

const std::string kFirst = daySeparator("1 Mar 2000");
const std::string kSecond = daySeparator("2 Mar 2000");
const std::string kThird = daySeparator("3 Mar 2000");
// The day after the three that expectDays scans. Its date is the end of the last window, so lines
// below this separator belong to no day of the period.
const std::string kFourth = daySeparator("4 Mar 2000");

struct PeriodCase {
  const char* name;
  std::string log;
  // One text for each window, the oldest first. The whole vectors are compared, so a wrong number
  // of days fails as well as a wrong summary.
  std::vector<std::string> days;  // daySummaries
};

// Every case is scanned over the same three windows, 1 to 3 March, and so lists three summaries.
// The checks are EXPECT, not ASSERT, so a failing case still lets the next ones run and is named
// in the message.
void expectDays(const std::vector<PeriodCase>& cases, bool explicitDate, int startHour = 0) {
  for (const PeriodCase& c : cases) {
    const PeriodOutcome outcome = scanPeriodText(
        c.log, periodOf({"1 Mar 2000", "2 Mar 2000", "3 Mar 2000", "4 Mar 2000"}, explicitDate,
                        startHour));
    EXPECT_EQ(outcome.result, ScanResult::done) << c.name;
    EXPECT_EQ(daySummaries(outcome), c.days) << c.name;
  }
}

// The time before a day's first timed line counts as offline: a first line at 10:00:00 gives
// off0-9=3600. An activity then runs to the next timed line, so going offline at 10:00:00 and
// waiting at 10:30:00 adds off10=1800, and a call from 11:00:00 to 11:01:00 gives call11=60.
TEST(PeriodScan, FindsEachDayOfADateByItsSeparator) {
  // A separator alone does not make a day found: with only the untimed "Mailer starting" under it,
  // the first day still reads as no log. An offline stretch from 23:00:00 that meets the next
  // separator fills hour 23, which with the hours before the first line makes off0-23=3600.
  expectDays(
      {
          {"each day from its separator to the next",
           logOf({kFirst, "10:00:00  Mailer going offline", "10:30:00  Waiting for calls",
                  kSecond, "11:00:00  Calling 2:5020/1 (phone)", "11:01:00  Waiting for calls",
                  kThird, "12:00:00  Running external program fastlst.exe", "12:10:00  Waiting for calls"}),
           {"off0-9=3600 off10=1800", "call11=60 off0-10=3600", "spawn12=600 off0-11=3600"}},
          {"a missing day between two others",
           logOf({kFirst, "10:00:00  Waiting for calls", kThird, "12:00:00  Waiting for calls"}),
           {"off0-9=3600", "no log: off0-23=3600", "off0-11=3600"}},
          {"a separator with no line before the next day's",
           logOf({kFirst, "Mailer starting", kSecond, "11:00:00  Waiting for calls"}),
           {"no log: off0-23=3600", "off0-10=3600", "no log: off0-23=3600"}},
          {"the log ends in the first day",
           logOf({kFirst, "10:00:00  Waiting for calls"}),
           {"off0-9=3600", "no log: off0-23=3600", "no log: off0-23=3600"}},
          {"the log begins in the middle of the period, after an older day",
           logOf({daySeparator("29 Feb 2000"), "08:00:00  Waiting for calls", kThird,
                  "12:00:00  Waiting for calls"}),
           {"no log: off0-23=3600", "no log: off0-23=3600", "off0-11=3600"}},
          {"the day after the period ends it",
           logOf({kThird, "12:00:00  Mailer going offline", kFourth,
                  "01:00:00  Waiting for calls"}),
           {"no log: off0-23=3600", "no log: off0-23=3600", "off0-23=3600"}},
          {"an offline stretch open at the separator closes at midnight",
           logOf({kFirst, "23:00:00  Mailer going offline", kSecond,
                  "06:00:00  Waiting for calls"}),
           {"off0-23=3600", "off0-5=3600", "no log: off0-23=3600"}},
      },
      true);
}

// A session that runs past midnight is the day's it began in, with its
// traffic line; the next day begins after it.
TEST(PeriodScan, ASessionAcrossMidnightStaysInItsDay) {
  // Three dates make two windows. The second separator stands inside the session, so the scan
  // meets it before the lines that end the session and give its traffic.
  const PeriodOutcome outcome = scanPeriodText(
      logOf({kFirst, "23:59:00  MDM CONNECT 33600/ARQ", "23:59:01  Handshake started",
             "23:59:02  Remote address 2:5020/7", kSecond, "00:01:00  Session ended normally",
             "00:01:01  Sent 1000 bytes, received 2000 bytes", "00:05:00  Waiting for calls"}),
      periodOf({"1 Mar 2000", "2 Mar 2000", "3 Mar 2000"}, true));
  // The session lasts from 23:59:00 to 00:01:00, and both halves go to the first day: in23=60 and
  // in0=60, with 3540 seconds offline before it in hour 23. The second day has 60 seconds offline
  // in hour 0, not the 300 up to its line at 00:05:00.
  EXPECT_EQ(daySummaries(outcome),
            (std::vector<std::string>{"in0=60 in23=60 off0-22=3600 off23=3540", "off0=60"}));
  EXPECT_EQ(outcome.period.days[0].activity.incomingSessions, 1);
  // The traffic line is stamped 00:01:01 under the second separator, yet its bytes are the first
  // day's, as the session is.
  EXPECT_EQ(outcome.period.days[0].activity.bytesReceived, 2000);
  EXPECT_EQ(outcome.period.days[1].activity.incomingSessions, 0);
  // ASSERT stops the test here when the list is empty, since the next line reads its first record.
  ASSERT_EQ(outcome.records.count(), 1u);
  EXPECT_EQ(outcome.records.records[0].bytesSent, 1000);
}

// Without a date the days are 24-hour windows from the start hour: a day
// runs into the next date's section up to that hour.
TEST(PeriodScan, FindsEachWindowWithoutADateByItsStartHour) {
  // With a start hour of 14, the first window runs from 14:00 on 1 March to 14:00 on 2 March. In
  // the first case its first line at 15:00:00 leaves hour 14 offline, and going offline at
  // 09:00:00 the next morning fills hours 9 to 13 up to the window's end: off9-14=3600. The line
  // at 14:30:00 is then the second window's, with off14=1800.
  expectDays(
      {
          {"each window up to the next one's start hour",
           logOf({kFirst, "15:00:00  Waiting for calls", kSecond, "09:00:00  Mailer going offline",
                  "14:30:00  Waiting for calls", kThird, "10:00:00  Waiting for calls",
                  "16:00:00  Waiting for calls"}),
           {"off9-14=3600", "off14=1800", "off14-15=3600"}},
          {"the clock passes midnight without a separator",
           logOf({kFirst, "15:00:00  Waiting for calls", "02:00:00  Waiting for calls", kSecond,
                  "15:00:00  Waiting for calls"}),
           {"off14=3600", "off14=3600", "no log: off0-23=3600"}},
          {"a window whose own date holds no line after its start hour",
           logOf({kFirst, "09:00:00  Waiting for calls", kSecond, "03:00:00  Waiting for calls",
                  "15:00:00  Waiting for calls"}),
           {"off0-2=3600 off14-23=3600", "off14=3600", "no log: off0-23=3600"}},
      },
      false, 14);
}

// The scan of the log in memory, or, with threads to read it ahead, of the
// file.
PeriodOutcome scanPeriodWith(const std::string& log, const std::string& path, Period period,
                             const PrefetchOptions& prefetch) {
  // With workers the log is read from path and the text is not used; without them it is the other
  // way round, and the path may be empty.
  testing::FakeConsole console;
  PeriodOutcome outcome;
  outcome.period = std::move(period);
  outcome.records.oneDay = false;
  LogReader reader(console);
  if (prefetch.workers > 0) {
    // A fatal ASSERT needs a function that returns void, so a failed open is only recorded here.
    EXPECT_TRUE(reader.open(path.c_str()));
  } else {
    reader.openBuffer(log);
  }
  HourTable unused;
  CurrentSession session;
  ScanContext context{reader, stationCategories(), outcome.period.days.back().window,
                      unused, outcome.records,     session};
  context.in.period = &outcome.period;
  // The options must be in the context before scanLog starts.
  context.in.prefetch = prefetch;
  outcome.result = scanLog(context);
  // The threads stop before the matcher they read goes.
  reader.close();
  return outcome;
}

using AddressKey = std::tuple<int, int, int, int>;
// A tuple brings its own ordering, by zone, then net, node and point, which is what std::map needs
// of a key.
AddressKey keyOf(const FtnAddress& address) {
  return {address.zone, address.net, address.node, address.point};
}

// What the traffic table shows of an address.
struct AddressSums {
  std::int64_t sent = 0;
  std::int64_t received = 0;
  std::int64_t sessions = 0;
  std::int64_t online = 0;
  std::int64_t transfer = 0;
  std::int32_t maxSpeed = 0;
  std::string mailer;
  // The defaulted comparison covers each member, so a field added later is compared without
  // further work. The test of a week relies on it when it compares whole maps.
  bool operator==(const AddressSums&) const = default;
};

// Adds one record to the sums of its address. Counters add up and the speed keeps the highest
// value, so the order of the records does not matter to them.
void addRecord(AddressSums& sums, const TrafficRecord& record) {
  sums.sent += record.bytesSent;
  sums.received += record.bytesReceived;
  sums.sessions += record.sessions;
  sums.online += record.onlineSeconds;
  sums.transfer += record.transferSeconds;
  sums.maxSpeed = std::max(sums.maxSpeed, record.maxSpeed);
  // The mailer is overwritten, so the last record added wins. Records of several days must
  // therefore be added from the oldest day to the newest to give the text expected of the week.
  sums.mailer = std::string(record.mailer.name) + "|" + record.mailer.version + "|" +
                record.mailer.info;
}

// On generated logs, whose sessions never cross midnight: a week's traffic
// per address is the sum of its days', each day's figures are those of the
// day's own run, and the hours are the sums of the days' hours.
TEST(PeriodScan, AWeekIsTheSumOfItsDays) {
  setenv("TZ", "UTC0", 1);
  // Makes the C library take up the new TZ before the windows are worked out. In UTC no day is
  // longer or shorter than 24 hours.
  tzset();
  struct Generated {
    std::vector<std::string> arguments;
  };
  // Nine days from 1 March reach to 9 March, while the week scanned is 2 to 8 March. Each log so
  // has a day before the period and one after it that must not be counted.
  const Generated logs[] = {
      {{"--size", "2M", "--seed", "5", "--days", "9", "--start", "01.03.2026"}},
      {{"--size", "6M", "--seed", "9", "--days", "9", "--start", "01.03.2026", "--station",
        "hub"}},
  };
  for (const Generated& generated : logs) {
    // The directory must last through both scans, since the threaded one reads the file from it.
    testing::ScratchDirectory dir;
    std::vector<std::string> arguments = generated.arguments;
    arguments.insert(arguments.end(), {"-o", dir.file("week.log")});
    ASSERT_EQ(testing::runCommand(testing::loggenBinary(), arguments).exitCode, 0);
    const std::string log = testing::readFile(dir.file("week.log"));

    std::int64_t end = 0;
    bool explicitDate = false;
    ASSERT_TRUE(windowEndFromArgument("8.3.26", 0, end, explicitDate));
    const Period days = makePeriod(computeDayWindow(end, explicitDate), 7);
    PrefetchOptions alone;
    // Zero workers makes scanPeriodWith take the text in memory, and three make it open the file.
    // The expectations are the same for both.
    alone.workers = 0;
    PrefetchOptions threads;
    threads.workers = 3;
    threads.chunkSize = 4096;
    for (const PrefetchOptions& prefetch : {alone, threads}) {
      // The period is passed by value, so each scan fills a fresh copy and days stays unfilled for
      // the next one.
      const PeriodOutcome week = scanPeriodWith(log, dir.file("week.log"), days, prefetch);
      ASSERT_EQ(week.result, ScanResult::done);

      std::map<AddressKey, AddressSums> expected;
      // The braces set the columns to zero, which the additions below need as their start.
      HourColumns hourSums{};
      for (const PeriodDay& day : week.period.days) {
        testing::ScanSetup setup;
        // The day's own run must use the same categories as scanPeriodWith, or the two could sort
        // the same line differently.
        setup.categories = &stationCategories();
        const testing::ScanOutcome one = testing::scanText(log, day.window, setup);
        const std::string date = day.window.startDateText;
        EXPECT_TRUE(day.found) << date;
        EXPECT_EQ(hourSummary(day.hours), hourSummary(one.hours)) << date;
        // The day's row: its traffic table's totals.
        std::int64_t received = 0;
        std::int64_t sent = 0;
        std::int64_t online = 0;
        for (const TrafficRecord& record : one.sessions.records) {
          // A first look-up of an address makes an entry of zeros, to which its records of this
          // day and the later ones are added.
          addRecord(expected[keyOf(record.address)], record);
          received += record.bytesReceived;
          sent += record.bytesSent;
          online += record.onlineSeconds;
        }
        EXPECT_EQ(day.activity.bytesReceived, received) << date;
        EXPECT_EQ(day.activity.bytesSent, sent) << date;
        EXPECT_EQ(day.activity.onlineSeconds, online) << date;
        // Equal figures would also hold for two empty days, so each day must have some calls and
        // sessions to make the comparison worth something.
        EXPECT_GT(day.activity.outgoingCalls, 0) << date;
        EXPECT_GT(day.activity.incomingSessions + day.activity.outgoingSessions, 0) << date;
        const HourColumns columns = dayColumns(one.hours);
        for (std::size_t hour = 0; hour < 24; ++hour) {
          hourSums[hour].outgoingCall += columns[hour].outgoingCall;
          hourSums[hour].outgoingSession += columns[hour].outgoingSession;
          hourSums[hour].incomingSession += columns[hour].incomingSession;
          hourSums[hour].spawn += columns[hour].spawn;
          hourSums[hour].offline += columns[hour].offline;
        }
      }
      std::map<AddressKey, AddressSums> found;
      for (const TrafficRecord& record : week.records.records) {
        addRecord(found[keyOf(record.address)], record);
      }
      // Two records of one address would fall on the same key and leave the map smaller than the
      // list.
      EXPECT_EQ(found.size(), week.records.count()) << "one record per address";
      EXPECT_TRUE(found == expected);
      // A floor on the number of addresses keeps the equality above from passing on an almost
      // empty table.
      EXPECT_GT(found.size(), 10u);
      EXPECT_EQ(columnsText(periodColumns(week.period)), columnsText(hourSums));
    }
  }
}

// A week across the end of summer time in Berlin: its day of 25 hours is
// one day of the seven, each found by its own date.
TEST(PeriodScan, AWeekAcrossADaylightSavingChange) {
  const char* old = std::getenv("TZ");
  // The text is copied before setenv, which may invalidate what getenv returned. Afterwards old is
  // only tested for null, to tell an unset TZ from an empty one.
  const std::string saved = old != nullptr ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  testing::ScratchDirectory dir;
  // Twelve days from 20 October reach to 31 October, so the log has days on both sides of the week
  // from 22 to 28 October.
  ASSERT_EQ(testing::runCommand(testing::loggenBinary(),
                                {"--size", "1M", "--seed", "4", "--days", "12", "--start",
                                 "20.10.2026", "-o", dir.file("october.log")})
                .exitCode,
            0);
  const std::string log = testing::readFile(dir.file("october.log"));
  std::int64_t end = 0;
  bool explicitDate = false;
  ASSERT_TRUE(windowEndFromArgument("28.10.26", 0, end, explicitDate));
  PrefetchOptions alone;
  alone.workers = 0;
  const PeriodOutcome week =
      scanPeriodWith(log, "", makePeriod(computeDayWindow(end, explicitDate), 7), alone);
  ASSERT_EQ(week.result, ScanResult::done);
  // Eight dates for seven days: the last is only the end of the window of 28 October.
  const char* dates[] = {"22 Oct 2026", "23 Oct 2026", "24 Oct 2026", "25 Oct 2026",
                         "26 Oct 2026", "27 Oct 2026", "28 Oct 2026", "29 Oct 2026"};
  std::int64_t bytes = 0;
  for (std::size_t day = 0; day < 7; ++day) {
    const PeriodDay& scanned = week.period.days[day];
    EXPECT_EQ(std::string(scanned.window.startDateText), dates[day]);
    EXPECT_TRUE(scanned.found) << dates[day];
    testing::ScanSetup setup;
    setup.categories = &stationCategories();
    // The window is built from the date texts instead of taken from the period, so a day that
    // makePeriod placed wrongly would show as a difference.
    const testing::ScanOutcome one =
        testing::scanText(log, dateWindow(dates[day], dates[day + 1]), setup);
    EXPECT_EQ(hourSummary(scanned.hours), hourSummary(one.hours)) << dates[day];
    EXPECT_EQ(scanned.activity.bytesSent + scanned.activity.bytesReceived,
              one.sessions.totalBytes)
        << dates[day];
    // Adds up the bytes of the separate runs, which must equal the total of the week's one record
    // list.
    bytes += one.sessions.totalBytes;
  }
  EXPECT_EQ(week.records.totalBytes, bytes);
  if (old != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    // A TZ that was not set is removed again, since an empty value would not be the same state.
    unsetenv("TZ");
  }
  // The library has to reread TZ once more, or later tests in this process could go on with Berlin
  // time.
  tzset();
}

}  // namespace
}  // namespace quillmet
