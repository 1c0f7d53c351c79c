// Language files and logs that are broken or hostile: whatever they hold,
// the program ends with its exit code and prints its reports as usual, and
// what it cannot read is passed over without a wrong figure.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "report/report_output.h"
#include "support/program_run.h"

namespace quillmet::testing {
namespace {

const char kDate[] = "5.3.00";

std::string separator() { return std::string(10, '\xC4') + "  5 Mar 2000\n"; }

// One session with a remote system, and its traffic line, in the hour and
// minute given.
std::string session(const std::string& hourMinute, int node,
                    const std::string& mailer = "BinkleyTerm 2.60 (XE)",
                    const std::string& traffic = "Sent 1000 bytes, received 2000 bytes") {
  const std::string at = hourMinute + ":";
  return at + "00  Calling 2:5020/" + std::to_string(node) + " (+7-095-555-0152)\n" +
         at + "05  MDM CONNECT 33600/ARQ/V34\n" +
         at + "06  Handshake started\n" +
         at + "07  Remote address 2:5020/" + std::to_string(node) + "\n" +
         at + "08  Remote uses " + mailer + "\n" +
         at + "20  Session ended normally\n" +
         at + "21  " + traffic + "\n";
}

// A small day: a spawn, an offline stretch and three sessions.
std::string smallDay() {
  return separator() + "00:00:05  Mailer ready, line 1\n" + session("01:10", 52) +
         "02:00:00  Running external program tosser.exe\n"
         "02:03:00  Mailer ready, line 1\n" +
         session("03:30", 77, "Argus 3.210 (registered)") +
         "04:00:00  Mailer going offline\n"
         "05:00:00  Mailer ready, line 1\n" +
         session("06:45", 52, "BinkleyTerm 2.61 (XE)");
}

std::string afterBanner(const std::string& out) {
  const std::size_t end = out.find("\n\n");
  return end == std::string::npos ? out : out.substr(end + 2);
}

// The four reports, in their order, each once.
void expectAllReports(const ProgramResult& run, const std::string& what) {
  const std::string reports = afterBanner(run.out);
  std::size_t at = 0;
  for (const char* title : {"Busy\n", " Overall day statistics\n", "Traffic statistics for 5 Mar 2000",
                            "Total traffic    : ", "Mailer usage statistics for 5 Mar 2000\n"}) {
    const std::size_t found = reports.find(title, at);
    EXPECT_NE(found, std::string::npos) << what << ": no " << title << " in\n" << reports;
    if (found != std::string::npos) at = found;
  }
}

// Standard error holds lines of the program's warnings and nothing else.
bool onlyWarnings(const std::string& err) {
  for (std::size_t at = 0; at < err.size();) {
    if (err.compare(at, 19, "quillmet: warning: ") != 0) return false;
    const std::size_t end = err.find('\n', at);
    if (end == std::string::npos) return false;
    at = end + 1;
  }
  return true;
}

ProgramResult runOn(const ScratchDirectory& dir, const std::string& name, const std::string& log) {
  return runProgram({dir.write(name, log), englishLanguageFile(), kDate});
}

TEST(BrokenLanguageFile, CutAtEveryOffsetIsRefused) {
  ScratchDirectory dir;
  const std::string source = dir.write("small.txt",
                                       "1084 Handshake started\n"
                                       "1085 Remote address %1\n"
                                       "1091 Remote uses %1 %2 (%3)\n"
                                       "1098 Session ended normally\n"
                                       "1159 Sent %1 bytes, received %2 bytes\n");
  const std::string compiled = dir.file("small.lng");
  ASSERT_EQ(runCommand(LNGWRITE_BINARY, {source, compiled}).exitCode, 0);
  const std::string bytes = readFile(compiled);
  ASSERT_GE(bytes.size(), 32u);
  const std::size_t entries = static_cast<unsigned char>(bytes[28]) | static_cast<unsigned char>(bytes[29]) << 8;
  const std::size_t pool = static_cast<unsigned char>(bytes[30]) | static_cast<unsigned char>(bytes[31]) << 8;
  ASSERT_EQ(bytes.size(), 32 + 4 * entries + pool) << "the file ends with its pool";

  const std::string log = dir.write("day.log", separator() + session("10:00", 52));
  const ProgramResult whole = runProgram({log, compiled, kDate});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  expectAllReports(whole, "the whole file");
  EXPECT_NE(whole.out.find("2:5020/52"), std::string::npos) << whole.out;
  // Bytes after the pool are not looked at.
  const ProgramResult longer = runProgram({log, dir.write("longer.lng", bytes + "\x1b(ad)"), kDate});
  EXPECT_EQ(longer.exitCode, 0);
  EXPECT_EQ(longer.out, whole.out);

  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const std::string path = dir.write("cut.lng", bytes.substr(0, size));
    const ProgramResult run = runProgram({log, path, kDate});
    ASSERT_EQ(run.exitCode, 3) << "cut at " << size;
    ASSERT_EQ(afterBanner(run.out), "\nfile " + path + " is not an lng file or compiler version mismatch")
        << "cut at " << size;
    ASSERT_EQ(run.err, "") << "cut at " << size;
  }
}

TEST(HostileLog, RandomBytesGiveTheReports) {
  ScratchDirectory dir;
  std::mt19937 random(20000305);
  std::string uniform(256 * 1024, '\0');
  for (char& byte : uniform) byte = static_cast<char>(random() & 0xFF);
  // Bytes that look like log lines: times, digits, placeholders and the
  // words of the messages in random order.
  const char* const pieces[] = {"10:", "23:", "00:", "99:", "59", ":", " ", "  ", "%1", "%",
                                "CONNECT ", "MDM CONNECT 9600", "Handshake started", "Remote address ",
                                "2:5020/", "Remote uses ", "(", ")", "Session ended normally",
                                "Sent ", " bytes, received ", " bytes", "\n", "\n", "\r", "\xC4",
                                "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4  5 Mar 2000", "Mailer going offline"};
  std::string shaped = separator();
  while (shaped.size() < 256 * 1024) shaped += pieces[random() % std::size(pieces)];

  const std::string kNoDay = "quillmet: warning: no line of 5 Mar 2000 in the log\n";
  const std::string kNoMatch =
      "quillmet: warning: no line of the day matched a message of the language file, which is "
      "probably not the log's\n";
  struct Case {
    const char* name;
    std::string log;
    std::string err;
  };
  for (const Case& c : {Case{"uniform", uniform, kNoDay},
                        Case{"uniform after the separator", separator() + uniform, kNoMatch},
                        // Some of its lines happen to be whole messages.
                        Case{"shaped", shaped, ""}}) {
    const std::string& name = c.name;
    const ProgramResult run = runOn(dir, "random.log", c.log);
    EXPECT_EQ(run.exitCode, 0) << name;
    EXPECT_EQ(run.err, c.err) << name;
    expectAllReports(run, name);
  }
}

// Lines the reader passes over, or cuts short, change no figure: the log
// reports as the plain one does.
TEST(HostileLog, WhatCannotBeALineChangesNoFigure) {
  ScratchDirectory dir;
  const std::string day = smallDay();
  const ProgramResult plain = runOn(dir, "plain.log", day);
  ASSERT_EQ(plain.exitCode, 0);
  expectAllReports(plain, "plain");

  const std::string mebibyte(1 << 20, 'x');
  const std::string sessionStart = "03:30:06  Handshake started\n";
  const std::size_t insideSession = day.find(sessionStart) + sessionStart.size();
  const std::string afterTraffic = "01:10:21  Sent 1000 bytes, received 2000 bytes\n";
  const std::size_t betweenEvents = day.find(afterTraffic) + afterTraffic.size();
  std::string outOfClock;
  for (int hour = 24; hour <= 99; ++hour) {
    const std::string at = std::to_string(hour) + ":10:00  ";
    outOfClock += at + "Running external program x.exe\n" + at + "Calling 1:2/3 (4)\n" + at +
                  "MDM CONNECT 9600\n" + at + "Handshake started\n" + at + "Mailer going offline\n" +
                  at + "Sent 5 bytes, received 7 bytes\n";
  }
  struct Case {
    const char* name;
    std::string log;
  };
  const Case cases[] = {
      {"a line of 1 MiB between events", day.substr(0, betweenEvents) + mebibyte + "\n" +
                                             day.substr(betweenEvents)},
      {"a line of 1 MiB inside a session", day.substr(0, insideSession) + mebibyte + "\n" +
                                               day.substr(insideSession)},
      {"a line of 1 MiB without a line end at the end", day + mebibyte},
      {"lines with hours 24 to 99", day.substr(0, betweenEvents) + outOfClock + day.substr(betweenEvents)},
      {"a session that never ends", day + "08:00:05  MDM CONNECT 33600/ARQ/V34\n"
                                          "08:00:06  Handshake started\n"
                                          "08:00:07  Remote address 2:5020/99\n" +
                                        std::string(20000, '\n') + "08:30:00  Mailer ready, line 1\n"},
      {"line ends of carriage return and line feed", [&] {
         std::string crlf;
         for (char c : day) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return crlf;
       }()},
  };
  for (const Case& c : cases) {
    const ProgramResult run = runOn(dir, "hostile.log", c.log);
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.out, plain.out) << c.name;
  }
}

