// Each day of a period is what a run of that day alone finds: its hour
// table, traffic records, link records and daily row. The period's tables
// are the sums of its days'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "day/period.h"
#include "lang/language_file.h"
#include "report/day_figures.h"
#include "scan/link_tracking.h"
#include "scan/scan.h"
#include "support/fake_console.h"
#include "support/gzip_bytes.h"
#include "support/program_run.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

using testing::columnsText;

using testing::stationCategories;

using testing::dateWindow;
using testing::daySeparator;
using testing::hourSummary;
using testing::logOf;

// What one scan of a whole period leaves behind: the days with their own tables inside `period`,
// and beside them the traffic and link lists gathered over all the days. scanPeriod fills it and
// hands it back by value, so each reading starts from empty lists.
struct PeriodScan {
  Period period;
  TrafficRecordList traffic;
  LinkRecordList links;
  ScanResult result = ScanResult::done;
};

// How the period's log is read.
struct Reading {
  // Goes into the context of each expectation, so a mismatch tells which way of reading caused it.
  const char* name;
  bool fromFile;  // else from memory
  bool compressed;
  // With 0 no threads are asked for; both readings from memory use that.
  int workers;  // threads that read ahead
};

// Plain and gzip, each from memory and from a file. The plain reading from memory has to stay
// first: the tests that check exact figures take kReadings[0] as the simplest way through the
// scan.
const Reading kReadings[] = {
    {"in memory", false, false, 0},
    {"a file read ahead", true, false, 3},
    {"compressed in memory", false, true, 0},
    {"a compressed file read ahead", true, true, 3},
};

// Runs scanLog once over the log with every day of the period collecting its own figures. The
// period must hold at least one day, since the window of the last one goes into the context.
PeriodScan scanPeriod(const std::string& log, const Period& days, const CategoryTable& categories,
                      const Reading& reading) {
  testing::FakeConsole console;
  PeriodScan scan;
  // A copy, as the scan writes its results into the days. The caller's period stays empty and
  // serves again for the next reading.
  scan.period = days;
  // Set before the scan sees the list, because it gathers the records of several days.
  scan.traffic.oneDay = false;
  // Declared before the reader, so it is destroyed after it: lines read from a plain buffer are
  // views into these bytes.
  const std::string bytes = reading.compressed ? testing::gzipped(log) : log;
  testing::ScratchDirectory dir;
  LogReader reader(console);
  if (reading.fromFile) {
    // An EXPECT, because the ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    EXPECT_TRUE(reader.open(dir.write("period.log", bytes).c_str()));
  } else {
    reader.openBuffer(bytes);
  }
  // The context wants an hour table, but in a period the hours that count are those of each day,
  // so nobody looks at this one.
  HourTable unused;
  CurrentSession session;
  ScanContext context{reader, categories, scan.period.days.back().window,
                      unused, scan.traffic, session};
  // Points at the copy inside the result, which is how the days' tables come back to the caller.
  context.in.period = &scan.period;
  context.in.prefetch.workers = reading.workers;
  // Small chunks, so that the generated logs are split into many of them and sessions and
  // separators get the chance to fall across their borders.
  context.in.prefetch.chunkSize = 4096;
  // Writes into the result's link list and has to live until scanLog is done, as the context holds
  // only its address.
  LinkTracking tracking(scan.links);
  context.in.links = &tracking;
  scan.result = scanLog(context);
  // The threads stop before the matcher they read goes.
  reader.close();
  return scan;
}

std::string addressText(const FtnAddress& address) {
  char text[kFtnAddressTextSize];
  formatFtnAddress(address, text);
  return text;
}

// The bars keep the fields apart: without them, name "ab" with version "c" would read the same as
// name "a" with version "bc". The first operand is made a std::string so that + joins text.
std::string mailerText(const MailerStrings& mailer) {
  return std::string(mailer.name) + "|" + mailer.version + "|" + mailer.info;
}

