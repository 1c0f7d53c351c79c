/*
 * Checks the records that a scan keeps per remote address when link tracking is on. The
 * hand-written logs go through scanLinks or scanText, and the resulting list is flattened to text
 * rows, so that a case states its expectation as strings and a failure prints readable figures.
 * One test runs the address parser alone, and one scans a generated file with and without threads
 * reading ahead and wants equal records. The last test covers the times of the latest session and
 * failed call and the count of failures since, which the other rows leave out.
 */
#include "scan/link_tracking.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lang/language_file.h"
#include "scan/call_address.h"
#include "scan/scan.h"
#include "support/program_run.h"
#include "support/day_fixture.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

using testing::daySeparator;
using testing::logOf;
using testing::ScanOutcome;
using testing::ScanSetup;
using testing::scanText;

// The case tables hold pointers to these two windows, so they live at namespace scope. In the
// first test only the log that runs on into 5 Mar takes kDate; the logs that stay within 4 Mar
// take kLastDay.
const DayWindow kLastDay = testing::lastDayWindow(0, "4 Mar 2000", "5 Mar 2000");
const DayWindow kDate = testing::dateWindow("4 Mar 2000", "5 Mar 2000");

// A day of the log, opened by a line at midnight that only opens the window.
std::string day(std::initializer_list<std::string_view> lines) {
  // The caller's lines follow the midnight line, so their times have to go on from 00:00:00. A
  // case that crosses midnight puts another day separator among its own lines.
  return logOf({daySeparator("4 Mar 2000"), "00:00:00  Waiting for calls"}) + logOf(lines);
}

// "zone:net/node.point calls/answered in out abandoned, ends index:count..."
std::vector<std::string> describe(const LinkRecordList& links) {
  // Rows come in the order in which forEach visits the records, and the tests expect that to be by
  // address, not by first appearance: a log that calls 2:5020/9 before 1:2/3 expects the row of
  // 1:2/3 first. The comparisons are exact, so a change of that order breaks them.
  std::vector<std::string> rows;
  links.forEach([&rows](const LinkRecord& r) {
    // Nine numbers of at most 11 characters and 36 characters of fixed text make 135, so the row
    // fits and snprintf never cuts it. A longer format needs this sum done again.
    char text[160];
    std::snprintf(text, sizeof text, "%d:%d/%d.%d calls %d/%d in %d out %d abandoned %d ends",
                  r.address.zone, r.address.net, r.address.node, r.address.point, r.calls,
                  r.answeredCalls, r.incomingSessions, r.outgoingSessions, r.abandonedSessions);
    std::string row = text;
    for (std::size_t i = 0; i < r.endings.size(); ++i) {
      // Zero counts are left out, so a row that stops at "ends" had no counted session end, and
      // "0:1 2:1" means one end by template 0, one by template 2 and none by template 1.
      if (r.endings[i] != 0) row += " " + std::to_string(i) + ":" + std::to_string(r.endings[i]);
    }
    rows.push_back(row);
  });
  return rows;
}

// Cases that pass no table expect the end indices of the test wording; cases with their own
// wording pass a table, which must outlive the call because only its address is handed on.
ScanOutcome scanLinks(const std::string& log, const DayWindow& window,
                      const CategoryTable* categories = nullptr) {
  ScanSetup setup;
  setup.trackLinks = true;
  setup.categories = categories;
  return scanText(log, window, setup);
}

// The links are rows exactly as describe() writes them, in its order; an empty list says that the
// scan must keep no record at all.
struct LinkCase {
  const char* name;
  std::string log;
  const DayWindow* window;
  std::vector<std::string> links;
};