TEST(HostileLog, ANulByteEndsTheTextOfItsLine) {
  ScratchDirectory dir;
  const std::string day = smallDay();
  // Every third line gets a NUL somewhere, and garbage behind it.
  std::string withNuls;
  std::string cut;
  std::size_t start = 0;
  for (int number = 0; start < day.size(); ++number) {
    const std::size_t end = day.find('\n', start);
    const std::string line = day.substr(start, end - start);
    start = end + 1;
    if (number % 3 != 1) {
      withNuls += line + "\n";
      cut += line + "\n";
      continue;
    }
    const std::size_t at = (static_cast<std::size_t>(number) * 7) % (line.size() + 1);
    withNuls += line.substr(0, at) + std::string(1, '\0') + "Sent 9 bytes\0\0x" + line.substr(at) + "\n";
    cut += line.substr(0, at) + "\n";
  }
  ASSERT_NE(withNuls.find('\0'), std::string::npos);
  const ProgramResult expected = runOn(dir, "cut.log", cut);
  const ProgramResult run = runOn(dir, "nul.log", withNuls);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, expected.out);
  EXPECT_NE(run.out, runOn(dir, "plain.log", day).out) << "the cuts change what the lines say";
}

TEST(HostileLog, LinesEndedByCarriageReturnsOnly) {
  ScratchDirectory dir;
  std::string log = smallDay();
  for (char& c : log) {
    if (c == '\n') c = '\r';
  }
  const ProgramResult run = runOn(dir, "cr.log", log);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  expectAllReports(run, "carriage returns");
}