// Every figure of every record, in the list's order, and the totals.
std::string recordsText(const TrafficRecordList& list) {
  // Lists are compared as one text, so a record that is missing, extra or out of place shows up as
  // well as a wrong figure, and the failure message prints both lists whole.
  std::string text;
  for (const TrafficRecord& r : list.records) {
    text += addressText(r.address) + " " + std::to_string(r.bytesSent) + " " +
            std::to_string(r.bytesReceived) + " " + std::to_string(r.sessions) + " " +
            std::to_string(r.transferSeconds) + " " + std::to_string(r.onlineSeconds) + " " +
            std::to_string(r.maxSpeed) + " " + std::to_string(r.efficiency) + " " +
            mailerText(r.mailer) + "\n";
  }
  return text + "total " + std::to_string(list.totalBytes) + " efficiency " +
         std::to_string(list.averageEfficiency);
}

// Zeros at the end are dropped, because two records may have grown their lists to different
// lengths with the same counts: {2, 0, 1, 0} and {2, 0, 1} both give ",2,0,1". Zeros in between
// stay, as the position tells which ending is counted. An empty list or one of zeros gives no
// text.
std::string endingsText(const std::vector<std::int32_t>& endings) {
  std::string text;
  std::size_t used = endings.size();
  while (used > 0 && endings[used - 1] == 0) --used;
  for (std::size_t i = 0; i < used; ++i) text += "," + std::to_string(endings[i]);
  return text;
}

// One line per link, used both for the scanned lists and for the sums built by hand, so the two
// can be compared as text.
std::string linkText(const LinkRecord& r) {
  return addressText(r.address) + " " + std::to_string(r.calls) + " " +
         std::to_string(r.answeredCalls) + " " + std::to_string(r.incomingSessions) + " " +
         std::to_string(r.outgoingSessions) + " " + std::to_string(r.abandonedSessions) +
         endingsText(r.endings) + "\n";
}

// Keeps the order in which forEach visits the records. The comparison with the period's sums
// relies on that being the order of AddressKey.
std::string linksText(const LinkRecordList& list) {
  std::string text;
  list.forEach([&text](const LinkRecord& record) { text += linkText(record); });
  return text;
}

std::string activityText(const DayActivity& a) {
  return std::to_string(a.outgoingCalls) + " " + std::to_string(a.incomingSessions) + " " +
         std::to_string(a.outgoingSessions) + " " + std::to_string(a.bytesReceived) + " " +
         std::to_string(a.bytesSent) + " " + std::to_string(a.onlineSeconds);
}

using AddressKey = std::tuple<int, int, int, int>;
// A tuple compares zone first, then net, node and point, all as numbers, so node 7 comes before
// node 10, which text would put the other way round.
AddressKey keyOf(const FtnAddress& a) { return {a.zone, a.net, a.node, a.point}; }

// What the period's traffic table must show of an address, summed from
// the days' own runs.
struct AddressSums {
  // Sums are kept in 64 bits, wide enough for the totals of several days.
  std::int64_t sent = 0, received = 0, sessions = 0, transfer = 0, online = 0;
  std::int32_t maxSpeed = 0;
  std::string mailer;
  // Each starts at the far end of its range, so the first record of an address sets both.
  std::int16_t lowestEfficiency = INT16_MAX, highestEfficiency = INT16_MIN;
};