// The session-end templates of the test wording: 0 "Session ended
// normally", 1 "Session aborted: carrier lost", 2 "Session ended: %1".
TEST(LinkTracking, CountsCallsAndSessionsPerAddress) {
  // In these cases a call counts as answered only when the CONNECT is the very next line: a
  // session end, an untimed line or a day separator in between leaves it at 1/0. The session after
  // it then counts as incoming. An end line outside a session adds no ending, as "remote busy"
  // shows. An abandoned CONNECT goes to 0:0/0.0 even where it answers a call, while the answered
  // call stays with the address that was dialled. A session that names no system also goes to
  // 0:0/0.0 and does not inherit the address of the session before it.
  const LinkCase cases[] = {
      {"a call that connects",
       day({"10:14:00  Calling 2:5020/1 (phone)", "10:15:00  MDM CONNECT 28800",
            "10:15:02  Handshake started", "10:15:05  Remote address 2:5020/1",
            "10:25:20  Session ended normally"}),
       &kLastDay,
       {"2:5020/1.0 calls 1/1 in 0 out 1 abandoned 0 ends 0:1"}},
      {"a failed call followed by another call, which connects",
       day({"10:00:00  Calling 2:5020/1 (phone)", "10:00:30  Dialing 2:5020/2",
            "10:01:00  MDM CONNECT 28800", "10:01:02  Handshake started",
            "10:01:05  Remote address 2:5020/2", "10:05:00  Session ended: remote hung up"}),
       &kLastDay,
       // The second call line is no call to the hour table, so the session
       // counts as incoming.
       {"2:5020/1.0 calls 1/0 in 0 out 0 abandoned 0 ends",
        "2:5020/2.0 calls 1/1 in 1 out 0 abandoned 0 ends 2:1"}},
      {"a failed call at the end of the log",
       day({"10:00:00  Calling 2:5020/1 (phone)"}), &kLastDay,
       {"2:5020/1.0 calls 1/0 in 0 out 0 abandoned 0 ends"}},
      {"a failed call at the end of the day",
       day({"23:59:00  Calling 2:5020/1 (phone)", daySeparator("5 Mar 2000"),
            "00:00:10  MDM CONNECT 28800", "00:00:12  Handshake started",
            "00:01:00  Session ended normally"}),
       &kDate,
       {"2:5020/1.0 calls 1/0 in 0 out 0 abandoned 0 ends"}},
      {"a failed call and a CONNECT later: the system calls back",
       day({"10:00:00  Dialing 2:5020/1", "10:00:40  Session ended: remote busy",
            "10:30:00  MDM CONNECT 28800", "10:30:02  Handshake started",
            "10:30:05  Remote address 2:5020/1", "10:35:00  Session ended normally"}),
       &kLastDay,
       {"2:5020/1.0 calls 1/0 in 1 out 0 abandoned 0 ends 0:1"}},
      {"a line without a time between the call and the CONNECT",
       day({"10:00:00  Dialing 2:5020/1", "  + modem reset", "10:00:30  MDM CONNECT 28800",
            "10:00:32  Handshake started", "10:00:35  Remote address 2:5020/1",
            "10:05:00  Session ended normally"}),
       &kLastDay,
       {"2:5020/1.0 calls 1/0 in 1 out 0 abandoned 0 ends 0:1"}},
      {"an abandoned session",
       day({"10:00:00  MDM CONNECT 28800", "10:00:05  Waiting for calls"}), &kLastDay,
       {"0:0/0.0 calls 0/0 in 0 out 0 abandoned 1 ends"}},
      {"an abandoned session right after a call",
       day({"10:00:00  Calling 2:5020/1 (phone)", "10:00:30  MDM CONNECT 28800",
            "10:00:35  Waiting for calls"}),
       &kLastDay,
       {"0:0/0.0 calls 0/0 in 0 out 0 abandoned 1 ends",
        "2:5020/1.0 calls 1/1 in 0 out 0 abandoned 0 ends"}},
      {"several end reasons",
       day({"10:00:00  MDM CONNECT 28800", "10:00:02  Handshake started",
            "10:00:05  Remote address 2:5020/1", "10:05:00  Session ended normally",
            "11:00:00  MDM CONNECT 28800", "11:00:02  Handshake started",
            "11:00:05  Remote address 2:5020/1", "11:05:00  Session aborted: carrier lost",
            "12:00:00  MDM CONNECT 28800", "12:00:02  Handshake started",
            "12:00:05  Remote address 2:5020/1", "12:05:00  Session ended: link timeout",
            "13:00:00  MDM CONNECT 28800", "13:00:02  Handshake started",
            "13:00:05  Remote address 2:5020/1", "13:05:00  Session ended: remote abort"}),
       &kLastDay,
       {"2:5020/1.0 calls 0/0 in 4 out 0 abandoned 0 ends 0:1 1:1 2:2"}},
      {"a session that never names its system, after one that did",
       day({"10:00:00  MDM CONNECT 28800", "10:00:02  Handshake started",
            "10:00:05  Remote address 2:5020/1", "10:05:00  Session ended normally",
            "11:00:00  MDM CONNECT 28800", "11:00:02  Handshake started",
            "11:00:30  Session aborted: carrier lost"}),
       &kLastDay,
       {"0:0/0.0 calls 0/0 in 1 out 0 abandoned 0 ends 1:1",
        "2:5020/1.0 calls 0/0 in 1 out 0 abandoned 0 ends 0:1"}},
      {"a session the log ends in is not counted",
       day({"10:00:00  MDM CONNECT 28800", "10:00:02  Handshake started",
            "10:00:05  Remote address 2:5020/1"}),
       &kLastDay, {}},
      {"a call line inside a session is no call",
       day({"10:00:00  MDM CONNECT 28800", "10:00:02  Handshake started",
            "10:00:05  Remote address 2:5020/1", "10:01:00  Calling 1:1/1 (phone)",
            "10:05:00  Session ended normally"}),
       &kLastDay,
       {"2:5020/1.0 calls 0/0 in 1 out 0 abandoned 0 ends 0:1"}},
      {"a call after a spawn",
       day({"10:00:00  Spawning unpacker", "10:10:00  Dialing 2:5020/3",
            "10:10:30  MDM CONNECT 28800", "10:10:32  Handshake started",
            "10:10:35  Remote address 2:5020/3", "10:15:00  Session ended normally"}),
       &kLastDay,
       {"2:5020/3.0 calls 1/1 in 0 out 1 abandoned 0 ends 0:1"}},
      {"calls of every wording, and one that names no address",
       day({"10:00:00  Dialing 2:5020/7", "10:00:10  Waiting for calls",
            "10:01:00  Calling 2:5020/8.1 (direct)", "10:01:10  Waiting for calls",
            "10:02:00  Dialing the hub", "10:02:10  Waiting for calls"}),
       &kLastDay,
       {"0:0/0.0 calls 1/0 in 0 out 0 abandoned 0 ends",
        "2:5020/7.0 calls 1/0 in 0 out 0 abandoned 0 ends",
        "2:5020/8.1 calls 1/0 in 0 out 0 abandoned 0 ends"}},
  };
  for (const LinkCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const ScanOutcome outcome = scanLinks(testCase.log, *testCase.window);
    EXPECT_EQ(outcome.result, ScanResult::done);
    EXPECT_EQ(describe(outcome.links), testCase.links);
    // Keeping the link records changes no other figure.
    const ScanOutcome plain = scanText(testCase.log, *testCase.window);
    // The same log is scanned a second time with tracking left off. Hours, bytes and the number of
    // traffic records must agree, so tracking may only add to the outcome.
    EXPECT_EQ(testing::hourSummary(outcome.hours), testing::hourSummary(plain.hours));
    EXPECT_EQ(outcome.sessions.totalBytes, plain.sessions.totalBytes);
    EXPECT_EQ(outcome.sessions.records.size(), plain.sessions.records.size());
    // Tracking is off unless the setup asks for it, and the list then stays empty instead of
    // holding partial records.
    EXPECT_EQ(describe(plain.links), std::vector<std::string>());
  }
}