TEST(HostileLog, AnHourOutsideTheClockInsideASessionReadsAsMidnight) {
  ScratchDirectory dir;
  const std::string log = separator() +
                          "00:00:05  Mailer ready, line 1\n"
                          "10:15:00  MDM CONNECT 33600/ARQ/V34\n"
                          "10:15:01  Handshake started\n"
                          "10:15:02  Remote address 2:5020/52\n"
                          "77:20:00  Session ended normally\n"
                          "10:30:00  Sent 1000 bytes, received 2000 bytes\n";
  const ProgramResult run = runOn(dir, "hours.log", log);
  EXPECT_EQ(run.exitCode, 0);
  expectAllReports(run, "hours");
  // 10:15 to 0:20 of the next day.
  EXPECT_NE(run.out.find("\xB3" "14:05:00\xB3"), std::string::npos) << run.out;
}

// Absurd byte counts in a second at a speed of 1: the byte sums wrap at 64
// bits, and the products of the efficiency means, far beyond 64 bits, wrap
// too, without overflow.
TEST(HostileLog, AbsurdByteCountsAtTheLowestSpeed) {
  ScratchDirectory dir;
  std::string log = separator() + "00:00:05  Mailer ready, line 1\n";
  const std::pair<const char*, const char*> sessions[] = {
      {"10", "Sent 9223372036854775807 bytes, received 9223372036854775807 bytes"},
      {"11", "Sent 9223372036854775807 bytes, received 9223372036854775807 bytes"},
      {"12", "Sent 4611686018427387904 bytes, received 0 bytes"},
  };
  for (const auto& [minute, traffic] : sessions) {
    const std::string at = std::string("10:") + minute + ":";
    log += at + "05  MDM CONNECT 1\n" + at + "06  Handshake started\n" + at +
           "07  Remote address 2:5020/1\n" + at + "08  Session ended normally\n" + at + "09  " +
           traffic + "\n";
  }
  for (const char* sortKey : {"/gwtem", "/tc", "/tt"}) {
    const ProgramResult run = runProgram({dir.write("absurd.log", log), englishLanguageFile(), kDate, sortKey});
    EXPECT_EQ(run.exitCode, 0) << sortKey << run.err;
    EXPECT_EQ(run.err, "") << sortKey;
    // 4 x (2^63 - 1) + 2^62 in 64 bits.
    EXPECT_NE(run.out.find("Total traffic    : 4611686018427387900 bytes\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\xB3  3\xB3    1\xB3"), std::string::npos) << "three sessions at speed 1\n"
                                                                    << run.out;
  }
}

