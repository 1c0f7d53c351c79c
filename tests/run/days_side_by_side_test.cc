// A period's days scanned side by side give the run of the one pass over
// the log: the same bytes on standard output in every format, the same
// warnings on standard error, the same exit code, whatever the number of
// day scans.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "support/gzip_bytes.h"
#include "support/program_run.h"
#include "support/scan_fixture.h"

namespace quillmet::testing {
namespace {

// Sets QUILLMET_DAY_WORKERS, and the bytes of a plain log's stretches
// (QUILLMET_STRETCH_BYTES, none: as the log's size gives), for the runs in
// its scope.
class DayWorkers {
 public:
  explicit DayWorkers(const char* count, const char* stretchBytes = "") {
    setenv("QUILLMET_DAY_WORKERS", count, 1);
    setenv("QUILLMET_STRETCH_BYTES", stretchBytes, 1);
  }
  ~DayWorkers() {
    unsetenv("QUILLMET_DAY_WORKERS");
    unsetenv("QUILLMET_STRETCH_BYTES");
  }
};

// Side by side with one, two and many workers, over stretches of a line
// each, of a few lines, and as the log's size gives.
struct Workers {
  const char* count;
  const char* stretchBytes;
};
const Workers kWorkerCounts[] = {{"1", "1"}, {"2", "1"}, {"2", "300"}, {"16", ""}};
// For logs of megabytes: stretches of a few hundred lines and more.
const Workers kLargeLogWorkers[] = {{"1", "65536"}, {"2", "20011"}, {"16", "300007"}};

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
// The logs: one file's path, or --log and a path for each of several.
ProgramResult expectSameRuns(const std::vector<std::string>& logs, const std::string& days,
                             const std::string& lastDate, const std::string& name,
                             std::span<const Outputs> outputs = kOutputs,
                             std::span<const Workers> configurations = kWorkerCounts) {
  ProgramResult text;
  for (const Outputs& output : outputs) {
    std::vector<std::string> arguments = output.options;
    arguments.insert(arguments.end(), {"--days", days});
    arguments.insert(arguments.end(), logs.begin(), logs.end());
    arguments.insert(arguments.end(), {englishLanguageFile(), lastDate});
    ProgramResult onePass;
    {
      DayWorkers none("0");
      onePass = runProgram(arguments);
    }
    if (output.options.front() == "--links") text = onePass;
    for (const Workers& workers : configurations) {
      DayWorkers chosen(workers.count, workers.stretchBytes);
      const ProgramResult sideBySide = runProgram(arguments);
      const std::string where = name + ", " + output.label + ", " + workers.count +
                                " workers, stretches of " + workers.stretchBytes + " bytes";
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

struct SmallLog {
  const char* name;
  std::string log;
};

// Days cut at every kind of line.
std::vector<SmallLog> smallLogs() {
  const std::string longLine = std::string(255, 'x');
  return {
      {"a session open at midnight",
       logOf({kFirst, "10:00:00  Waiting for calls"}) +
           sessionFrom("23:58", "2:5020/7",
                   logOf({kSecond, "00:01:00  Session ended normally",
                          "00:01:01  Sent 1000 bytes, received 2000 bytes",
                          "09:00:00  Calling 2:5020/8 (phone)", "09:00:30  MDM BUSY", kThird,
                          "12:00:00  Mailer going offline"}))},
      {"a session over two midnights, and the day after the period inside one",
       logOf({kFirst}) +
           sessionFrom("23:00", "2:5020/1",
                   logOf({kSecond, "12:00:00  File transfer started", kThird,
                          "00:30:00  Session ended normally",
                          "00:30:01  Sent 1 bytes, received 2 bytes"})) +
           sessionFrom("23:50", "2:5020/2",
                   logOf({kAfter, "00:10:00  Session ended normally",
                          "00:10:01  Sent 5 bytes, received 6 bytes", "01:00:00  Waiting"}))},
      {"a restart inside a session",
       logOf({kFirst}) +
           sessionFrom("10:00", "2:5020/9",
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
       logOf({kFirst}) + sessionFrom("23:58", "2:5020/4", logOf({kSecond})) +
           "00:02:00  Session ended normally"},
      {"nothing of the period", logOf({daySeparator("5 Mar 2000"), "10:00:00  Waiting"})},
      {"a clock that ran past the period and back",
       logOf({daySeparator("28 Feb 2000"), "10:00:00  Waiting", daySeparator("5 Mar 2000"),
              "10:30:00  Waiting", kSecond, "11:00:00  Mailer going offline", kThird,
              "12:00:00  Waiting"})},
      {"separators and no line after them", logOf({kFirst, kSecond, kThird})},
      {"nine lines that match nothing", logOf({kFirst}) + quietLines(10, 3) + logOf({kSecond}) +
                                            quietLines(11, 2) + logOf({kThird}) +
                                            quietLines(12, 2)},
      {"ten lines that match nothing", logOf({kFirst}) + quietLines(10, 3) + logOf({kSecond}) +
                                           quietLines(11, 2) + logOf({kThird}) +
                                           quietLines(12, 3)},
  };
}

TEST(DaysSideBySide, SmallLogsGiveTheRunsOfTheOnePass) {
  for (const SmallLog& c : smallLogs()) {
    ScratchDirectory dir;
    const std::string path = dir.write("days.log", c.log);
    const ProgramResult text = expectSameRuns({path}, "3", "03.03.00", c.name);
    EXPECT_EQ(text.exitCode, 0) << c.name;
  }
}

// Generated logs: sessions over midnight, separators inside sessions and
// offline stretches to the end of a day, in a period that takes the whole
// log and in one whose last day is followed by the next.
struct GeneratedLog {
  std::vector<std::string> generator;
  const char* days = "";
  const char* lastDate = "";
};
const GeneratedLog kGeneratedLogs[] = {
    {{"--size", "2M", "--seed", "5", "--days", "9"}, "9", "09.03.26"},
    {{"--size", "3M", "--seed", "9", "--days", "9", "--station", "hub"}, "6", "07.03.26"},
    {{"--size", "600K", "--seed", "21", "--days", "12"}, "12", "12.03.26"},
};

bool generate(const GeneratedLog& log, const std::string& path) {
  std::vector<std::string> arguments = log.generator;
  arguments.insert(arguments.end(), {"--start", "01.03.2026", "-o", path});
  return runCommand(loggenBinary(), arguments).exitCode == 0;
}

TEST(DaysSideBySide, GeneratedLogsGiveTheRunsOfTheOnePass) {
  for (const GeneratedLog& c : kGeneratedLogs) {
    ScratchDirectory dir;
    ASSERT_TRUE(generate(c, dir.file("days.log")));
    const std::string name = c.generator[1] + " seed " + c.generator[3];
    const ProgramResult text = expectSameRuns({dir.file("days.log")}, c.days, c.lastDate, name,
                                              kOutputs, kLargeLogWorkers);
    EXPECT_EQ(text.exitCode, 0) << name;
    EXPECT_NE(text.out.find("Total traffic"), std::string::npos) << name;
  }
}

// A compressed log stays with the one pass, which reads it to its end: a
// stream damaged in the middle of the period gives no report.
TEST(DaysSideBySide, ADamagedCompressedLogEndsTheRunWithoutAReport) {
  ScratchDirectory dir;
  const std::string generated = dir.file("days.log");
  ASSERT_TRUE(generate({{"--size", "1M", "--seed", "3", "--days", "5"}}, generated));
  std::string compressed = gzipped(readFile(generated));
  // Past the gzip header, in the middle of the deflated stream.
  for (std::size_t i = compressed.size() / 2; i < compressed.size() / 2 + 64; ++i) {
    compressed[i] = static_cast<char>(compressed[i] ^ 0x5A);
  }
  const std::string path = dir.write("days.log.gz", compressed);
  for (const Workers& workers : kWorkerCounts) {
    DayWorkers chosen(workers.count, workers.stretchBytes);
    const ProgramResult run =
        runProgram({"--days", "5", path, englishLanguageFile(), "05.03.26"});
    EXPECT_EQ(run.exitCode, 2) << workers.count;
    EXPECT_TRUE(run.err.starts_with("cannot read log-file: ")) << run.err;
    EXPECT_EQ(run.out.find("Total traffic"), std::string::npos) << workers.count;
  }
}

// The log's lines, each with its line end.
std::vector<std::string> linesOf(const std::string& log) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = std::min(log.find('\n', start), log.size() - 1) + 1;
    lines.push_back(log.substr(start, end - start));
    start = end;
  }
  return lines;
}

// The indexes of the lines after the first that begin as a day separator.
std::vector<std::size_t> separatorLines(const std::vector<std::string>& lines) {
  std::vector<std::size_t> found;
  for (std::size_t line = 1; line < lines.size(); ++line) {
    if (lines[line].starts_with(kDaySeparatorMark)) found.push_back(line);
  }
  return found;
}

// The log cut before each of the lines given (in order), as files that
// logrotate could have left: each modified after the one before it, so
// that a file without a day separator goes back where it was cut from;
// those that `compress` picks are compressed. Returns --log and a path for
// each, in the order of the cuts.
std::vector<std::string> rotatedLogs(const ScratchDirectory& dir, const std::string& log,
                                     const std::vector<std::size_t>& cuts,
                                     const std::function<bool(std::size_t)>& compress) {
  const std::vector<std::string> lines = linesOf(log);
  std::vector<std::string> arguments;
  const auto modified = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::size_t from = 0;
  for (std::size_t part = 0; part <= cuts.size(); ++part) {
    const std::size_t to = part < cuts.size() ? cuts[part] : lines.size();
    std::string text;
    for (std::size_t line = from; line < to; ++line) text += lines[line];
    from = to;
    const bool compressed = compress(part);
    const std::string path = dir.write("log." + std::to_string(part) + (compressed ? ".gz" : ""),
                                       compressed ? gzipped(text) : text);
    std::filesystem::last_write_time(path, modified + std::chrono::seconds(part));
    arguments.insert(arguments.end(), {"--log", path});
  }
  return arguments;
}

const Outputs kTextOnly[] = {kOutputs[0]};

// Rotated logs: the period's days come from several files, read side by
// side, the log cut at every line of the small logs.
TEST(DaysSideBySide, RotatedSmallLogsGiveTheRunsOfTheOnePass) {
  for (const SmallLog& c : smallLogs()) {
    const std::size_t lineCount = linesOf(c.log).size();
    for (std::size_t cut = 1; cut < lineCount; ++cut) {
      ScratchDirectory dir;
      const std::vector<std::string> logs =
          rotatedLogs(dir, c.log, {cut}, [cut](std::size_t part) { return part == cut % 2; });
      const std::string name = std::string(c.name) + ", cut before line " + std::to_string(cut);
      const ProgramResult text = expectSameRuns(logs, "3", "03.03.00", name, kTextOnly);
      EXPECT_EQ(text.exitCode, 0) << name;
    }
    // In three, every way of writing the reports.
    ScratchDirectory dir;
    const std::vector<std::string> logs = rotatedLogs(
        dir, c.log, {lineCount / 3, 2 * lineCount / 3}, [](std::size_t part) { return part != 1; });
    expectSameRuns(logs, "3", "03.03.00", std::string(c.name) + ", in three");
  }
}

// Generated logs cut at day separators, as a daily rotation does, and
// inside days, as one at a fixed hour or by size does; the files given
// newest first.
TEST(DaysSideBySide, RotatedGeneratedLogsGiveTheRunsOfTheOnePass) {
  for (const GeneratedLog& c : kGeneratedLogs) {
    ScratchDirectory dir;
    ASSERT_TRUE(generate(c, dir.file("days.log")));
    const std::string log = readFile(dir.file("days.log"));
    const std::vector<std::string> lines = linesOf(log);
    const std::vector<std::size_t> atSeparators = separatorLines(lines);
    std::vector<std::size_t> insideDays;
    for (std::size_t line = lines.size() / 7; line < lines.size(); line += lines.size() / 7) {
      insideDays.push_back(line);
    }
    const std::string name = c.generator[1] + " seed " + c.generator[3];
    for (const auto& [how, cuts] : {std::pair{"at separators", atSeparators},
                                   std::pair{"inside days", insideDays}}) {
      ScratchDirectory parts;
      std::vector<std::string> logs =
          rotatedLogs(parts, log, cuts, [](std::size_t part) { return part % 3 != 0; });
      std::vector<std::string> newestFirst;
      for (std::size_t i = logs.size(); i >= 2; i -= 2) {
        newestFirst.insert(newestFirst.end(), {logs[i - 2], logs[i - 1]});
      }
      const ProgramResult text = expectSameRuns(newestFirst, c.days, c.lastDate, name + " " + how);
      EXPECT_EQ(text.exitCode, 0) << name;
      EXPECT_NE(text.out.find("Total traffic"), std::string::npos) << name;
    }
  }
}

// A damaged file anywhere in the period ends the run with what the one
// pass says of it, whichever scan read it.
TEST(DaysSideBySide, ADamagedRotatedLogEndsTheRunWithoutAReport) {
  ScratchDirectory dir;
  ASSERT_TRUE(generate({{"--size", "1M", "--seed", "3", "--days", "6"}}, dir.file("days.log")));
  const std::string log = readFile(dir.file("days.log"));
  // Each file begins with a separator, which the ordering of the files
  // finds before the damage; the scan comes upon it.
  const std::vector<std::size_t> separators = separatorLines(linesOf(log));
  ASSERT_GE(separators.size(), 5u);
  std::vector<std::size_t> cuts;
  for (std::size_t part = 0; part < 5; ++part) {
    cuts.push_back(separators[part * separators.size() / 5]);
  }
  for (std::size_t damaged = 0; damaged < 6; damaged += 2) {
    ScratchDirectory parts;
    const std::vector<std::string> logs =
        rotatedLogs(parts, log, cuts, [](std::size_t) { return true; });
    const std::string path = logs[2 * damaged + 1];
    std::string compressed = readFile(path);
    for (std::size_t i = compressed.size() / 2; i < compressed.size() / 2 + 64; ++i) {
      compressed[i] = static_cast<char>(compressed[i] ^ 0x5A);
    }
    parts.write(std::filesystem::path(path).filename().string(), compressed);
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::hours(1) +
                                               std::chrono::seconds(damaged));
    const ProgramResult text = expectSameRuns(logs, "6", "06.03.26",
                                              "file " + std::to_string(damaged) + " damaged");
    EXPECT_EQ(text.exitCode, 2) << damaged;
    EXPECT_TRUE(text.err.starts_with("cannot read log-file: " + path + ": ")) << text.err;
    EXPECT_EQ(text.out.find("Total traffic"), std::string::npos) << damaged;
  }
}

// Days saved into a store from rotated logs side by side are the days the
// one pass saves.
TEST(DaysSideBySide, RotatedLogsSaveTheDaysOfTheOnePass) {
  ScratchDirectory dir;
  ASSERT_TRUE(generate({{"--size", "2M", "--seed", "7", "--days", "9"}}, dir.file("days.log")));
  const std::string log = readFile(dir.file("days.log"));
  const std::size_t lineCount = linesOf(log).size();
  const std::vector<std::string> logs = rotatedLogs(
      dir, log, {lineCount / 4, lineCount / 2, 3 * lineCount / 4},
      [](std::size_t part) { return part % 2 == 0; });
  auto save = [&](const char* workers, const std::string& store) {
    DayWorkers chosen(workers);
    std::vector<std::string> arguments{"--days", "9", "--store", store};
    arguments.insert(arguments.end(), logs.begin(), logs.end());
    arguments.insert(arguments.end(), {englishLanguageFile(), "09.03.26"});
    return runProgram(arguments);
  };
  const ProgramResult onePass = save("0", dir.file("one.qms"));
  ASSERT_EQ(onePass.exitCode, 0) << onePass.err;
  const std::string dump = runCommand(SQLITE3_SHELL, {dir.file("one.qms"), ".dump"}).out;
  EXPECT_NE(dump.find("2026-03-09"), std::string::npos);
  for (const Workers& workers : kWorkerCounts) {
    const std::string store =
        dir.file(std::string("side-") + workers.count + "-" + workers.stretchBytes + ".qms");
    const ProgramResult sideBySide = save(workers.count, store);
    EXPECT_EQ(sideBySide.exitCode, 0) << sideBySide.err;
    EXPECT_EQ(sideBySide.out, onePass.out) << workers.count;
    EXPECT_TRUE(runCommand(SQLITE3_SHELL, {store, ".dump"}).out == dump) << workers.count;
  }
}

}  // namespace
}  // namespace quillmet