// The traffic records count traffic lines, the link records sessions: where
// a session writes one traffic line they agree. These sessions are counted
// otherwise.
TEST(LinkTracking, SessionsTheTrafficRecordsCountOtherwise) {
  const std::string log = day({
      // No traffic line after the session.
      "10:00:00  MDM CONNECT 28800", "10:00:02  Handshake started",
      "10:00:05  Remote address 2:5020/1", "10:05:00  Session ended normally",
      // A traffic line after an abandoned CONNECT.
      "11:00:00  MDM CONNECT 28800", "11:00:10  Sent 10 bytes, received 20 bytes",
      // Two traffic lines after one session.
      "12:00:00  MDM CONNECT 28800", "12:00:02  Handshake started",
      "12:00:05  Remote address 2:5020/3", "12:05:00  Session ended normally",
      "12:05:00  Sent 10 bytes, received 20 bytes", "12:05:01  Sent 1 bytes, received 2 bytes",
      // A CONNECT without a speed: its traffic line is not counted.
      "13:00:00  MDM CONNECT/ARQ", "13:00:02  Handshake started",
      "13:00:05  Remote address 2:5020/4", "13:05:00  Session ended normally",
      "13:05:00  Sent 10 bytes, received 20 bytes",
      // One session, one traffic line.
      "14:00:00  MDM CONNECT 28800", "14:00:02  Handshake started",
      "14:00:05  Remote address 2:5020/5", "14:05:00  Session ended normally",
      "14:05:00  Sent 10 bytes, received 20 bytes"});
  const ScanOutcome outcome = scanLinks(log, kLastDay);
  std::vector<std::string> traffic;
  for (const TrafficRecord& record : outcome.sessions.records) {
    // The node number alone tells the rows apart here, because the systems that are named share
    // 2:5020, and node 0 is the session without an address.
    traffic.push_back(std::to_string(record.address.node) + " " + std::to_string(record.sessions));
  }
  // Node 1 wrote no traffic line and node 4 connected without a speed, so neither has a row. Node
  // 3 shows 2 for the two lines after its single session, and the line after the abandoned CONNECT
  // of 11:00 is counted under node 0.
  EXPECT_EQ(traffic, (std::vector<std::string>{"0 1", "3 2", "5 1"}));
  // The same five connections counted by session: each one that reached its handshake counts once,
  // whether no, one or two traffic lines follow. The CONNECT of 11:00 is only an abandoned session
  // and has no ending.
  const std::vector<std::string> expected = {
      "0:0/0.0 calls 0/0 in 0 out 0 abandoned 1 ends",
      "2:5020/1.0 calls 0/0 in 1 out 0 abandoned 0 ends 0:1",
      "2:5020/3.0 calls 0/0 in 1 out 0 abandoned 0 ends 0:1",
      "2:5020/4.0 calls 0/0 in 1 out 0 abandoned 0 ends 0:1",
      "2:5020/5.0 calls 0/0 in 1 out 0 abandoned 0 ends 0:1"};
  EXPECT_EQ(describe(outcome.links), expected);
}