// Each day against the run of that day alone, and the period's tables
// against the sums of those runs; returns how many sessions the days
// counted, so that a caller can tell the log was not empty.
int expectDaysAreTheirRunsAlone(const std::string& log, const Period& days,
                                const CategoryTable& categories, const std::string& name) {
  // Set back to zero for each reading, so the value returned is the count of one pass over the
  // days and not of four.
  int sessions = 0;
  for (const Reading& reading : kReadings) {
    const std::string context = name + ", " + reading.name;
    const PeriodScan scan = scanPeriod(log, days, categories, reading);
    EXPECT_EQ(scan.result, ScanResult::done) << context;

    std::map<AddressKey, AddressSums> sums;
    // The map sorts by address, so the order in which addresses first turn up has to be kept
    // separately.
    std::vector<FtnAddress> firstAppearance;
    std::map<AddressKey, LinkRecord> linkSums;
    // The braces set every column to zero before the days are added.
    HourColumns hours{};
    std::int64_t totalBytes = 0;
    sessions = 0;
    for (const PeriodDay& day : scan.period.days) {
      testing::ScanSetup setup;
      setup.categories = &categories;
      setup.trackLinks = true;
      // The reference is the plain text of the log, whatever the reading under test, so all four
      // readings are held against the same figures.
      const testing::ScanOutcome alone = testing::scanText(log, day.window, setup);
      const std::string date = context + ", " + day.window.startDateText;
      EXPECT_EQ(hourSummary(day.hours), hourSummary(alone.hours)) << date;
      EXPECT_EQ(recordsText(day.traffic), recordsText(alone.sessions)) << date;
      EXPECT_EQ(linksText(day.links), linksText(alone.links)) << date;
      EXPECT_EQ(activityText(day.activity), activityText(alone.activity)) << date;
      sessions += alone.activity.incomingSessions + alone.activity.outgoingSessions;

      for (const TrafficRecord& r : alone.sessions.records) {
        // An address seen on an earlier day keeps its entry, and isNew is true only the first
        // time. Days run in order and records in list order, which makes firstAppearance the order
        // expected of the period's table.
        const auto [entry, isNew] = sums.try_emplace(keyOf(r.address));
        if (isNew) firstAppearance.push_back(r.address);
        AddressSums& s = entry->second;
        s.sent += r.bytesSent;
        s.received += r.bytesReceived;
        s.sessions += r.sessions;
        s.transfer += r.transferSeconds;
        s.online += r.onlineSeconds;
        s.maxSpeed = std::max(s.maxSpeed, r.maxSpeed);
        // Overwritten by each day, so the mailer of the last day that has the address remains, and
        // that is the one the period must show.
        s.mailer = mailerText(r.mailer);
        s.lowestEfficiency = std::min(s.lowestEfficiency, r.efficiency);
        s.highestEfficiency = std::max(s.highestEfficiency, r.efficiency);
      }
      totalBytes += alone.sessions.totalBytes;
      alone.links.forEach([&linkSums](const LinkRecord& r) {
        // An address met for the first time gets a record with its counts at zero, so the
        // additions below need no special case.
        LinkRecord& s = linkSums[keyOf(r.address)];
        s.address = r.address;
        s.calls += r.calls;
        s.answeredCalls += r.answeredCalls;
        s.incomingSessions += r.incomingSessions;
        s.outgoingSessions += r.outgoingSessions;
        s.abandonedSessions += r.abandonedSessions;
        // Only ever grows: {1, 2} on one day and {0, 0, 5} on the next give {1, 2, 5}.
        if (s.endings.size() < r.endings.size()) s.endings.resize(r.endings.size());
        for (std::size_t i = 0; i < r.endings.size(); ++i) s.endings[i] += r.endings[i];
      });
      const HourColumns columns = dayColumns(alone.hours);
      for (std::size_t hour = 0; hour < columns.size(); ++hour) {
        hours[hour].outgoingCall += columns[hour].outgoingCall;
        hours[hour].outgoingSession += columns[hour].outgoingSession;
        hours[hour].incomingSession += columns[hour].incomingSession;
        hours[hour].spawn += columns[hour].spawn;
        hours[hour].offline += columns[hour].offline;
      }
    }

    // The period's traffic table: the addresses in order of first
    // appearance, each with the sums of its days.
    EXPECT_EQ(scan.traffic.totalBytes, totalBytes) << context;
    EXPECT_EQ(scan.traffic.count(), firstAppearance.size()) << context;
    // Bounded by both lists, since a differing count above is reported but does not stop the
    // function.
    for (std::size_t i = 0; i < scan.traffic.count() && i < firstAppearance.size(); ++i) {
      const TrafficRecord& r = scan.traffic.records[i];
      const std::string where = context + ", " + addressText(r.address);
      EXPECT_EQ(addressText(r.address), addressText(firstAppearance[i])) << where;
      const AddressSums& s = sums[keyOf(r.address)];
      EXPECT_EQ(r.bytesSent, s.sent) << where;
      EXPECT_EQ(r.bytesReceived, s.received) << where;
      EXPECT_EQ(r.sessions, s.sessions) << where;
      EXPECT_EQ(r.transferSeconds, s.transfer) << where;
      EXPECT_EQ(r.onlineSeconds, s.online) << where;
      EXPECT_EQ(r.maxSpeed, s.maxSpeed) << where;
      EXPECT_EQ(mailerText(r.mailer), s.mailer) << where;
      // A mean weighted by bytes lies between the days' means.
      EXPECT_GE(r.efficiency, s.lowestEfficiency) << where;
      // For days of 60 and 90 anything from 60 to 90 passes; the exact mean is not worked out
      // here.
      EXPECT_LE(r.efficiency, s.highestEfficiency) << where;
    }
    std::string expectedLinks;
    // The map hands out its records by ascending address, so this also checks the order of the
    // period's links.
    for (const auto& [key, record] : linkSums) expectedLinks += linkText(record);
    EXPECT_EQ(linksText(scan.links), expectedLinks) << context;
    EXPECT_EQ(columnsText(periodColumns(scan.period)), columnsText(hours)) << context;
  }
  return sessions;
}

