/*
 * Feeds small written logs through the scanner and checks how session time is spread over the
 * hours and how traffic lines become records for each address. The helpers build a log text that
 * opens its window at midnight, the scan runs over that text, and its outcome is turned into
 * strings that a table of cases can compare whole. The hours, the values of the last session and
 * the list of records are separate parts of one outcome, and the tests pick the parts they are
 * about. Sessions must follow an opening line, so logs built from pieces begin with the opening
 * that day() gives.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "scan/scan.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

using testing::daySeparator;
using testing::hourSummary;
using testing::lastDayWindow;
using testing::logOf;
using testing::scanText;

// The window starts at hour 0, so the opening line at midnight lies inside it. It carries no
// explicit date; the test that needs the next day's separator to matter makes its own dated
// window.
const DayWindow kLastDay = lastDayWindow(0, "4 Mar 2000", "5 Mar 2000");

// A day of the log, opened by a line at midnight that only opens the window.
std::string day(std::initializer_list<std::string_view> lines) {
  // With an empty list this is the opening alone, to which the traffic cases append whole
  // sessions. Each line from logOf ends with a line end, so a case that needs an unended last line
  // adds it as a plain string afterwards.
  return logOf({daySeparator("4 Mar 2000"), "00:00:00  Waiting for calls"}) + logOf(lines);
}

// Writes a record as one line, so that a failing case shows all compared fields together. The
// efficiency is not part of the text, so a change in it passes unnoticed here.
std::string describe(const TrafficRecord& r) {
  // snprintf cuts the text at 255 characters. The longest expected record, with three mailer
  // strings of 31 characters, stays below that; a longer field or a new one needs this size
  // checked again.
  char text[256];
  std::snprintf(text, sizeof text,
                "%d:%d/%d.%d sent=%" PRId64 " received=%" PRId64
                " transfer=%d online=%d speed=%d sessions=%d "
                "mailer=%s|%s|%s",
                r.address.zone, r.address.net, r.address.node, r.address.point, r.bytesSent,
                r.bytesReceived, r.transferSeconds, r.onlineSeconds, r.maxSpeed, r.sessions,
                r.mailer.name, r.mailer.version, r.mailer.info);
  return text;
}

// Keeps the order of the list, so comparing the result with the expected vector checks the number
// of records and their order as well as their contents.
std::vector<std::string> describe(const TrafficRecordList& sessions) {
  std::vector<std::string> records;
  for (const TrafficRecord& record : sessions.records) records.push_back(describe(record));
  return records;
}

// One log and the time it must yield, both by hour and as the totals of its session. A range such
// as in10-11=3600 in the hours means 3600 seconds in each of those hours, not in all of them
// together.
struct SessionTimeCase {
  const char* name;
  std::string log;
  std::string hours;  // hourSummary after the scan
  // Runs from the CONNECT line to the end line: 10:15:00 to 10:25:20 gives 620.
  std::int32_t onlineSeconds;
  // Runs from the last timing mark to the end line, so a mark at 10:15:20 gives 600 for an end at
  // 10:25:20. With no mark in the session it equals the online time.
  std::int32_t transferSeconds;
};

// An end in an earlier hour is taken as past midnight, while an end in the same hour is simply
// subtracted. So 23:50 to 00:20 gives 1800 seconds, but 10:30 to 10:10 gives -1200 and no wrap.
TEST(SessionAccounting, CountsTheSessionsTime) {
  // The hours should add up to the online time, apart from time spent calling. From 09:58:00 to
  // 12:03:00, hour 9 gets 120, hours 10 and 11 get 3600 each and hour 12 gets 180, which makes
  // 7500. An end at 25:10:00 is read as 0:10, so the session fills the 14 hours from 10 to 23 and
  // 600 seconds of hour 0.
  const SessionTimeCase cases[] = {
      {"an incoming session",
       day({"10:15:00  MDM CONNECT 28800/ARQ", "10:15:02  Handshake started",
            "10:15:05  Remote address 2:5020/1", "10:15:20  Remote uses Qmail 1.2 (registered)",
            "10:25:20  Session ended normally"}),
       "in10=620", 620, 600},
      {"the same session right after an outgoing call",
       day({"10:14:00  Calling 2:5020/1 (phone)", "10:15:00  MDM CONNECT 28800/ARQ",
            "10:15:02  Handshake started", "10:15:05  Remote address 2:5020/1",
            "10:15:20  Remote uses Qmail 1.2 (registered)", "10:25:20  Session ended normally"}),
       "call10=60 out10=620", 620, 600},
      {"across midnight",
       day({"23:50:00  MDM CONNECT 28800", "23:50:05  Handshake started",
            "00:20:00  Session aborted: carrier lost"}),
       "in0=1200 in23=600", 1800, 1800},
      {"over several hours",
       day({"09:58:00  MDM CONNECT 28800", "09:58:05  Handshake started",
            "12:03:00  Session ended normally"}),
       "in9=120 in10-11=3600 in12=180", 7500, 7500},
      {"a transfer mark moves the start of the transfer time",
       day({"10:00:00  MDM CONNECT 28800", "10:00:05  Handshake started",
            "10:01:00  Remote uses Qmail 1.2 (registered)", "10:05:00  File transfer started",
            "10:10:00  Session ended normally"}),
       "in10=600", 600, 300},
      {"the last remote-mailer line gives the timing mark",
       day({"10:00:00  MDM CONNECT 28800", "10:00:05  Handshake started",
            "10:01:00  Remote uses Qmail 1.2 (registered)",
            "10:03:00  Remote uses Other 2.0 (beta)", "10:10:00  Session ended normally"}),
       "in10=600", 600, 420},
      {"an end in the same hour at an earlier minute counts negative",
       day({"10:30:00  MDM CONNECT 28800", "10:30:05  Handshake started",
            "10:10:00  Session ended normally"}),
       "in10=-1200", -1200, -1200},
      {"an end hour outside the day reads as hour 0",
       day({"10:00:00  MDM CONNECT 28800", "10:00:05  Handshake started",
            "25:10:00  Session ended normally"}),
       "in0=600 in10-23=3600", 14 * 3600 + 600, 14 * 3600 + 600},
      {"an end line without a time reads as 0:00",
       day({"22:00:00  MDM CONNECT 28800", "22:00:05  Handshake started",
            "          Session ended normally"}),
       "in22-23=3600", 7200, 7200},
      {"a CONNECT inside a session is an ordinary line",
       day({"10:00:00  MDM CONNECT 28800", "10:00:05  Handshake started",
            "10:02:00  MDM CONNECT 14400", "10:05:00  Session ended normally"}),
       "in10=300", 300, 300},
  };
  for (const SessionTimeCase& c : cases) {
    const testing::ScanOutcome outcome = scanText(c.log, kLastDay);
    EXPECT_EQ(hourSummary(outcome.hours), c.hours) << c.name;
    // The session's values outlast its end line; they are reset by a CONNECT that starts another
    // session, and no case has one after its end line.
    EXPECT_EQ(outcome.session.onlineSeconds, c.onlineSeconds) << c.name;
    EXPECT_EQ(outcome.session.transferSeconds, c.transferSeconds) << c.name;
  }
}

// A CONNECT counts only if the very next line is the handshake and an end line with a line end
// follows later. Otherwise the CONNECT adds no time, but the line after it is still handled in its
// own right.
TEST(SessionAccounting, SessionsThatAreNotCounted) {
  struct Case {
    const char* name;
    std::string log;
    std::string hours;
  };
  // In the case with a call, the call lasts from 10:00 to the first CONNECT and gives 60 seconds.
  // That CONNECT is abandoned and uses up the link to the call, so the session from 10:02 to 10:05
  // counts as 180 incoming seconds, not outgoing. Column 14 is counted from 0: eight characters of
  // time, two blanks and "MDM " come before CONNECT, while "MODEM " shifts it to 16.
  const Case cases[] = {
      {"no handshake right after the CONNECT",
       day({"10:00:00  MDM CONNECT 28800", "10:00:05  Waiting for calls",
            "10:00:06  Handshake started", "10:05:00  Session ended normally"}),
       ""},
      {"the line after an abandoned CONNECT is dispatched and may start a session",
       day({"10:00:00  MDM CONNECT 28800", "10:01:00  MDM CONNECT 28800",
            "10:01:05  Handshake started", "10:05:00  Session ended normally"}),
       "in10=240"},
      {"a CONNECT after an abandoned one after a call is incoming",
       day({"10:00:00  Calling 2:5020/1 (phone)", "10:01:00  MDM CONNECT 28800",
            "10:02:00  MDM CONNECT 28800", "10:02:05  Handshake started",
            "10:05:00  Session ended normally"}),
       "call10=60 in10=180"},
      {"an offline line right after a CONNECT opens a stretch",
       day({"10:00:00  MDM CONNECT 28800", "10:01:00  Mailer going offline",
            "10:31:00  Waiting for calls"}),
       "off10=1800"},
      {"the log ends inside the session",
       day({"10:00:00  MDM CONNECT 28800", "10:00:05  Handshake started",
            "10:00:06  Remote address 2:5020/1"}),
       ""},
      {"the log ends right after the CONNECT line", day({"10:00:00  MDM CONNECT 28800"}), ""},
      {"the end line is the last line and has no line end",
       day({"10:00:00  MDM CONNECT 28800", "10:00:05  Handshake started"}) +
           "10:05:00  Session ended normally",
       ""},
      {"the CONNECT column is at 14 and needs the whole word",
       day({"10:00:00  MODEM CONNECT 28800", "10:00:05  Handshake started",
            "10:05:00  Session ended normally", "11:00:00  MDM CONNEC"}),
       ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hourSummary(scanText(c.log, kLastDay).hours), c.hours) << c.name;
  }
}

// The first session fills every field with values that are not empty, so anything left over from
// it would show after the second CONNECT.
TEST(SessionAccounting, AConnectLineStartsASessionWithASystemNotYetNamed) {
  // An abandoned session: the CONNECT is not followed by the handshake.
  const testing::ScanOutcome outcome = scanText(
      day({"10:15:00  MDM CONNECT 28800/ARQ", "10:15:02  Handshake started",
           "10:15:05  Remote address 2:5020/1", "10:15:20  Remote uses Qmail 1.2 (registered)",
           "10:25:20  Session ended normally", "11:00:00  MDM CONNECT 14400",
           "11:00:05  Waiting for calls"}),
      kLastDay);
  const CurrentSession& session = outcome.session;
  EXPECT_EQ(session.connectSpeed, 14400);
  EXPECT_EQ(session.transferSeconds, 0);
  EXPECT_EQ(session.onlineSeconds, 0);
  // The extra parentheses keep the macro from taking the commas inside the braces as separators of
  // its own arguments.
  EXPECT_EQ(session.remoteAddress, (FtnAddress{0, 0, 0, 0}));
  // Compares the characters; EXPECT_EQ on these C strings would compare their addresses.
  EXPECT_STREQ(session.mailer.name, "");
  EXPECT_STREQ(session.mailer.version, "");
  EXPECT_STREQ(session.mailer.info, "");
}

TEST(SessionAccounting, ADaySeparatorInsideASessionIsPassedOver) {
  // With a date the next day's separator ends the window, but not inside a
  // session: the session runs to its end line and the day goes on after it.
  const DayWindow fourth = testing::dateWindow("4 Mar 2000", "5 Mar 2000");
  const testing::ScanOutcome outcome = scanText(
      day({"23:50:00  MDM CONNECT 28800", "23:50:05  Handshake started",
           daySeparator("5 Mar 2000"), "00:20:00  Session ended normally",
           "00:20:01  Sent 100 bytes, received 200 bytes"}),
      fourth);
  // The session from 23:50 to 00:20 is split at midnight into 600 seconds for hour 23 and 1200 for
  // hour 0.
  EXPECT_EQ(hourSummary(outcome.hours), "in0=1200 in23=600");
  // The traffic line stands after the separator and after the session's end, so a record for it
  // shows that the window was still open there.
  EXPECT_EQ(outcome.sessions.count(), 1);
}

// The session that the traffic cases share, at 10:15 to 10:25:20.
std::string session(std::string_view address = "Remote address 2:5020/1") {
  // Has neither the opening of a day nor a traffic line, so callers put day({}) before it and
  // their own traffic lines after it. The address argument is the message without its time. It
  // yields 620 seconds online and 600 of transfer.
  return logOf({"10:15:00  MDM CONNECT 28800/ARQ", "10:15:02  Handshake started",
                std::string("10:15:05  ") + std::string(address),
                "10:15:20  Remote uses Qmail 1.2 (registered)",
                "10:25:20  Session ended normally"});
}

// The records are expected in list order, in the text that describe() gives; an empty vector means
// that no traffic line may count.
struct TrafficCase {
  const char* name;
  std::string log;
  std::vector<std::string> records;
};

// The setup holds only a pointer to the categories, so the table must live until the scans are
// over. A table local to the calling test does.
void expectTraffic(const std::vector<TrafficCase>& cases,
                   const CategoryTable& categories = testing::englishCategories()) {
  testing::ScanSetup setup;
  setup.categories = &categories;
  for (const TrafficCase& c : cases) {
    const testing::ScanOutcome outcome = scanText(c.log, kLastDay, setup);
    EXPECT_EQ(describe(outcome.sessions), c.records) << c.name;
    // Each scan must also run to its end, so a case that fills the record list cannot go through
    // here.
    EXPECT_EQ(outcome.result, ScanResult::done) << c.name;
  }
}

// Each traffic line that counts adds its bytes and also the times of the latest session once more.
// Two lines after one session thus give 2 * 600 = 1200 of transfer, 2 * 620 = 1240 online and two
// sessions, while the speed stays 28800. The connect speed wraps at 32 bits: 4294996096 is 2^32 +
// 28800, which reads as 28800.
TEST(TrafficAccounting, FoldsTrafficLinesIntoTheRecordOfTheAddress) {
  // Begins with a blank because it is appended directly to the number of sessions.
  const std::string mailer = " mailer=Qmail|1.2|registered";
  expectTraffic({
      {"a session and its traffic line",
       day({}) + session() + "10:25:21  Sent 12000 bytes, received 3000 bytes\n",
       {"2:5020/1.0 sent=12000 received=3000 transfer=600 online=620 speed=28800 sessions=1" +
        mailer}},
      {"two traffic lines after one session count as two sessions",
       day({}) + session() + "10:25:21  Sent 100 bytes, received 20 bytes\n" +
           "10:25:22  Sent 1 bytes, received 2 bytes\n",
       {"2:5020/1.0 sent=101 received=22 transfer=1200 online=1240 speed=28800 sessions=2" +
        mailer}},
      {"a traffic line before the first CONNECT is not counted",
       day({"10:00:00  Sent 100 bytes, received 200 bytes"}), {}},
      {"a traffic line inside a session is not counted",
       day({"10:00:00  MDM CONNECT 28800", "10:00:05  Handshake started",
            "10:01:00  Sent 100 bytes, received 200 bytes", "10:05:00  Session ended normally"}),
       {}},
      {"a traffic line without a time is not counted",
       day({}) + session() + "          Sent 100 bytes, received 200 bytes\n", {}},
      {"a CONNECT without a speed lets no traffic line count",
       day({"10:00:00  MDM CONNECT/ARQ/V42", "10:00:05  Handshake started",
            "10:05:00  Session ended normally", "10:05:01  Sent 100 bytes, received 200 bytes"}),
       {}},
      {"a session without an address line counts under 0:0/0 at first",
       day({"10:00:00  MDM CONNECT 9600", "10:00:05  Handshake started",
            "10:05:00  Session ended normally", "10:05:01  Sent 100 bytes, received 200 bytes"}),
       {"0:0/0.0 sent=100 received=200 transfer=300 online=300 speed=9600 sessions=1 "
        "mailer=||"}},
      {"a traffic line after an abandoned session counts under 0:0/0, not the caller before",
       day({}) + session() + "10:25:21  Sent 12000 bytes, received 3000 bytes\n" +
           logOf({"11:00:00  MDM CONNECT 14400", "11:00:01  Waiting for calls",
                  "11:00:02  Sent 10 bytes, received 20 bytes"}),
       {"2:5020/1.0 sent=12000 received=3000 transfer=600 online=620 speed=28800 sessions=1" +
            mailer,
        "0:0/0.0 sent=10 received=20 transfer=0 online=0 speed=14400 sessions=1 mailer=||"}},
      {"a failed handshake counts under 0:0/0, not the caller before",
       day({}) + session() + "10:25:21  Sent 12000 bytes, received 3000 bytes\n" +
           logOf({"11:00:00  MDM CONNECT 14400", "11:00:01  Handshake started",
                  "11:00:30  Session ended normally",
                  "11:00:31  Sent 10 bytes, received 20 bytes"}),
       {"2:5020/1.0 sent=12000 received=3000 transfer=600 online=620 speed=28800 sessions=1" +
            mailer,
        "0:0/0.0 sent=10 received=20 transfer=30 online=30 speed=14400 sessions=1 mailer=||"}},
      {"the first of two address lines gives the address",
       day({"10:00:00  MDM CONNECT 9600", "10:00:05  Handshake started",
            "10:00:06  Remote address 2:5020/1.4", "10:00:07  Remote address 1:1/1",
            "10:05:00  Session ended normally", "10:05:01  Sent 1 bytes, received 2 bytes"}),
       {"2:5020/1.4 sent=1 received=2 transfer=300 online=300 speed=9600 sessions=1 "
        "mailer=||"}},
      {"an address line right after the CONNECT abandons the session",
       day({"10:00:00  MDM CONNECT 9600", "10:00:01  Remote address 1:1/1",
            "10:00:05  Handshake started", "10:05:00  Session ended normally",
            "10:05:01  Sent 1 bytes, received 2 bytes"}),
       {"0:0/0.0 sent=1 received=2 transfer=0 online=0 speed=9600 sessions=1 mailer=||"}},
      {"an address with a domain suffix",
       day({}) + session("Remote address 2:5020/1.3@fidonet") +
           "10:25:21  Sent 1 bytes, received 2 bytes\n",
       {"2:5020/1.3 sent=1 received=2 transfer=600 online=620 speed=28800 sessions=1" + mailer}},
      {"an address line without a time inside the session",
       day({"10:00:00  MDM CONNECT 9600", "10:00:05  Handshake started",
            "          Remote address 3:3/3", "10:05:00  Session ended normally",
            "10:05:01  Sent 1 bytes, received 2 bytes"}),
       {"3:3/3.0 sent=1 received=2 transfer=300 online=300 speed=9600 sessions=1 mailer=||"}},
      {"byte counts without digits read as 0",
       day({}) + session() + "10:25:21  Sent many bytes, received  bytes\n",
       {"2:5020/1.0 sent=0 received=0 transfer=600 online=620 speed=28800 sessions=1" +
        mailer}},
      {"signed and blank-led byte counts",
       day({}) + session() + "10:25:21  Sent  +77 bytes, received -5 bytes\n",
       {"2:5020/1.0 sent=77 received=-5 transfer=600 online=620 speed=28800 sessions=1" +
        mailer}},
      {"the connect speed is read as a 32-bit number",
       day({"10:00:00  MDM CONNECT 4294996096", "10:00:05  Handshake started",
            "10:05:00  Session ended normally", "10:05:01  Sent 1 bytes, received 2 bytes"}),
       {"0:0/0.0 sent=1 received=2 transfer=300 online=300 speed=28800 sessions=1 "
        "mailer=||"}},
  });
}

TEST(TrafficAccounting, LongFieldsKeepTheirBeginning) {
  const std::string longName(40, 'N');
  // Without its last character the text ends in 01 and reads as 1 instead of 12, so the expected
  // count reveals the cut.
  const std::string longCount = std::string(22, '0') + "12";  // 24 characters
  // Seven characters of zone and net, 56 zeros and the 7 make 64. Losing the last one leaves only
  // zeros for the node, hence the expected 2:5020/0.
  const std::string longAddress = "2:5020/" + std::string(56, '0') + "7";  // 64 characters
  expectTraffic({
      {"mailer strings are cut to 31 characters",
       day({"10:00:00  MDM CONNECT 9600", "10:00:05  Handshake started",
            "10:00:06  Remote uses " + longName + " " + longName + " (" + longName + ")",
            "10:05:00  Session ended normally", "10:05:01  Sent 1 bytes, received 2 bytes"}),
       {"0:0/0.0 sent=1 received=2 transfer=294 online=300 speed=9600 sessions=1 mailer=" +
        longName.substr(0, 31) + "|" + longName.substr(0, 31) + "|" + longName.substr(0, 31)}},
      {"a byte count of 24 characters loses its last one",
       day({"10:00:00  MDM CONNECT 9600", "10:00:05  Handshake started",
            "10:05:00  Session ended normally",
            "10:05:01  Sent " + longCount + " bytes, received 3 bytes"}),
       {"0:0/0.0 sent=1 received=3 transfer=300 online=300 speed=9600 sessions=1 mailer=||"}},
      {"an address text of 64 characters loses its last one",
       day({"10:00:00  MDM CONNECT 9600", "10:00:05  Handshake started",
            "10:00:06  Remote address " + longAddress, "10:05:00  Session ended normally",
            "10:05:01  Sent 1 bytes, received 2 bytes"}),
       {"2:5020/0.0 sent=1 received=2 transfer=300 online=300 speed=9600 sessions=1 "
        "mailer=||"}},
  });
}

TEST(TrafficAccounting, FieldsComeFromTheFirstTemplateOfTheCategory) {
  // The order within a category matters, since the first template decides where the fields are
  // read. "Traffic 100 out, 200 in" matches the second traffic template and so makes a record, but
  // the first one finds no numbers in it. The table has no entry for CONNECT, which is recognized
  // by its column, and none for addresses or mailers, so the records stay under 0:0/0 with empty
  // names.
  const CategoryTable categories = testing::categoriesFrom({
      {kCategorySessionStart, "Handshake started"},
      {kCategorySessionEnd, "Session ended normally"},
      {kCategorySessionEnd, "Sent %1 bytes, received %2 bytes"},
      {kCategorySessionTraffic, "Sent %1 bytes, received %2 bytes"},
      {kCategorySessionTraffic, "Traffic %1 out, %2 in"},
  });
  expectTraffic(
      {
          {"another template matched: both counts read as 0",
           day({"10:00:00  MDM CONNECT 9600", "10:00:05  Handshake started",
                "10:05:00  Session ended normally", "10:05:01  Traffic 100 out, 200 in"}),
           {"0:0/0.0 sent=0 received=0 transfer=300 online=300 speed=9600 sessions=1 "
            "mailer=||"}},
          {"an end line that is also a traffic line counts at once",
           day({"10:00:00  MDM CONNECT 9600", "10:00:05  Handshake started",
                "10:05:00  Sent 5 bytes, received 6 bytes"}),
           {"0:0/0.0 sent=5 received=6 transfer=300 online=300 speed=9600 sessions=1 "
            "mailer=||"}},
      },
      categories);
}

// Fills the list with one address more than it can hold. The traffic line of the extra one cannot
// be stored, which ends the scan with cannotStore instead of dropping the record quietly.
TEST(TrafficAccounting, AFullSessionListEndsTheScan) {
  std::string log = day({});
  // Each round uses a new node, because a repeated address would be folded into its existing
  // record and never fill the list. The clock times repeat, so every session adds 10 seconds to
  // hour 10.
  for (int node = 1; node <= TrafficRecordList::kMaxRecords + 1; ++node) {
    char address[64];
    std::snprintf(address, sizeof address, "10:00:02  Remote address 1:1/%d", node);
    log += logOf({"10:00:00  MDM CONNECT 9600", "10:00:01  Handshake started", address,
                  "10:00:10  Session ended normally", "10:00:11  Sent 1 bytes, received 1 bytes"});
  }
  // This call would add 600 seconds to hour 11 if the scan went on after the failure.
  log += logOf({"11:00:00  Calling 2:5020/1 (phone)", "11:10:00  Waiting for calls"});
  const testing::ScanOutcome outcome = scanText(log, kLastDay);
  EXPECT_EQ(outcome.result, ScanResult::cannotStore);
  // The failed record leaves the list full but otherwise as it was, though the session before it
  // has already been added to the hours.
  EXPECT_EQ(outcome.sessions.count(), TrafficRecordList::kMaxRecords);
  // Every session up to the failing traffic line was counted, nothing after it.
  EXPECT_EQ(hourSummary(outcome.hours),
            "in10=" + std::to_string((TrafficRecordList::kMaxRecords + 1) * 10));
}

}  // namespace
}  // namespace quillmet