// In the first wording %1 is "3", which is no address, so the address has to come from %2. In the
// second %2 stands before %1 in the text and carries a domain, which the record drops. Nothing
// connects after either call, hence 1/0 in both rows.
TEST(LinkTracking, TakesTheAddressFromWhicheverFieldHoldsIt) {
  // Wordings that put another number before the address, or the address
  // in a later field.
  const CategoryTable categories = testing::categoriesFrom({
      {kCategoryOutgoingCall, "Wahlwiederholung %1 an %2"},
      {kCategoryOutgoingCall, "Anruf bei %2 (Nummer %1)"},
      {kCategorySessionStart, "Verbindungsaufbau"},
      {kCategorySessionEnd, "Sitzung beendet"},
  });
  const std::string log =
      day({"10:00:00  Wahlwiederholung 3 an 2:5020/9", "10:00:10  Waiting for calls",
           "10:01:00  Anruf bei 1:2/3@fidonet (Nummer 555-1234)", "10:01:10  Waiting for calls"});
  const ScanOutcome outcome = scanLinks(log, kLastDay, &categories);
  const std::vector<std::string> expected = {"1:2/3.0 calls 1/0 in 0 out 0 abandoned 0 ends",
                                             "2:5020/9.0 calls 1/0 in 0 out 0 abandoned 0 ends"};
  EXPECT_EQ(describe(outcome.links), expected);
}

