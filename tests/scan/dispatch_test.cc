/*
 * Feeds small logs, written out as text, to the scan and checks the seconds it books to the hours
 * of the day. Most tests fill a table of WindowCase rows for expectCases, which scans every row's
 * log on its own and compares hour summary and result. Logs for call, spawn and offline time
 * mostly come from day, whose midnight line opens the window without adding time. The template
 * test swaps in its own category tables through ScanSetup, and the progress test reads percentages
 * back from the captured terminal output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/scan.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

using testing::dateWindow;
using testing::daySeparator;
using testing::hourSummary;
using testing::lastDayWindow;
using testing::logOf;
using testing::scanText;

// The separators carry no line end of their own. kFourth and kFifth match the dates of the windows
// in the tables, while kFirst matches neither and so must not open one.
const std::string kFourth = daySeparator("4 Mar 2000");
const std::string kFifth = daySeparator("5 Mar 2000");
const std::string kFirst = daySeparator("1 Mar 2000");

// In the summary, off0-5=3600 off6=2400 means 3600 seconds offline in each of the hours 0 to 5 and
// 2400 in hour 6. Hours without counted time are left out, so an empty string means that nothing
// was counted.
struct WindowCase {
  std::string name;
  DayWindow window;
  std::string log;
  std::string expected;  // hourSummary of the scan
};

void expectCases(const std::vector<WindowCase>& cases) {
  for (const WindowCase& c : cases) {
    const testing::ScanOutcome outcome = scanText(c.log, c.window);
    EXPECT_EQ(hourSummary(outcome.hours), c.expected) << c.name;
    // Holds for an empty log and for garbage too: a window that is not found counts as a day
    // offline, not as a failed scan.
    EXPECT_EQ(outcome.result, ScanResult::done) << c.name;
  }
}

TEST(ScanWindow, FindsTheFirstLineOfTheWindow) {
  // Runs for 24 hours from 14:00 on the fourth, so hours 14 to 23 belong to the fourth and 0 to 13
  // to the fifth.
  const DayWindow at14 = lastDayWindow(14, "4 Mar 2000", "5 Mar 2000");
  const DayWindow fourth = dateWindow("4 Mar 2000", "5 Mar 2000");
  // Time before the first line of the window counts as offline. Opening at 14:20 leaves 20 * 60 =
  // 1200 seconds in hour 14. When no line of the fourth reaches 14:00, the line at 00:05 on the
  // fifth opens the window: hours 14 to 23 are offline in full and hour 0 for 300 seconds.
  expectCases({
      {"lines before the start hour are skipped, not dispatched", at14,
       logOf({kFourth, "09:00:00  Mailer going offline", "13:00:00  Calling 2:5020/1 (phone)",
              "13:59:00  Waiting for calls", "14:20:00  Waiting for calls"}),
       "off14=1200"},
      {"yesterday's section ends before the start hour", at14,
       logOf({kFourth, "09:00:00  Waiting for calls", "12:00:00  Waiting for calls", kFifth,
              "00:05:00  Waiting for calls"}),
       "off0=300 off14-23=3600"},
      {"only today's separator: today's early lines are skipped", at14,
       logOf({kFifth, "08:00:00  Mailer going offline", "15:10:00  Waiting for calls"}),
       "off14=3600 off15=600"},
      {"no separator of either date", at14,
       logOf({kFirst, "15:00:00  Calling 2:5020/1 (phone)", "15:10:00  Waiting for calls"}),
       "off0-23=3600"},
      {"no separator at all", at14, logOf({"15:00:00  Calling 2:5020/1 (phone)",
                                           "15:10:00  Waiting for calls"}),
       "off0-23=3600"},
      {"empty log", at14, "", "off0-23=3600"},
      {"the window's first line is the last line and has no line end", at14,
       kFourth + "\n14:20:00  Waiting for calls", "off0-23=3600"},
      {"with a date, the log holds only the next day's separator", fourth,
       logOf({kFifth, "00:10:00  Calling 2:5020/1 (phone)", "00:11:00  Waiting for calls"}),
       "off0-23=3600"},
      {"with a date, the next day begins before the day's first time line", fourth,
       logOf({kFourth, "          no time here", kFifth, "00:10:00  Calling 2:5020/1 (phone)",
              "00:11:00  Waiting for calls"}),
       "off0-23=3600"},
      {"with a date, the first time line after the separator opens the window", fourth,
       logOf({kFourth, "06:40:00  Waiting for calls"}), "off0-5=3600 off6=2400"},
      {"the opening line is dispatched too: an outgoing call", fourth,
       logOf({kFourth, "06:00:00  Calling 2:5020/1 (phone)", "06:10:00  Waiting for calls"}),
       "call6=600 off0-5=3600"},
      {"the opening line is dispatched too: the CONNECT of a session", fourth,
       logOf({kFourth, "06:00:00  MDM CONNECT 28800", "06:00:05  Handshake started",
              "06:20:00  Session ended normally"}),
       "in6=1200 off0-5=3600"},
      {"the opening line is dispatched too: going offline", fourth,
       logOf({kFourth, "06:00:00  Mailer going offline", "07:30:00  Waiting for calls"}),
       "off0-6=3600 off7=1800"},
  });
}

TEST(ScanWindow, EndsAtTheNextDaysSeparatorOnlyWithADate) {
  const DayWindow fourth = dateWindow("4 Mar 2000", "5 Mar 2000");
  const DayWindow lastDay = lastDayWindow(0, "4 Mar 2000", "5 Mar 2000");
  // At the fifth's separator an open offline stretch runs to midnight, here from 23:00 and so for
  // 3600 seconds. The call after that separator lasts 60 seconds; it leaves no trace when the
  // window has a date and shows as call0=60 when it has none.
  expectCases({
      {"an open offline stretch is closed at midnight", fourth,
       logOf({kFourth, "00:00:00  Waiting for calls", "23:00:00  Mailer going offline", kFifth,
              "00:10:00  Calling 2:5020/1 (phone)", "00:11:00  Waiting for calls"}),
       "off23=3600"},
      {"without an offline stretch the scan ends at once", fourth,
       logOf({kFourth, "00:00:00  Waiting for calls", "23:00:00  Calling 2:5020/1 (phone)",
              "23:10:00  Waiting for calls", kFifth, "00:10:00  Calling 2:5020/1 (phone)",
              "00:11:00  Waiting for calls"}),
       "call23=600"},
      {"a repeated separator of the day is passed over", fourth,
       logOf({kFourth, "00:00:00  Waiting for calls", "10:00:00  Mailer going offline", kFourth,
              "10:30:00  Waiting for calls"}),
       "off10=1800"},
      {"without a date the window runs past the next day's separator", lastDay,
       logOf({kFourth, "00:00:00  Waiting for calls", kFifth,
              "00:10:00  Calling 2:5020/1 (phone)", "00:11:00  Waiting for calls"}),
       "call0=60"},
  });
}

// A day of the log, opened by a line at midnight that only opens the window.
std::string day(std::initializer_list<std::string_view> lines) {
  // Without the midnight line the first of the given lines would open the window and the hours
  // before it would count as offline: a first line at 10:15 would add off0-9=3600 off10=900 to the
  // row.
  return logOf({kFourth, "00:00:00  Waiting for calls"}) + logOf(lines);
}

// A call is measured to the very next line, and only if that line has a time; an offline stretch
// waits for the next line that has one. A session is outgoing only when its CONNECT comes directly
// after a call line that is being timed.
TEST(HourTimeline, SpreadsCallsSpawnsAndOfflineStretches) {
  const DayWindow lastDay = lastDayWindow(0, "4 Mar 2000", "5 Mar 2000");
  // With two call lines the first runs from 10:15 to 10:17, 120 seconds, and the second books
  // nothing, so the CONNECT at 10:18 makes an incoming session. From 10:00:1234 an offline stretch
  // reads eight columns, 10:00:12, and lasts 1800 - 12 = 1788 seconds, while a call reads 1234
  // seconds and lasts 566. If time runs backwards within the hour, a call counts nothing, but an
  // offline stretch counts the negative difference.
  expectCases({
      {"a call up to its CONNECT line makes an outgoing session", lastDay,
       day({"10:15:00  Calling 2:5020/1 (phone)", "10:16:00  MDM CONNECT 28800/ARQ",
            "10:16:05  Handshake started", "10:20:00  Session ended normally"}),
       "call10=60 out10=240"},
      {"a line without a time after a call: no call time, an incoming session", lastDay,
       day({"10:15:00  Calling 2:5020/1 (phone)", "          modem says ATDT",
            "10:16:00  MDM CONNECT 28800/ARQ", "10:16:05  Handshake started",
            "10:20:00  Session ended normally"}),
       "in10=240"},
      {"a call after a call counts the first one only", lastDay,
       day({"10:15:00  Calling 2:5020/1 (phone)", "10:17:00  Dialing 2:5020/2",
            "10:18:00  MDM CONNECT 28800/ARQ", "10:18:05  Handshake started",
            "10:20:00  Session ended normally"}),
       "call10=120 in10=120"},
      {"a spawn up to a call line, which is dispatched in full", lastDay,
       day({"10:00:00  Spawning mailproc", "10:20:00  Calling 2:5020/1 (phone)",
            "10:21:00  Waiting for calls"}),
       "call10=60 spawn10=1200"},
      {"a spawn after a spawn counts both", lastDay,
       day({"10:00:00  Spawning mailproc", "10:05:00  Running external program pack",
            "10:30:00  Waiting for calls"}),
       "spawn10=1800"},
      {"a spawn line after a call is not a spawn", lastDay,
       day({"10:00:00  Calling 2:5020/1 (phone)", "10:05:00  Spawning mailproc",
            "10:30:00  Waiting for calls"}),
       "call10=300"},
      {"an offline line after a call opens a stretch", lastDay,
       day({"10:00:00  Calling 2:5020/1 (phone)", "10:05:00  Mailer going offline",
            "10:30:00  Waiting for calls"}),
       "call10=300 off10=1500"},
      {"a call whose next line lies earlier in the hour", lastDay,
       day({"10:45:30  Calling 2:5020/1 (phone)", "10:15:00  Waiting for calls"}), ""},
      {"a spawn across midnight", lastDay,
       day({"23:59:50  Spawning mailproc", "00:00:10  Waiting for calls"}),
       "spawn0=10 spawn23=10"},
      {"an offline stretch across midnight", lastDay,
       day({"22:00:00  Mailer going offline", "06:30:00  Waiting for calls"}),
       "off0-5=3600 off6=1800 off22-23=3600"},
      {"an offline stretch runs backwards within its hour", lastDay,
       day({"10:30:00  Mailer going offline", "10:10:00  Waiting for calls"}), "off10=-1200"},
      {"an offline stretch begins at the line's eight-column time field", lastDay,
       day({"10:00:1234Mailer going offline", "10:30:00  Waiting for calls"}), "off10=1788"},
      {"a call begins at the line's time, digits past the field included", lastDay,
       day({"10:00:1234Calling 2:5020/1 (phone)", "10:30:00  Waiting for calls"}),
       "call10=566"},
      {"an offline line right after another closes it and opens a new one", lastDay,
       day({"10:00:00  Mailer going offline", "10:10:00  Exiting with errorlevel 3",
            "10:30:00  Waiting for calls"}),
       "off10=1800"},
      {"the line that ends an offline stretch is dispatched in full", lastDay,
       day({"10:00:00  Mailer going offline", "10:20:00  Calling 2:5020/1 (phone)",
            "10:25:00  Waiting for calls"}),
       "call10=300 off10=1200"},
      {"only a line with a time ends an offline stretch", lastDay,
       day({"10:00:00  Mailer going offline", "          no time here", kFifth,
            "10:30:00  Waiting for calls"}),
       "off10=1800"},
      {"an offline stretch open at the end of the log ends at the start hour", lastDay,
       day({"22:00:00  Mailer going offline"}), "off22-23=3600"},
      {"a call as the log's last line counts nothing", lastDay,
       day({"10:00:00  Calling 2:5020/1 (phone)"}), ""},
      {"a call's next line counts although it is the last one without line end", lastDay,
       day({"10:00:00  Calling 2:5020/1 (phone)"}) + "10:05:00  Waiting for calls",
       "call10=300"},
      {"a last line without line end is not dispatched", lastDay,
       day({"21:00:00  Waiting for calls"}) + "22:00:00  Mailer going offline", ""},
  });
}

TEST(HourTimeline, EndOfTheLogClosesAnOfflineStretchAtTheStartHour) {
  const DayWindow at14 = lastDayWindow(14, "4 Mar 2000", "5 Mar 2000");
  // From 14:30 on the fifth the stretch wraps round to 14:00: 1800 seconds of hour 14, then hours
  // 15 to 23 and 0 to 13 in full, 23.5 hours together.
  expectCases({
      {"from the evening up to the start hour", at14,
       logOf({kFourth, "14:00:00  Waiting for calls", "22:00:00  Mailer going offline"}),
       "off0-13=3600 off22-23=3600"},
      {"today after the start hour runs forward the whole way round", at14,
       logOf({kFourth, "14:00:00  Waiting for calls", kFifth,
              "14:30:00  Mailer going offline"}),
       "off0-13=3600 off14=1800 off15-23=3600"},
  });
}

TEST(HourTimeline, HoursOutsideTheDayAreNoTimeLines) {
  const DayWindow lastDay = lastDayWindow(0, "4 Mar 2000", "5 Mar 2000");
  std::vector<WindowCase> cases;
  // Takes 24, 49, 74 and 99, from the first hour past the day to the largest that two digits can
  // write.
  for (int hour = 24; hour <= 99; hour += 25) {
    char call[64];
    std::snprintf(call, sizeof call, "%02d:15:00  Calling 2:5020/1 (phone)", hour);
    char offline[64];
    std::snprintf(offline, sizeof offline, "%02d:20:00  Mailer going offline", hour);
    // Neither line may end the stretch or start another, so it runs unbroken from 10:00 to 10:30.
    // The log is a string of its own, so the buffers may go away.
    cases.push_back({"out-of-range hour " + std::to_string(hour) + " is passed over", lastDay,
                     day({"10:00:00  Mailer going offline", call, offline,
                          "10:30:00  Waiting for calls"}),
                     "off10=1800"});
  }
  // For the call, 47:05 is a next line without a time, so the call is dropped: neither 300 seconds
  // up to that line nor 1800 up to 10:30 may appear.
  cases.push_back({"an out-of-range hour after a call ends no call", lastDay,
                   day({"10:00:00  Calling 2:5020/1 (phone)", "47:05:00  Waiting for calls",
                        "10:30:00  Waiting for calls"}),
                   ""});
  cases.push_back({"a window that opens on an out-of-range hour", lastDay,
                   logOf({kFourth, "31:00:00  Waiting for calls", "05:00:00  Waiting"}),
                   "off0-4=3600"});
  expectCases(cases);
}

TEST(HourTimeline, TemplatesThatBeginWithAFieldStillMatch) {
  // The quick first-character test must let all of these through.
  struct Case {
    const char* name;
    // Held by value because the setup only gets a pointer to it, which must stay good during the
    // scan.
    CategoryTable categories;
    std::string log;
    std::string expected;
  };
  // The percent row shows that %% is no escape, as both signs stand in the text too. In the last
  // row, a quick test on the first template's S alone would lose the Exec line and its 60 seconds.
  const Case cases[] = {
      {"a call template that begins with a field",
       testing::categoriesFrom({{kCategoryOutgoingCall, "%1 is called"}}),
       day({"10:00:00  2:5020/1 is called", "10:10:00  Waiting for calls"}), "call10=600"},
      {"an empty message text against a template of one field",
       testing::categoriesFrom({{kCategoryOffline, "%1"}}), day({"10:00:00"}),
       // The day's opening line matches too, so the station is offline
       // from 0:00 to 10:00, and again from then on.
       "off0-23=3600"},
      {"a template that begins with an ordinary percent sign",
       testing::categoriesFrom({{kCategoryOffline, "%%down"}}),
       day({"10:00:00  %%down", "10:30:00  Waiting for calls"}), "off10=1800"},
      {"the second template of a category begins differently",
       testing::categoriesFrom({{kCategorySpawn, "Spawning %1"}, {kCategorySpawn, "Exec %1"}}),
       day({"10:00:00  Exec pack", "10:01:00  Waiting for calls"}), "spawn10=60"},
  };
  for (const Case& c : cases) {
    testing::ScanSetup setup;
    setup.categories = &c.categories;
    const testing::ScanOutcome outcome =
        scanText(c.log, lastDayWindow(0, "4 Mar 2000", "5 Mar 2000"), setup);
    EXPECT_EQ(hourSummary(outcome.hours), c.expected) << c.name;
  }
}

TEST(ScanRobustness, BadInputIsPassedOver) {
  const DayWindow lastDay = lastDayWindow(0, "4 Mar 2000", "5 Mar 2000");
  std::string garbage;
  // 7919 is odd, so any 256 bytes in a row take on every value once, NUL, carriage return and line
  // feed among them, and every run gets the same bytes.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
  // This fills a piece to its limit, so text appended to it starts in column 0 of the next piece
  // and is read as a line with a time.
  const std::string pieceLong = "10:00:00  " + std::string(245, 'x');  // 255 bytes
  std::string neverEnding = day({"10:00:00  MDM CONNECT 28800", "10:00:05  Handshake started"});
  for (int i = 0; i < 300; ++i) neverEnding += garbage.substr(static_cast<std::size_t>(i), 40);
  // Strings with a NUL get an explicit length, since a plain literal would end there. The 41
  // counts 30 bytes of text, the NUL, nine more bytes and the literal's own terminator. The NUL in
  // column 0 stands in a literal apart, because the digits after it would otherwise join the
  // escape.
  expectCases({
      {"binary garbage without a separator", lastDay, garbage, "off0-23=3600"},
      {"binary garbage after the separator", lastDay, kFourth + "\n" + garbage, "off0-23=3600"},
      {"carriage return and line feed line ends", lastDay,
       kFourth + "\r\n00:00:00  Waiting\r\n10:00:00  Mailer going offline\r\n" +
           "10:30:00  Waiting\r\n",
       "off10=1800"},
      {"a log of carriage returns only is one line", lastDay,
       kFourth + "\r00:00:00  Waiting\r10:00:00  Mailer going offline\r10:30:00  x\r",
       "off0-23=3600"},
      {"a NUL byte ends the text of a line", lastDay,
       day({std::string("10:00:00  Mailer going offline\0 and more", 41),
            "10:30:00  Waiting for calls"}),
       "off10=1800"},
      {"a NUL byte in column 0 leaves no time line", lastDay,
       day({std::string("\0" "10:00:00  Mailer going offline", 31),
            "10:30:00  Waiting for calls"}),
       ""},
      {"the pieces of a long line are lines of their own", lastDay,
       day({pieceLong + "10:10:00  Mailer going offline", "10:40:00  Waiting for calls"}),
       "off10=1800"},
      {"a session that never ends", lastDay, neverEnding, ""},
      {"a line of digits only", lastDay, day({"1234567890123456789012345678901234567890"}), ""},
  });
}

// Every update starts with a carriage return that redraws the same terminal line, so the updates
// follow each other in the text and come out in the order shown.
std::vector<int> shownPercentages(const std::string& terminal) {
  std::vector<int> percentages;
  const std::string prefix = "\rProcessing log file ";
  for (std::size_t at = terminal.find(prefix); at != std::string::npos;
       at = terminal.find(prefix, at + 1)) {
    // Three characters are enough for 100. For smaller values stoi skips leading blanks and stops
    // at the first character that is no digit.
    percentages.push_back(std::stoi(terminal.substr(at + prefix.size(), 3)));
  }
  return percentages;
}

TEST(ScanProgress, RisesFromZeroToOneHundredOnATerminal) {
  std::string log = kFifth + "\n";
  for (int minute = 0; minute < 60; ++minute) {
    char line[64];
    std::snprintf(line, sizeof line, "10:%02d:00  Waiting for calls\n", minute);
    log += line;
  }
  testing::ScanSetup terminal;
  terminal.outputIsTerminal = true;
  const DayWindow window = dateWindow("5 Mar 2000", "6 Mar 2000");
  const std::vector<int> shown = shownPercentages(scanText(log, window, terminal).terminal);
  // Must stop the test on failure, because front and back may not be called on an empty vector.
  ASSERT_GE(shown.size(), 2U);
  EXPECT_EQ(shown.front(), 0);
  EXPECT_EQ(shown.back(), 100);
  // Strictly rising, so a percentage that has not changed must not be drawn again.
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]);

  EXPECT_EQ(scanText(log, window).terminal, "");
}

}  // namespace
}  // namespace quillmet
