// The program's banner, usage text, messages and exit codes, as a user or a
// script sees them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/program_run.h"

namespace quillmet::testing {
namespace {

const std::string kBannerStart = "Quillmet/2 v3.4, ";

const std::string kUsage =
    "usage: quillmet logfile lng-file [{dd.mm.yy}|/y [/<show-list>]]\n"
    "       /y - use yesterday's date\n"
    "         <show-list> ::== <item>[<item>[<item>...]]\n"
    "           <item> ::== {g|w|t[{a|t|c|o|s|e}]|m}\n"
    "\n"
    "           g - show work-load Graph\n"
    "           w - show overall Work-load\n"
    "           t - show Traffic statistics\n"
    "               a - sort by Address\n"
    "               t - sort by Traffic\n"
    "               c - sort by Cps\n"
    "               o - sort by Online-time\n"
    "               s - sort by number of Sessions\n"
    "               e - sort by efficiency\n"
    "           m - show Mailer usage\n"
    "         <show-list> default is gwtam\n"
    "\n"
    "example: quillmet verlune.log verlune.lng /y /gwtcm\n"
    "       shows all statistics for yesterday with\n"
    "       traffic statistics sorted by CPS\n";

// The banner is one line and an empty line; returns what follows it.
std::string afterBanner(const std::string& out) {
  EXPECT_EQ(out.rfind(kBannerStart, 0), 0u) << out;
  const std::size_t end = out.find("\n\n");
  EXPECT_NE(end, std::string::npos) << out;
  EXPECT_EQ(out.find('\n'), end) << "the banner is a single line";
  return end == std::string::npos ? out : out.substr(end + 2);
}

std::string lngHeader(std::uint16_t entries, std::uint16_t poolSize) {
  std::string header = "\x1b(ad) Language file v0.0.1/a";
  header += static_cast<char>(entries & 0xFF);
  header += static_cast<char>(entries >> 8);
  header += static_cast<char>(poolSize & 0xFF);
  header += static_cast<char>(poolSize >> 8);
  return header;
}

TEST(CommandLine, TooFewArgumentsShowTheUsage) {
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"x.log"}}) {
    const ProgramResult run = runProgram(arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(afterBanner(run.out), kUsage);
    EXPECT_EQ(run.err, "");
  }
}

TEST(CommandLine, ADayArgumentThatIsNoDateShowsTheUsage) {
  ScratchDirectory dir;
  const std::string log = dir.write("empty.log", "");
  for (const char* day : {"/gwt", "/Y", "yesterday"}) {
    const ProgramResult run = runProgram({log, englishLanguageFile(), day});
    EXPECT_EQ(run.exitCode, 1) << day;
    EXPECT_EQ(afterBanner(run.out), kUsage) << day;
  }
}

TEST(CommandLine, FilesThatCannotBeOpened) {
  ScratchDirectory dir;
  const std::string log = dir.write("empty.log", "");
  const std::string missing = dir.file("missing");
  struct Case {
    std::string log;
    std::string language;
    std::string err;
  };
  const Case cases[] = {
      {log, missing, "cannot open lng-file: No such file or directory\n"},
      {missing, missing, "cannot open lng-file: No such file or directory\n"},
      {log, dir.path(), "cannot open lng-file: Is a directory\n"},
      {missing, englishLanguageFile(), "cannot open log-file: No such file or directory\n"},
      {dir.path(), englishLanguageFile(), "cannot open log-file: Is a directory\n"},
  };
  for (const Case& c : cases) {
    const ProgramResult run = runProgram({c.log, c.language, "1.1.00"});
    EXPECT_EQ(run.exitCode, 2) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(afterBanner(run.out), "") << c.err;
  }
}

TEST(CommandLine, LanguageFilesThatAreNotValid) {
  ScratchDirectory dir;
  const std::string log = dir.write("empty.log", "");
  struct Case {
    const char* name;
    std::string bytes;
    int exitCode;
    bool badHeader;  // else out of memory
  };
  std::string foreign = lngHeader(1, 4) + std::string(8, '\0');
  foreign[0] = 'X';
  std::string otherVersion = lngHeader(1, 4) + std::string(8, '\0');
  otherVersion[26] = '2';
  const Case cases[] = {
      {"empty", "", 3, true},
      {"short", lngHeader(1, 4).substr(0, 31), 3, true},
      {"foreign", foreign, 3, true},
      {"other version", otherVersion, 3, true},
      {"header only", lngHeader(3, 40), 3, true},
      {"index cut short", lngHeader(3, 40) + std::string(6, '\0'), 3, true},
      {"pool cut short", lngHeader(1, 40) + std::string(4 + 10, '\0'), 3, true},
      {"no entries", lngHeader(0, 40), 1, false},
      {"empty pool", lngHeader(1, 0) + std::string(4, '\0'), 1, false},
      {"index of 64 KiB", lngHeader(16384, 40), 1, false},
  };
  for (const Case& c : cases) {
    const std::string path = dir.write("bad.lng", c.bytes);
    const ProgramResult run = runProgram({log, path, "1.1.00"});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    const std::string expected = c.badHeader
        ? "\nfile " + path + " is not an lng file or compiler version mismatch"
        : std::string("\nnot anough memory");
    EXPECT_EQ(afterBanner(run.out), expected) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
  }
}