// The days of 1 to 3 Mar 2000, each named by its date.
Period marchDays() {
  Period period;
  // Four dates for three days: each window runs from one date to the next, and the last date
  // serves only as the end of the third.
  const char* dates[] = {"1 Mar 2000", "2 Mar 2000", "3 Mar 2000", "4 Mar 2000"};
  for (int day = 0; day < 3; ++day) {
    PeriodDay entry;
    entry.window = dateWindow(dates[day], dates[day + 1]);
    period.days.push_back(entry);
  }
  return period;
}

// The separators carry no line end, so they can be passed to logOf as lines like any other.
const std::string kFirst = daySeparator("1 Mar 2000");
const std::string kSecond = daySeparator("2 Mar 2000");
const std::string kThird = daySeparator("3 Mar 2000");
// The first day's separator as the log's first line.
const std::string kFirstLine = kFirst + "\n";

// The lines of a session from its CONNECT at the time given, with the
// separator placed after its handshake.
std::string sessionAcross(const std::string& separator, const char* address, const char* sent) {
  // Connects at 23:58:00 and ends at 00:01:00, on either side of the separator. The received count
  // is fixed at 2000, so a session that sent 1000 bytes adds 3000 to the totals.
  return logOf({"23:58:00  MDM CONNECT 33600/ARQ", "23:58:01  Handshake started",
                std::string("23:58:02  Remote address ") + address,
                "23:58:03  Remote uses tmail 2.1 (unregistered)", separator,
                "00:01:00  Session ended normally",
                std::string("00:01:01  Sent ") + sent + " bytes, received 2000 bytes"});
}