// The log's path, as the running program has it open; empty when it has
// not opened it (yet, or any more).
bool hasOpen(int pid, const std::string& path) {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

// A day with a lot of lines to pass over, so that a scan takes a while.
std::string longDay(int sessions) {
  std::string log = separator();
  const std::string filler = "00:00:01  " + std::string(200, '=') + "\n";
  for (int i = 0; i < 20000; ++i) log += filler;
  for (int i = 0; i < sessions; ++i) log += session("10:00", 1);
  return log;
}

TEST(ChangingLog, ALogThatGrowsWhileItIsRead) {
  ScratchDirectory dir;
  const std::string path = dir.write("growing.log", longDay(300));
  const std::string appended = session("11:00", 2);
  ProgramResult run;
  RunOptions options;
  options.whileRunning = [&](int pid) {
    const pid_t writer = fork();
    if (writer == 0) {
      // At most 500 sessions, so that their count fits its column.
      const int log = open(path.c_str(), O_WRONLY | O_APPEND);
      for (int written = 0; written < 500; ++written) {
        if (write(log, appended.data(), appended.size()) < 0) _exit(1);
        usleep(50);
      }
      _exit(0);
    }
    while (isRunning(pid)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
  };
  run = runProgramWith({path, englishLanguageFile(), kDate}, options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  expectAllReports(run, "growing");
  // The sessions of the log as it was, and any whole sessions written
  // after: the total is theirs, never that of a line read in part.
  const std::string first = "2:5020/1      \xB3" " 300000\xB3" " 600000\xB3" "300\xB3";
  EXPECT_NE(run.out.find(first), std::string::npos) << run.out;
  int later = 0;
  const std::size_t second = run.out.find("2:5020/2      \xB3");
  if (second != std::string::npos) later = std::stoi(run.out.substr(second + 31, 3));
  EXPECT_NE(run.out.find("Total traffic    : " + std::to_string(3000 * (300 + later)) + " bytes\n"),
            std::string::npos)
      << run.out;
}

TEST(ChangingLog, ALogThatIsReplacedWhileItIsRead) {
  ScratchDirectory dir;
  const std::string original = longDay(300);
  const std::string replacement = separator() + session("12:00", 3);
  const ProgramResult expected = runOn(dir, "expected.log", original);
  ASSERT_EQ(expected.exitCode, 0);

  struct Case {
    const char* name;
    bool inPlace;  // truncated and rewritten rather than renamed over
  };
  for (const Case c : {Case{"renamed over", false}, Case{"truncated", true}}) {
    const std::string path = dir.write("mailer.log", original);
    RunOptions options;
    options.whileRunning = [&](int pid) {
      while (isRunning(pid) && !hasOpen(pid, path)) std::this_thread::yield();
      if (c.inPlace) {
        std::FILE* log = std::fopen(path.c_str(), "w");
        std::fputs(replacement.c_str(), log);
        std::fclose(log);
      } else {
        std::filesystem::rename(dir.write("new.log", replacement), path);
      }
    };
    const ProgramResult run = runProgramWith({path, englishLanguageFile(), kDate}, options);
    EXPECT_EQ(run.exitCode, 0) << c.name;
    // Where the file shrank under the reader, what is left may hold no
    // line it can match, and the program may say so.
    EXPECT_TRUE(run.err.empty() || (c.inPlace && onlyWarnings(run.err))) << c.name << run.err;
    expectAllReports(run, c.name);
    // The open file is the one read to its end, whatever its path names now.
    if (!c.inPlace) {
      EXPECT_EQ(run.out, expected.out) << c.name;
    }
  }
}

// Mailer strings and addresses come from the remote system: they are
// printed as text, never as a format, and are cut to their columns.
TEST(HostileLog, RemoteStringsAreDataNotFormats) {
  ScratchDirectory dir;
  const std::string longName(200, 'W');
  std::string log = separator() +
                    session("01:00", 1, "%n%s%x%s%s%s %d%p%n (%s%s%s%s%n)") +
                    session("02:00", 2, "\x1b[2J\x1b[31m \x1b]0;title\x07 (\b\b\b\r\x1b[0m)") +
                    session("03:00", 3, longName + " 1.0 (x)");
  // An address of numbers out of range and format directives.
  log += session("04:00", 4);
  const std::string plainAddress = "04:00:07  Remote address 2:5020/4\n";
  log.replace(log.find(plainAddress), plainAddress.size(),
              "04:00:07  Remote address 4294967295:99999/%n%s.77777%s\n");
  const ProgramResult run = runOn(dir, "hostile.log", log);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  expectAllReports(run, "hostile strings");

  // Every line of the traffic table is as wide as its border, with the
  // column lines in their places; the mailer column holds 18 bytes.
  const std::string reports = afterBanner(run.out);
  const std::size_t tableStart = reports.find("\n", reports.find("Traffic statistics for")) + 1;
  const std::size_t tableEnd = reports.find("Total traffic");
  std::vector<std::string> rows;
  for (std::size_t at = tableStart; at < tableEnd;) {
    const std::size_t end = reports.find('\n', at);
    rows.push_back(reports.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(rows.size(), 3u + 4 + 3) << reports;
  std::vector<std::string> mailers;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].size(), rows[0].size()) << "line " << i << ": " << rows[i];
    if (i < 3 || i >= 7) continue;
    const std::string& row = rows[i];
    for (const std::size_t column : {23u, 31u, 35u, 41u, 46u, 50u, 59u, 78u}) {
      EXPECT_EQ(row[column], '\xB3') << "column " << column << " of " << row;
    }
    mailers.push_back(row.substr(60, 18));
  }
  std::sort(mailers.begin(), mailers.end());
  EXPECT_EQ(mailers, (std::vector<std::string>{"\x1b[2J\x1b[31m \x1b]0;tit\x10", "%n%s%x%s%s%s %d%p\x10",
                                               "BinkleyTerm 2.60 \x10", std::string(17, 'W') + "\x10"}));
  // The out-of-range address is read as far as it goes, wrapping at 16 bits;
  // the node it lacks is the 0 of a session not yet named.
  EXPECT_NE(reports.find("-1:-31073/0"), std::string::npos) << reports;

  // The mailer table: names of at most 31 bytes, rows of 54.
  const std::size_t mailerTable = reports.find("Mailer usage statistics");
  std::size_t rowsSeen = 0;
  for (std::size_t at = reports.find('\n', mailerTable) + 1; at < reports.size();) {
    const std::size_t end = reports.find('\n', at);
    const std::string row = reports.substr(at, end - at);
    at = end + 1;
    if (row.empty()) break;
    EXPECT_EQ(row.size(), 54u) << row;
    ++rowsSeen;
  }
  EXPECT_EQ(rowsSeen, 2u + 4);
  for (const std::string& name : {std::string(31, 'W'), std::string("%n%s%x%s%s%s")}) {
    EXPECT_NE(reports.find("\xB3" + name + std::string(52 - name.size() - 1, '.') + "1\xB3"),
              std::string::npos)
        << reports;
  }
}

// Control bytes in the remote strings: a redirected report keeps them, as
// files and scripts expect; converted to UTF-8 they become the pictures a
// PC console shows, the report's own line ends and cut marks staying what
// they are.
TEST(HostileLog, ControlBytesOfRemoteStringsBecomePicturesInUtf8) {
  ScratchDirectory dir;
  const std::string log =
      separator() + session("01:00", 1, "ctl\x01\x07\x1b[31mred\x7f \rCR (\x1b]0;PWNED\x07\x1b[2J)") +
      session("02:00", 2, "\x1b]0;PWNED\x07\x1b[2J 1.0 (x)");
  const std::string path = dir.write("controls.log", log);
  const ProgramResult raw = runProgram({path, englishLanguageFile(), kDate});
  const ProgramResult utf8 = runProgram({"--utf8", path, englishLanguageFile(), kDate});
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  ASSERT_EQ(utf8.exitCode, 0) << utf8.err;

  struct Case {
    const ProgramResult& run;
    std::string trafficColumn;
    std::string mailerRow;
  };
  const Case cases[] = {
      {raw, "\xB3" "ctl\x01\x07\x1b[31mred\x7f \rC\x10\xB3",
       "\xB3\x1b]0;PWNED\x07\x1b[2J" + std::string(37, '.') + "1\xB3\n"},
      {utf8, "│ctl☺•←[31mred⌂ ♪C►│", "│←]0;PWNED•←[2J" + std::string(37, '.') + "1│\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trafficColumn);
    EXPECT_NE(c.run.out.find(c.trafficColumn), std::string::npos) << c.run.out;
    EXPECT_NE(c.run.out.find(c.mailerRow), std::string::npos) << c.run.out;
  }
  for (const char byte : utf8.out) {
    const auto value = static_cast<unsigned char>(byte);
    ASSERT_TRUE((value >= 0x20 && value != 0x7F) || value == '\n') << "byte " << int{value};
  }
  // The same report, byte for byte, only shown otherwise.
  std::string glyphs;
  for (const char byte : raw.out) glyphs += cp437ToUtf8(static_cast<unsigned char>(byte));
  EXPECT_EQ(utf8.out, glyphs);
}

}  // namespace
}  // namespace quillmet::testing