TEST(LinkTracking, SessionEndIsTheFirstTemplateInTheFilesOrder) {
  // A text of the first template that the catch-all after it matches too.
  const CategoryTable categories = testing::categoriesFrom({
      {kCategorySessionStart, "Handshake started"},
      {kCategorySessionEnd, "Session ended: %1"},
      {kCategorySessionEnd, "Session ended: remote hung up"},
      {kCategorySessionEnd, "Session %1"},
  });
  const std::string log =
      day({"10:00:00  MDM CONNECT 28800", "10:00:02  Handshake started",
           "10:05:00  Session ended: remote hung up", "11:00:00  MDM CONNECT 28800",
           "11:00:02  Handshake started", "11:05:00  Session closed"});
  const ScanOutcome outcome = scanLinks(log, kLastDay, &categories);
  // "Session ended: remote hung up" fits all three end templates and counts for index 0, the
  // earliest, although index 1 has the exact words. "Session closed" fits only index 2. The index
  // runs over the session-end templates alone, so the session-start entry ahead of them does not
  // shift it. Neither session names its system, so both fall into one record.
  const std::vector<std::string> expected = {
      "0:0/0.0 calls 0/0 in 2 out 0 abandoned 0 ends 0:1 2:1"};
  EXPECT_EQ(describe(outcome.links), expected);
}

TEST(CallAddress, ReadsOnlyAWholeAddress) {
  // After the node or point a field may end or go on with "@", a space or a comma; a letter
  // directly after the number, or text before the zone, makes it no whole address. 70000 becomes
  // 70000 - 65536 = 4464. The address given in the refused rows is not looked at.
  const struct {
    const char* field;
    bool whole;
    FtnAddress address;
  } cases[] = {
      {"2:5020/1042", true, {2, 5020, 1042, 0}},
      {"2:5020/1042.5", true, {2, 5020, 1042, 5}},
      {"2:5020/1042@fidonet", true, {2, 5020, 1042, 0}},
      {"2:5020/1042.5@fidonet.org", true, {2, 5020, 1042, 5}},
      {"2:5020/1042 (hub)", true, {2, 5020, 1042, 0}},
      {"2:5020/1042, second try", true, {2, 5020, 1042, 0}},
      {"1:2/70000", true, {1, 2, 4464, 0}},  // wraps at 16 bits, as every address does
      {"+7-095-555-1042", false, {}},
      {"3", false, {}},
      {"2:5020", false, {}},
      {"2:5020/", false, {}},
      {"2:5020/1042x", false, {}},
      {"node 2:5020/1042", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    // The start value differs from each address in the table, so a refused field that was partly
    // written would show. It also proves that an accepted address without a point sets the point
    // to 0 and does not leave the 9.
    FtnAddress address{9, 9, 9, 9};
    EXPECT_EQ(readWholeAddress(c.field, address), c.whole) << c.field;
    // A field that is no whole address leaves the address as it was.
    const FtnAddress expected = c.whole ? c.address : FtnAddress{9, 9, 9, 9};
    EXPECT_EQ(address, expected) << c.field;
  }
}

// The figures the threads that read ahead hand over are those the reader
// finds on its own.
TEST(LinkTracking, ReadingAheadGivesTheSameRecords) {
  testing::ScratchDirectory directory;
  const std::string path = directory.file("hub.log");
  // The fixed seed and start date make the generated log repeatable, and the date has to agree
  // with the window below, or the scan would find nothing to compare.
  const testing::ProgramResult made = testing::runCommand(
      testing::loggenBinary(), {"--size", "400K", "--single-day", "--station", "hub", "--start",
                                "15.03.2000", "--seed", "11", "-o", path});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  CategoryTable categories;
  ASSERT_EQ(loadLanguageFile(testing::englishLanguageFile().c_str(), categories).status,
            LoadStatus::ok);
  const DayWindow window = testing::dateWindow("15 Mar 2000", "16 Mar 2000");
  ScanSetup alone;
  // The setup holds only a pointer, and the copies made for the variants share it, so the table
  // must live until the last scan is done.
  alone.categories = &categories;
  alone.trackLinks = true;
  // With no workers the reader finds everything on its own, which gives the reference for the
  // variants.
  alone.prefetch.workers = 0;
  const std::vector<std::string> expected = describe(testing::scanFile(path, window, alone).links);
  // Guards against a hollow pass: two empty lists would also be equal.
  ASSERT_GT(expected.size(), 3u);
  // The second variant also limits the capacities for records and values, the latter to 1, so that
  // the result must hold under tight limits and not just with the defaults.
  const PrefetchOptions variants[] = {
      {.chunkSize = 4096, .workers = 2},
      {.chunkSize = 4096, .recordCapacity = 100, .valuesCapacity = 1, .workers = 3},
  };
  for (const PrefetchOptions& options : variants) {
    // Starting from the reference setup keeps the wording and tracking the same, so a difference
    // can only come from the read size or the prefetch options.
    ScanSetup setup = alone;
    setup.readSize = 4096;
    setup.prefetch = options;
    const ScanOutcome outcome = testing::scanFile(path, window, setup);
    // Without this check a scan that never used the threads would match the reference and prove
    // nothing about them.
    EXPECT_GT(outcome.linesReadAhead, 0u);
    EXPECT_EQ(describe(outcome.links), expected);
  }
}

}  // namespace
}  // namespace quillmet