TEST(PeriodDays, EachDayOfSmallLogsIsItsRunAlone) {
  struct Case {
    const char* name;
    std::string log;
  };
  const Case cases[] = {
      {"a session across midnight",
       kFirstLine + "10:00:00  Waiting for calls\n" + sessionAcross(kSecond, "2:5020/7", "1000") +
           logOf({"09:00:00  Calling 2:5020/8 (phone)", "09:00:30  MDM CONNECT 31200/ARQ",
                  "09:00:31  Handshake started", "09:00:32  Remote address 2:5020/8",
                  "09:05:00  Session ended normally", "09:05:01  Sent 10 bytes, received 20 bytes",
                  kThird, "12:00:00  Mailer going offline"})},
      {"a restart of the day inside a session does not end it",
       kFirstLine + logOf({"10:00:00  MDM CONNECT 33600/ARQ", "10:00:01  Handshake started",
                       "10:00:02  Remote address 2:5020/9", kFirst,
                       "10:04:00  Session ended normally",
                       "10:04:01  Sent 500 bytes, received 600 bytes",
                       "11:00:00  Calling 2:5020/9 (phone)", "11:00:20  MDM BUSY", kSecond,
                       "08:00:00  Waiting for calls"})},
      {"a session over two midnights",
       kFirstLine + logOf({"23:00:00  MDM CONNECT 33600/ARQ", "23:00:01  Handshake started",
                       "23:00:02  Remote address 2:5020/1", kSecond, "12:00:00  File transfer started",
                       kThird, "00:30:00  Session ended normally",
                       "00:30:01  Sent 1 bytes, received 2 bytes", "06:00:00  Waiting for calls"})},
      {"the log ends after the session",
       kFirstLine + "22:00:00  Waiting for calls\n" + sessionAcross(kSecond, "2:5020/2", "3000")},
      {"the log ends in the session", kFirstLine + logOf({"23:58:00  MDM CONNECT 33600/ARQ",
                                                      "23:58:01  Handshake started", kSecond,
                                                      "00:01:00  File transfer started"})},
      {"the third day's separator right after the session",
       kFirstLine + sessionAcross(kSecond, "2:5020/3", "4000") + logOf({kThird}) +
           "05:00:00  Mailer going offline\n"},
      {"the last line has no line end",
       kFirstLine + "22:00:00  Waiting for calls\n" + sessionAcross(kSecond, "2:5020/4", "5000") +
           "00:02:00  Mailer going offline"},
      {"an offline stretch right after the session",
       kFirstLine + sessionAcross(kSecond, "2:5020/5", "6000") +
           logOf({"00:03:00  Mailer going offline", kThird, "01:00:00  Waiting for calls"})},
      {"a call whose CONNECT opens the session across midnight",
       kFirstLine + "23:57:00  Calling 2:5020/6 (phone)\n" + sessionAcross(kSecond, "2:5020/6", "7000") +
           "03:00:00  Calling 2:5020/6 (phone)\n03:00:30  MDM CONNECT 31200/ARQ\n"
           "03:00:31  Handshake started\n03:01:00  Session ended normally\n"},
  };
  // The number of sessions is of no use here: the logs are written by hand, and what they hold is
  // plain to see.
  for (const Case& c : cases) {
    expectDaysAreTheirRunsAlone(c.log, marchDays(), testing::englishCategories(), c.name);
  }
}

// The day after a session across midnight begins at the first time line
// after its separator, which is still in that session: only the minutes
// before it are offline.
TEST(PeriodDays, TheDayAfterASessionAcrossMidnightBeginsAtItsSeparator) {
  testing::FakeConsole console;
  const std::string log = kFirstLine + sessionAcross(kSecond, "2:5020/7", "1000") +
                          "09:00:00  Waiting for calls\n";
  const PeriodScan scan = scanPeriod(log, marchDays(), testing::englishCategories(), kReadings[0]);
  // The first time line after the separator is 00:01:00, so 60 seconds of hour 0 are offline. The
  // session's own minute after midnight adds nothing to this day.
  EXPECT_EQ(hourSummary(scan.period.days[1].hours), "off0=60");
  // The session's bytes are logged after midnight, yet its record belongs to the day it began on.
  EXPECT_EQ(scan.period.days[0].traffic.count(), 1u);
  EXPECT_EQ(scan.period.days[1].traffic.count(), 0u);
  // 1000 bytes sent and 2000 received.
  EXPECT_EQ(scan.traffic.totalBytes, 3000);
}

