// A period's days scanned side by side give the run of the one pass over
// the log: the same bytes on standard output in every format, the same
// warnings on standard error, the same exit code, whatever the number of
// day scans.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/gzip_bytes.h"
#include "support/program_run.h"
#include "support/scan_fixture.h"

namespace quillmet::testing {
namespace {

// Sets QUILLMET_DAY_WORKERS for the runs in its scope.
class DayWorkers {
 public:
  explicit DayWorkers(const char* count) { setenv("QUILLMET_DAY_WORKERS", count, 1); }
  ~DayWorkers() { unsetenv("QUILLMET_DAY_WORKERS"); }
};

// The one pass, and side by side with one, two and many day scans.
const char* const kWorkerCounts[] = {"1", "2", "16"};

struct Outputs {
  std::string label;
  std::vector<std::string> options;
};

const Outputs kOutputs[] = {
    {"text with links", {"--links"}},
    {"json", {"--format", "json", "--links"}},
    {"csv", {"--format", "csv"}},
    {"html", {"--format", "html", "--links"}},
};

// Runs the period over the log with every output and worker count, each
// against the one pass; returns the one pass's text run.
ProgramResult expectSameRuns(const std::string& logPath, const std::string& days,
                             const std::string& lastDate, const std::string& name) {
  ProgramResult text;
  for (const Outputs& output : kOutputs) {
    std::vector<std::string> arguments = output.options;
    arguments.insert(arguments.end(),
                     {"--days", days, logPath, englishLanguageFile(), lastDate});
    ProgramResult onePass;
    {
      DayWorkers none("0");
      onePass = runProgram(arguments);
    }
    if (output.options.front() == "--links") text = onePass;
    for (const char* workers : kWorkerCounts) {
      DayWorkers chosen(workers);
      const ProgramResult sideBySide = runProgram(arguments);
      const std::string where = name + ", " + output.label + ", " + workers + " day scans";
      EXPECT_EQ(sideBySide.exitCode, onePass.exitCode) << where;
      EXPECT_EQ(sideBySide.err, onePass.err) << where;
      EXPECT_TRUE(sideBySide.out == onePass.out) << where;
    }
  }
  return text;
}

const std::string kFirst = daySeparator("1 Mar 2000");
const std::string kSecond = daySeparator("2 Mar 2000");
const std::string kThird = daySeparator("3 Mar 2000");
const std::string kAfter = daySeparator("4 Mar 2000");

std::string session(const char* at, const char* address, const std::string& inside) {
  const std::string time(at);
  return logOf({time + ":00  MDM CONNECT 33600/ARQ", time + ":01  Handshake started",
                time + ":02  Remote address " + address,
                time + ":03  Remote uses tmail 2.1 (unregistered)"}) +
         inside;
}

// Lines of no message the analysis knows, each with a time.
std::string quietLines(int hour, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%02d:%02d:00  Keeping the line warm\n", hour, i);
    text += line;
  }
  return text;
}

// Days cut at every kind of line.
TEST(DaysSideBySide, SmallLogsGiveTheRunsOfTheOnePass) {
  const std::string longLine = std::string(255, 'x');
  struct Case {
    const char* name;
    std::string log;
  };
  const Case cases[] = {
      {"a session open at midnight",
       logOf({kFirst, "10:00:00  Waiting for calls"}) +
           session("23:58", "2:5020/7",
                   logOf({kSecond, "00:01:00  Session ended normally",
                          "00:01:01  Sent 1000 bytes, received 2000 bytes",
                          "09:00:00  Calling 2:5020/8 (phone)", "09:00:30  MDM BUSY", kThird,
                          "12:00:00  Mailer going offline"}))},
      {"a session over two midnights, and the day after the period inside one",
       logOf({kFirst}) +
           session("23:00", "2:5020/1",
                   logOf({kSecond, "12:00:00  File transfer started", kThird,
                          "00:30:00  Session ended normally",
                          "00:30:01  Sent 1 bytes, received 2 bytes"})) +
           session("23:50", "2:5020/2",
                   logOf({kAfter, "00:10:00  Session ended normally",
                          "00:10:01  Sent 5 bytes, received 6 bytes", "01:00:00  Waiting"}))},
      {"a restart inside a session",
       logOf({kFirst}) +
           session("10:00", "2:5020/9",
                   logOf({kFirst, "10:04:00  Session ended normally",
                          "10:04:01  Sent 500 bytes, received 600 bytes", kSecond,
                          "08:00:00  Waiting for calls", kThird, "09:00:00  Waiting"}))},
      {"a missing day", logOf({kFirst, "10:00:00  Mailer going offline", kThird,
                               "05:00:00  Waiting for calls"})},
      {"a day without time lines",
       logOf({kFirst, "10:00:00  Waiting for calls", kSecond, "no time here", "  nor here",
              kThird, "07:00:00  Waiting for calls"})},
      {"days of one line", logOf({kFirst, "10:00:00  Waiting", kSecond, "11:00:00  Waiting",
                                  kThird, "12:00:00  Waiting"})},
      {"a day that begins inside a long line",
       logOf({kFirst, "10:00:00  Waiting for calls", longLine + kSecond,
              "06:00:00  Mailer going offline", longLine.substr(1) + kThird,
              "07:00:00  Waiting"})},
      {"separators cut by a NUL byte",
       logOf({kFirst, "10:00:00  Waiting", std::string(10, '\xC4') + std::string(1, '\0') +
                                               "  2 Mar 2000",
              "11:00:00  Mailer going offline", kSecond + std::string(1, '\0') + "junk",
              "12:00:00  Waiting"})},
      {"separators out of the order of the days",
       logOf({kFirst, "10:00:00  Waiting", kThird, "11:00:00  Mailer going offline", kSecond,
              "12:00:00  Waiting"})},
      {"days before the period and a first day missing",
       logOf({daySeparator("28 Feb 2000"), "10:00:00  Waiting", kSecond,
              "11:00:00  Calling 2:5020/3 (phone)", "11:00:20  MDM CONNECT 31200/ARQ",
              kThird, "12:00:00  Waiting"})},
      {"the last line has no line end",
       logOf({kFirst}) + session("23:58", "2:5020/4", logOf({kSecond})) +
           "00:02:00  Session ended normally"},
      {"nothing of the period", logOf({daySeparator("5 Mar 2000"), "10:00:00  Waiting"})},
      {"separators and no line after them", logOf({kFirst, kSecond, kThird})},
      {"nine lines that match nothing", logOf({kFirst}) + quietLines(10, 3) + logOf({kSecond}) +
                                            quietLines(11, 2) + logOf({kThird}) +
                                            quietLines(12, 2)},
      {"ten lines that match nothing", logOf({kFirst}) + quietLines(10, 3) + logOf({kSecond}) +
                                           quietLines(11, 2) + logOf({kThird}) +
                                           quietLines(12, 3)},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    const std::string path = dir.write("days.log", c.log);
    const ProgramResult text = expectSameRuns(path, "3", "03.03.00", c.name);
    EXPECT_EQ(text.exitCode, 0) << c.name;
  }
}

// Generated logs: sessions over midnight, separators inside sessions and
// offline stretches to the end of a day, in a period that takes the whole
// log and in one whose last day is followed by the next.
TEST(DaysSideBySide, GeneratedLogsGiveTheRunsOfTheOnePass) {
  struct Case {
    std::vector<std::string> generator;
    const char* days;
    const char* lastDate;
  };
  const Case cases[] = {
      {{"--size", "2M", "--seed", "5", "--days", "9"}, "9", "09.03.26"},
      {{"--size", "3M", "--seed", "9", "--days", "9", "--station", "hub"}, "6", "07.03.26"},
      {{"--size", "600K", "--seed", "21", "--days", "12"}, "12", "12.03.26"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    std::vector<std::string> arguments = c.generator;
    arguments.insert(arguments.end(), {"--start", "01.03.2026", "-o", dir.file("days.log")});
    ASSERT_EQ(runCommand(loggenBinary(), arguments).exitCode, 0);
    const std::string name = c.generator[1] + " seed " + c.generator[3];
    const ProgramResult text = expectSameRuns(dir.file("days.log"), c.days, c.lastDate, name);
    EXPECT_EQ(text.exitCode, 0) << name;
    EXPECT_NE(text.out.find("Total traffic"), std::string::npos) << name;
  }
}

// A compressed log stays with the one pass, which reads it to its end: a
// stream damaged in the middle of the period gives no report.
TEST(DaysSideBySide, ADamagedCompressedLogEndsTheRunWithoutAReport) {
  ScratchDirectory dir;
  const std::string generated = dir.file("days.log");
  ASSERT_EQ(runCommand(loggenBinary(), {"--size", "1M", "--seed", "3", "--days", "5", "--start",
                                        "01.03.2026", "-o", generated})
                .exitCode,
            0);
  std::string compressed = gzipped(readFile(generated));
  // Past the gzip header, in the middle of the deflated stream.
  for (std::size_t i = compressed.size() / 2; i < compressed.size() / 2 + 64; ++i) {
    compressed[i] = static_cast<char>(compressed[i] ^ 0x5A);
  }
  const std::string path = dir.write("days.log.gz", compressed);
  for (const char* workers : kWorkerCounts) {
    DayWorkers chosen(workers);
    const ProgramResult run =
        runProgram({"--days", "5", path, englishLanguageFile(), "05.03.26"});
    EXPECT_EQ(run.exitCode, 2) << workers;
    EXPECT_TRUE(run.err.starts_with("cannot read log-file: ")) << run.err;
    EXPECT_EQ(run.out.find("Total traffic"), std::string::npos) << workers;
  }
}

}  // namespace
}  // namespace quillmet
