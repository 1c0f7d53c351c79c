// Days as the local clock has them, seen as a user in a zone with daylight
// saving time, or one half an hour off universal time, sees them: a date or
// /y names the local calendar day, 23 or 25 hours long on the days the
// clock goes forward or back, and the last 24 hours end at the start of the
// current local hour. Logs of three days around each change, run under
// Europe/Berlin, Australia/Adelaide and Asia/Kolkata.
#include <gtest/gtest.h>

#include <cstddef>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace quillmet::testing {
namespace {

struct Session {
  const char* start;  // "hh:mm" of the CONNECT line
  const char* end;    // "hh:mm" of the session's end
  int node;           // of the remote address 2:<day's net>/<node>
  bool afterCall = false;
};

// Every day's sessions, each with an address of its own.
const std::vector<Session> kEveryDay = {{"00:30", "00:40", 30},
                                        {"01:30", "01:40", 130},
                                        {"09:00", "09:20", 900},
                                        {"14:30", "14:50", 1430},
                                        {"23:30", "23:40", 2330}};
// When the clock goes back at 3:00, the hour from 2:00 comes twice: one
// incoming session in each coming, the second after a call of our own.
const std::vector<Session> kClockBack = {{"02:05", "02:55", 205},
                                         {"02:05", "02:55", 1205, true}};
// When the clock goes on from 2:00 to 3:00: a session across the gap.
const std::vector<Session> kClockForward = {{"01:50", "03:10", 150}};

enum class Change { none, back, forward };

struct Day {
  const char* date;      // as the separator and the report titles have it
  const char* argument;  // the same day on the command line
  int net;
  Change change;
};

struct ZoneLog {
  const char* zone;
  std::vector<Day> days;
};

const ZoneLog kBerlinAutumn{"Europe/Berlin",
                            {{"24 Oct 2026", "24.10.26", 5024, Change::none},
                             {"25 Oct 2026", "25.10.26", 5025, Change::back},
                             {"26 Oct 2026", "26.10.26", 5026, Change::none}}};
const ZoneLog kBerlinSpring{"Europe/Berlin",
                            {{"28 Mar 2026", "28.3.26", 5328, Change::none},
                             {"29 Mar 2026", "29.3.26", 5329, Change::forward},
                             {"30 Mar 2026", "30.3.26", 5330, Change::none}}};
const ZoneLog kAdelaideAutumn{"Australia/Adelaide",
                              {{"4 Apr 2026", "4.4.26", 5404, Change::none},
                               {"5 Apr 2026", "5.4.26", 5405, Change::back},
                               {"6 Apr 2026", "6.4.26", 5406, Change::none}}};
const ZoneLog kAdelaideSpring{"Australia/Adelaide",
                              {{"3 Oct 2026", "3.10.26", 5503, Change::none},
                               {"4 Oct 2026", "4.10.26", 5504, Change::forward},
                               {"5 Oct 2026", "5.10.26", 5505, Change::none}}};
const ZoneLog kKolkata{"Asia/Kolkata",
                       {{"28 Mar 2026", "28.3.26", 5628, Change::none},
                        {"29 Mar 2026", "29.3.26", 5629, Change::none},
                        {"30 Mar 2026", "30.3.26", 5630, Change::none}}};

const ZoneLog* const kLogs[] = {&kBerlinAutumn, &kBerlinSpring, &kAdelaideAutumn,
                                &kAdelaideSpring, &kKolkata};

// The day's sessions in the order of the log.
std::vector<Session> sessionsOf(const Day& day) {
  std::vector<Session> sessions(kEveryDay.begin(), kEveryDay.begin() + 2);
  if (day.change == Change::back) sessions.insert(sessions.end(), kClockBack.begin(), kClockBack.end());
  if (day.change == Change::forward) {
    sessions.insert(sessions.end(), kClockForward.begin(), kClockForward.end());
  }
  sessions.insert(sessions.end(), kEveryDay.begin() + 2, kEveryDay.end());
  return sessions;
}

std::string addressOf(const Day& day, const Session& session) {
  return "2:" + std::to_string(day.net) + "/" + std::to_string(session.node);
}

int hourOf(const char* clock) { return (clock[0] - '0') * 10 + (clock[1] - '0'); }

// The day opens with the mailer going offline, and each session is
// followed by the same until the next line, so the day is busy or offline
// from end to end.
std::string logOf(const ZoneLog& log) {
  std::string text;
  for (const Day& day : log.days) {
    text += std::string(10, '\xC4') + "  " + day.date + "  sample station\n";
    text += "00:00:05  Mailer going offline\n";
    bool afternoon = false;
    for (const Session& session : sessionsOf(day)) {
      const std::string start = session.start;
      const std::string end = session.end;
      if (!afternoon && hourOf(session.start) >= 14) {
        text += "14:00:00  Mailer going offline\n";  // a line to open the afternoon
        afternoon = true;
      }
      if (session.afterCall) {
        // Half a minute before the CONNECT, within the same minute's hour.
        const int minute = std::stoi(start.substr(3)) - 1;
        text += start.substr(0, 3) + (minute < 10 ? "0" : "") + std::to_string(minute) +
                ":30  Calling " + addressOf(day, session) + " (+7-095-555-0152)\n";
      }
      text += start + ":00  MDM CONNECT 33600/ARQ/V34\n";
      text += start + ":02  Handshake started\n";
      text += start + ":03  Remote address " + addressOf(day, session) + "@fidonet\n";
      text += start + ":04  Remote uses Argus 3.210 (registered)\n";
      text += start + ":05  File transfer started\n";
      text += end + ":00  Session ended normally\n";
      text += end + ":00  Sent 1000000 bytes, received 500000 bytes\n";
      text += end + ":30  Mailer going offline\n";
    }
  }
  return text;
}

// The addresses of the day's sessions that begin at fromHour or later.
std::set<std::string> addressesOf(const Day& day, int fromHour = 0) {
  std::set<std::string> addresses;
  for (const Session& session : sessionsOf(day)) {
    if (hourOf(session.start) >= fromHour) addresses.insert(addressOf(day, session));
  }
  return addresses;
}

std::string afterBanner(const std::string& out) {
  const std::size_t end = out.find("\n\n");
  return end == std::string::npos ? out : out.substr(end + 2);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The address column of the traffic table's rows.
std::set<std::string> reportedAddresses(const std::string& reports) {
  std::set<std::string> addresses;
  for (const std::string& line : linesOf(reports)) {
    if (line.size() < 16 || (line[0] != '\xB3' && line[0] != '+' && line[0] != '-')) continue;
    if (line[1] < '0' || line[1] > '9') continue;
    const std::string column = line.substr(1, 14);
    addresses.insert(column.substr(0, column.find(' ')));
  }
  return addresses;
}

std::string trafficTitle(const std::string& reports) {
  const std::string start = "Traffic statistics for ";
  const std::size_t at = reports.find(start);
  if (at == std::string::npos) return "";
  const std::size_t end = reports.find(" (sorted", at);
  return reports.substr(at + start.size(), end - at - start.size());
}

// The program under the zone, with the day argument and the show-list.
ProgramResult runIn(const char* zone, const std::string& log, const std::vector<std::string>& days) {
  std::vector<std::string> arguments{log, englishLanguageFile()};
  arguments.insert(arguments.end(), days.begin(), days.end());
  RunOptions options;
  options.timeZone = zone;
  return runProgramWith(arguments, options);
}

// The same with the clock at the given time (seconds since 1970).
ProgramResult runInAt(const char* zone, std::time_t now, const std::string& log,
                      const std::vector<std::string>& days) {
  std::vector<std::string> arguments{std::to_string(now), log, englishLanguageFile()};
  arguments.insert(arguments.end(), days.begin(), days.end());
  RunOptions options;
  options.timeZone = zone;
  return runCommandWith(AT_CLOCK_BINARY, arguments, options);
}

TEST(CalendarDay, ADateNamesTheLocalDay) {
  for (const ZoneLog* log : kLogs) {
    ScratchDirectory dir;
    const std::string path = dir.write("days.log", logOf(*log));
    for (const Day& day : log->days) {
      const std::string name = std::string(log->zone) + " " + day.argument;
      const ProgramResult run = runIn(log->zone, path, {day.argument});
      ASSERT_EQ(run.exitCode, 0) << name << run.err;
      const std::string reports = afterBanner(run.out);
      EXPECT_EQ(trafficTitle(reports), day.date) << name;
      EXPECT_NE(reports.find("(24 hours from 0:00)"), std::string::npos) << name;
      EXPECT_EQ(reportedAddresses(reports), addressesOf(day)) << name << "\n" << reports;
      // The clock times of the log are read alike in every zone; only the
      // hour that came twice is fitted into its column.
      if (day.change != Change::back) {
        EXPECT_EQ(run.out, runIn("UTC0", path, {day.argument}).out) << name;
      }
    }
  }
}

struct ClockCase {
  const ZoneLog* log;
  std::time_t now;
  std::size_t day;  // the index of the day expected
  const char* when;
};

TEST(CalendarDay, YesterdayIsTheLocalDayBefore) {
  const ClockCase cases[] = {
      {&kBerlinAutumn, 1793003700, 1, "26 Oct 2026 9:35"},
      {&kBerlinSpring, 1774857600, 1, "30 Mar 2026 10:00"},
      {&kAdelaideAutumn, 1775435400, 1, "6 Apr 2026 10:00"},
      {&kAdelaideSpring, 1791156600, 1, "5 Oct 2026 10:00"},
      {&kKolkata, 1774841400, 1, "30 Mar 2026 9:00"},
  };
  for (const ClockCase& c : cases) {
    ScratchDirectory dir;
    const std::string path = dir.write("days.log", logOf(*c.log));
    const std::string name = std::string(c.log->zone) + " at " + c.when;
    const ProgramResult yesterday = runInAt(c.log->zone, c.now, path, {"/y"});
    ASSERT_EQ(yesterday.exitCode, 0) << name << yesterday.err;
    const ProgramResult dated = runIn(c.log->zone, path, {c.log->days[c.day].argument});
    EXPECT_EQ(trafficTitle(yesterday.out), c.log->days[c.day].date) << name;
    EXPECT_EQ(yesterday.out, dated.out) << name;
  }
}

struct LastHoursCase {
  const ZoneLog* log;
  std::time_t now;
  std::size_t firstDay;  // the window opens in this day's section
  int startHour;
  const char* when;
};

// Without a day the window opens at the current clock hour of the day
// before and runs to the end of the log.
TEST(CalendarDay, TheLast24HoursEndAtTheStartOfTheLocalHour) {
  const LastHoursCase cases[] = {
      {&kBerlinAutumn, 1793021700, 1, 14, "26 Oct 2026 14:35"},
      {&kBerlinAutumn, 1792935300, 0, 14, "25 Oct 2026 14:35, 25 hours after"},
      {&kBerlinSpring, 1774874100, 1, 14, "30 Mar 2026 14:35"},
      {&kBerlinSpring, 1774830900, 1, 3, "30 Mar 2026 2:35, when 29 Mar had no 2:00"},
      {&kAdelaideAutumn, 1775365500, 0, 14, "5 Apr 2026 14:35"},
      {&kAdelaideSpring, 1791173100, 1, 14, "5 Oct 2026 14:35"},
      {&kKolkata, 1774775100, 0, 14, "29 Mar 2026 14:35"},
  };
  for (const LastHoursCase& c : cases) {
    ScratchDirectory dir;
    const std::string path = dir.write("days.log", logOf(*c.log));
    const std::string name = std::string(c.log->zone) + " at " + c.when;
    const ProgramResult run = runInAt(c.log->zone, c.now, path, {});
    ASSERT_EQ(run.exitCode, 0) << name << run.err;
    const std::string reports = afterBanner(run.out);
    EXPECT_EQ(trafficTitle(reports), c.log->days[c.firstDay].date) << name;
    const std::string side = "(24 hours from " + std::to_string(c.startHour) + ":00)";
    EXPECT_NE(reports.find(side), std::string::npos) << name << "\n" << reports;
    std::set<std::string> expected = addressesOf(c.log->days[c.firstDay], c.startHour);
    for (std::size_t day = c.firstDay + 1; day < c.log->days.size(); ++day) {
      const std::set<std::string> later = addressesOf(c.log->days[day]);
      expected.insert(later.begin(), later.end());
    }
    EXPECT_EQ(reportedAddresses(reports), expected) << name << "\n" << reports;
  }
}

// The work-load table of a day whose lines are busy or offline from end to
// end: every line keeps its frame at column 53, no figure is negative and
// no share passes 100 %. On the day the clock goes back, the hour that
// came twice holds two sessions in its one column.
void expectWorkLoadInItsColumns(const std::string& reports, const std::string& name) {
  const std::vector<std::string> lines = linesOf(reports);
  std::size_t top = 0;
  while (top < lines.size() && lines[top].rfind("    \xDA", 0) != 0) ++top;
  ASSERT_LT(top + 14, lines.size()) << name << "\n" << reports;
  for (std::size_t i = top; i <= top + 14; ++i) {
    const std::string& line = lines[i];
    ASSERT_GE(line.size(), 54u) << name << ": " << line;
    const unsigned char frame = static_cast<unsigned char>(line[53]);
    EXPECT_TRUE(frame == 0xBF || frame == 0xB3 || frame == 0xB4 || frame == 0xD9)
        << name << ": " << line;
    if (i < top + 6) continue;  // the bar and the headings
    EXPECT_EQ(line.substr(0, 54).find('-'), std::string::npos) << name << ": " << line;
    for (std::size_t percent = line.find('%'); percent != std::string::npos && percent < 54;
         percent = line.find('%', percent + 1)) {
      std::size_t digits = percent;
      while (digits > 0 && line[digits - 1] >= '0' && line[digits - 1] <= '9') --digits;
      EXPECT_LE(std::stoi(line.substr(digits, percent - digits)), 100) << name << ": " << line;
    }
  }
}

TEST(CalendarDay, FiguresOfLongAndShortDaysStayInTheirColumns) {
  for (const ZoneLog* log : {&kBerlinAutumn, &kBerlinSpring, &kAdelaideAutumn, &kAdelaideSpring}) {
    ScratchDirectory dir;
    const std::string path = dir.write("days.log", logOf(*log));
    const Day& day = log->days[1];
    const std::string name = std::string(log->zone) + " " + day.argument;
    const ProgramResult run = runIn(log->zone, path, {day.argument, "/w"});
    ASSERT_EQ(run.exitCode, 0) << name << run.err;
    expectWorkLoadInItsColumns(afterBanner(run.out), name);
  }
  // The last 24 hours across the clock going back: 25 hours of real time.
  ScratchDirectory dir;
  const std::string path = dir.write("days.log", logOf(kBerlinAutumn));
  const ProgramResult run = runInAt("Europe/Berlin", 1792935300, path, {});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  expectWorkLoadInItsColumns(afterBanner(run.out), "Europe/Berlin, the last 24 hours");
}

}  // namespace
}  // namespace quillmet::testing