namespace quillmet {
namespace {

// "zone:net/node.point session hh:mm:ss failed hh:mm:ss streak n", the
// times as seconds into the window ("-": none).
std::vector<std::string> describeLastContact(const LinkRecordList& links,
                                             const DayWindow& window) {
  // Only an absolute time of 0 means none, so a contact at the very start of the window still
  // prints 00:00:00. Hours are not wrapped at 24, which keeps the next date visible: 00:10 on 5
  // Mar is 87000 seconds after the midnight that began 4 Mar and prints as 24:10:00.
  const auto clock = [&window](std::int64_t time) {
    if (time == 0) return std::string("-");
    const std::int64_t into = time - window.startTime;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(into / 3600),
                  static_cast<long long>(into / 60 % 60), static_cast<long long>(into % 60));
    return std::string(text);
  };
  std::vector<std::string> rows;
  links.forEach([&](const LinkRecord& r) {
    char text[96];
    std::snprintf(text, sizeof text, "%d:%d/%d.%d session %s failed %s streak %d", r.address.zone,
                  r.address.net, r.address.node, r.address.point,
                  clock(r.lastSessionTime).c_str(), clock(r.lastFailedCallTime).c_str(),
                  r.failureStreak);
    rows.push_back(text);
  });
  return rows;
}

TEST(LinkTracking, KeepsTheLastContactAndTheFailuresSinceIt) {
  // The zone has to be set before the windows are computed, since the expected clock times rest on
  // days that begin at midnight UTC.
  const testing::LocalZone zone("UTC0");
  // 4 Mar 2000, and the 24 hours from 06:00 that day.
  const DayWindow date = computeDayWindow(952214400, true);
  // The time passed in is where the window ends, not where it starts: 952214400 is 00:00 UTC on 5
  // Mar 2000, so six hours more, without whole dates, gives the window from 06:00 on 4 Mar to
  // 06:00 on 5 Mar.
  const DayWindow fromSix = computeDayWindow(952214400 + 6 * 3600, false);
  // The session time is that of the end line, the failed time that of the call line. A finished
  // session sets the streak to 0 but keeps the last failed time: calls failing at 10:00 and 10:30,
  // then a session ending at 11:05, give "failed 10:30:00 streak 0". An abandoned session raises
  // the streak of the called address and of 0:0/0.0 without setting a failed time. In the window
  // from 06:00, the call at 02:00 on 5 Mar lies 20 hours in and prints as 20:00:00.
  const struct {
    const char* name;
    std::string log;
    const DayWindow* window;
    std::vector<std::string> contacts;
  } cases[] = {
      {"the last calls failed",
       day({"10:00:00  Calling 2:5020/1 (phone)", "10:00:30  MDM CONNECT 28800",
            "10:00:32  Handshake started", "10:00:35  Remote address 2:5020/1",
            "10:05:00  Session ended normally", "11:00:00  Dialing 2:5020/1",
            "11:00:40  Waiting for calls", "12:00:00  Dialing 2:5020/1",
            "12:00:40  Waiting for calls", "13:00:00  Calling 2:5020/1 (phone)"}),
       &date,
       {"2:5020/1.0 session 10:05:00 failed 13:00:00 streak 3"}},
      {"failed calls, then one answered: the link recovered",
       day({"10:00:00  Dialing 2:5020/1", "10:00:40  Waiting for calls",
            "10:30:00  Dialing 2:5020/1", "10:30:40  Waiting for calls",
            "11:00:00  Dialing 2:5020/1", "11:00:30  MDM CONNECT 28800",
            "11:00:32  Handshake started", "11:00:35  Remote address 2:5020/1",
            "11:05:00  Session ended: remote hung up"}),
       &date,
       {"2:5020/1.0 session 11:05:00 failed 10:30:00 streak 0"}},
      {"an answered call whose session is abandoned fails as a contact",
       day({"10:00:00  Calling 2:5020/1 (phone)", "10:00:30  MDM CONNECT 28800",
            "10:00:35  Waiting for calls", "10:10:00  Dialing 2:5020/2",
            "10:10:30  Waiting for calls"}),
       &date,
       {"0:0/0.0 session - failed - streak 1", "2:5020/1.0 session - failed - streak 1",
        "2:5020/2.0 session - failed 10:10:00 streak 1"}},
      {"an incoming session ends the failures of the system it names",
       day({"10:00:00  Dialing 2:5020/1.5", "10:00:40  Waiting for calls",
            "10:20:00  MDM CONNECT 28800", "10:20:02  Handshake started",
            "10:20:05  Remote address 2:5020/1.5", "10:25:00  Session ended normally",
            "10:40:00  Dialing 2:5020/1.5", "10:40:40  Waiting for calls"}),
       &date,
       {"2:5020/1.5 session 10:25:00 failed 10:40:00 streak 1"}},
      {"a session across midnight ends on the next date",
       day({"23:50:00  MDM CONNECT 28800", "23:50:02  Handshake started",
            "23:50:05  Remote address 2:5020/1", daySeparator("5 Mar 2000"),
            "00:10:00  Session ended normally"}),
       &date,
       {"2:5020/1.0 session 24:10:00 failed - streak 0"}},
      {"the hours before the start hour lie on the next date",
       logOf({daySeparator("4 Mar 2000"), "06:00:00  Waiting for calls",
              "23:00:00  Dialing 2:5020/1", "23:00:40  Waiting for calls",
              daySeparator("5 Mar 2000"), "02:00:00  Dialing 2:5020/1",
              "02:00:40  Waiting for calls"}),
       &fromSix,
       {"2:5020/1.0 session - failed 20:00:00 streak 2"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const ScanOutcome outcome = scanLinks(testCase.log, *testCase.window);
    EXPECT_EQ(outcome.result, ScanResult::done);
    // The rows need the case's own window, because the records hold absolute times and the
    // expected ones count from its start.
    EXPECT_EQ(describeLastContact(outcome.links, *testCase.window), testCase.contacts);
  }
}

}  // namespace
}  // namespace quillmet