TEST(CommandLine, EmptyLineBeforeTheBannerOnlyWhenAppendingToAFile) {
  ScratchDirectory dir;
  const std::string out = dir.file("reports.txt");
  runProgram({}, out);
  const std::string first = readFile(out);
  EXPECT_EQ(first.rfind(kBannerStart, 0), 0u);
  runProgram({}, out);
  EXPECT_EQ(readFile(out), first + "\n" + first);
}

TEST(CommandLine, AFullDiskIsReportedNotHidden) {
  struct stat device {};
  ASSERT_TRUE(stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode))
      << "/dev/full is missing; scripts/setup.sh makes it";
  ScratchDirectory dir;
  const std::string log = dir.write("empty.log", "");
  const ProgramResult run = runProgram({log, englishLanguageFile(), "1.1.00"}, "/dev/full");
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_EQ(run.err, "cannot write reports: No space left on device\n");
}

// Reports longer than the output buffer meet the full disk while they are
// printed, not only at the end.
TEST(CommandLine, AFullDiskMidwayThroughLongReports) {
  ScratchDirectory dir;
  std::string log = std::string(10, '\xC4') + "  5 Mar 2000\n00:00:05  Mailer ready, line 1\n";
  for (int node = 1; node <= 300; ++node) {
    const std::string address = "2:5020/" + std::to_string(node);
    log += "10:00:05  MDM CONNECT 33600/ARQ/V34\n10:00:06  Handshake started\n"
           "10:00:07  Remote address " + address + "\n10:00:20  Session ended normally\n"
           "10:00:21  Sent 1000 bytes, received 2000 bytes\n";
  }
  const std::string path = dir.write("busy.log", log);
  const ProgramResult toFile = runProgram({path, englishLanguageFile(), "5.3.00"});
  ASSERT_EQ(toFile.exitCode, 0);
  ASSERT_GT(toFile.out.size(), 16384u);
  const ProgramResult run = runProgram({path, englishLanguageFile(), "5.3.00"}, "/dev/full");
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_EQ(run.err, "cannot write reports: No space left on device\n");
}

// A reader that has gone: the usual end by SIGPIPE, or, where the signal is
// ignored, the write error.
TEST(CommandLine, AClosedPipe) {
  ScratchDirectory dir;
  const std::string log = dir.write("empty.log", "");
  for (const bool ignored : {false, true}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    RunOptions options;
    options.stdoutDescriptor = ends[1];
    options.ignoreBrokenPipe = ignored;
    const ProgramResult run = runProgramWith({log, englishLanguageFile(), "1.1.00"}, options);
    close(ends[1]);
    if (ignored) {
      EXPECT_EQ(run.exitCode, 4);
      EXPECT_EQ(run.err, "cannot write reports: Broken pipe\n");
    } else {
      EXPECT_EQ(run.exitCode, 128 + SIGPIPE);
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST(CommandLine, AnEmptyLogGivesADayOffline) {
  ScratchDirectory dir;
  const std::string log = dir.write("empty.log", "");
  const ProgramResult run = runProgram({log, englishLanguageFile(), "5.3.00", "/w"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  const std::string reports = afterBanner(run.out);
  EXPECT_NE(reports.find(" 5 Mar 2000\n"), std::string::npos) << reports;
  EXPECT_NE(reports.find(std::string("\xB3Offline           \xFA\xFA \xB3 24h 00'\xB3   ") + "\xC4\xC4" +
                         "   \xB3  100%  \xB3\n"),
            std::string::npos)
      << reports;
}

// The day comes through the local-time conversions both ways; dates around
// and before 1970 and fields out of range must still name the right day.
TEST(CommandLine, TheDayArgumentNamesTheDayReported) {
  const struct {
    const char* argument;
    const char* dateText;
  } kDays[] = {
      {"5.3.00", "5 Mar 2000"},   {"15.03.2000", "15 Mar 2000"}, {"31.2.01", "3 Mar 2001"},
      {"1.13.99", "1 Jan 2000"},  {"1.1.70", "1 Jan 1970"},      {"0.1.70", "31 Dec 1969"},
      {"31.12.69", "31 Dec 1969"}, {"29.2.52", "29 Feb 1952"},   {"1.1.51", "1 Jan 1951"},
  };
  ScratchDirectory dir;
  const std::string log = dir.write("empty.log", "");
  for (const auto& day : kDays) {
    const ProgramResult run = runProgram({log, englishLanguageFile(), day.argument, "/gw"});
    EXPECT_EQ(run.exitCode, 0) << day.argument;
    const std::string reports = afterBanner(run.out);
    EXPECT_NE(reports.find(std::string(" ") + day.dateText + " statistics\n"), std::string::npos)
        << day.argument << "\n" << reports;
    EXPECT_NE(reports.find("(24 hours from 0:00)"), std::string::npos) << day.argument;
    EXPECT_NE(reports.find(std::string(" ") + day.dateText + "\n"), std::string::npos)
        << day.argument << ": the work-load table's title";
  }
}

}  // namespace
}  // namespace quillmet::testing