// A separator of the day's own date inside a session is the mailer noting
// a restart: the day goes on after it, in the period and alone.
TEST(PeriodDays, ARestartInsideASessionDoesNotEndTheDay) {
  const std::string log =
      kFirstLine + logOf({"10:00:00  MDM CONNECT 33600/ARQ", "10:00:01  Handshake started",
                          "10:00:02  Remote address 2:5020/9", kFirst,
                          "10:04:00  Session ended normally",
                          "10:04:01  Sent 500 bytes, received 600 bytes",
                          "11:00:00  Calling 2:5020/9 (phone)", "11:00:20  MDM BUSY", kSecond,
                          "08:00:00  Waiting for calls"});
  const PeriodScan scan = scanPeriod(log, marchDays(), testing::englishCategories(), kReadings[0]);
  const testing::ScanOutcome alone =
      testing::scanText(log, dateWindow("1 Mar 2000", "2 Mar 2000"));
  for (const HourTable* hours : {&scan.period.days[0].hours, &alone.hours}) {
    // The call from 11:00:00 to BUSY at 11:00:20 takes 20 seconds, the session from 10:00:00 to
    // 10:04:00 takes 240, past the repeated separator, and hours 0 to 9 are offline in full
    // because the first time line is at 10:00:00.
    EXPECT_EQ(hourSummary(*hours), "call11=20 in10=240 off0-9=3600");
  }
  // 500 sent and 600 received, both logged after the repeated separator.
  EXPECT_EQ(scan.period.days[0].traffic.totalBytes, 1100);
  EXPECT_EQ(alone.sessions.totalBytes, 1100);
  // The second day's first time line is at 08:00:00, which leaves hours 0 to 7 offline.
  EXPECT_EQ(hourSummary(scan.period.days[1].hours), "off0-7=3600");
}

// Over generated logs, whose days now and then end inside a session or
// offline, and hold a restart inside a session.
TEST(PeriodDays, EachDayOfGeneratedLogsIsItsRunAlone) {
  // A zone without daylight saving, set before any window is computed, so that the result does not
  // depend on the machine's own zone. tzset makes the time functions of this process take it up.
  setenv("TZ", "UTC0", 1);
  tzset();
  // The size and the seed must stay at places 1 and 3 of each row, as the name of the case is
  // built from them.
  const std::vector<std::string> logs[] = {
      {"--size", "1M", "--seed", "5", "--days", "9"},
      {"--size", "3M", "--seed", "9", "--days", "9", "--station", "hub"},
      {"--size", "600K", "--seed", "21", "--days", "9"},
      {"--size", "2M", "--seed", "33", "--days", "9"},
  };
  std::int64_t end = 0;
  bool explicitDate = false;
  // Fills both `end` and `explicitDate`; the test stops here if the date is refused, before a
  // window is made from them.
  ASSERT_TRUE(windowEndFromArgument("9.3.26", 0, end, explicitDate));
  // One period serves all the logs, because each is generated from the same start date.
  const Period days = makePeriod(computeDayWindow(end, explicitDate), 8);
  for (const std::vector<std::string>& generator : logs) {
    testing::ScratchDirectory dir;
    // A copy, since the rows are constant and the options shared by all logs are added behind
    // their own.
    std::vector<std::string> arguments = generator;
    arguments.insert(arguments.end(), {"--start", "01.03.2026", "-o", dir.file("days.log")});
    // Without a log there is nothing to compare, so a failed generator ends the test.
    ASSERT_EQ(testing::runCommand(testing::loggenBinary(), arguments).exitCode, 0);
    const std::string log = testing::readFile(dir.file("days.log"));
    const std::string name = generator[1] + " seed " + generator[3];
    // More than 8 sessions are asked for, so that agreement between the runs cannot come from days
    // with next to nothing in them.
    EXPECT_GT(expectDaysAreTheirRunsAlone(log, days, stationCategories(), name), 8) << name;
  }
}

}  // namespace
}  // namespace quillmet
