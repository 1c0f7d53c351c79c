// The program's banner, usage text, messages and exit codes, as a user or a
// script sees them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/help_text.h"
#include "support/program_run.h"

namespace quillmet::testing {
namespace {

// Compared only as a prefix, because the rest of the banner line is not spelled out in these
// tests. The test of --version takes that rest from a real run. The 3.4 stands in the expected
// version lines as well and has to change together with this one.
const std::string kBannerStart = "Quillmet/2 v3.4, ";

// Compared in full, line breaks included, so a change to the program's usage text has to be made
// here too. Its first line also serves as an expected line in the table of command lines.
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
  // The checks are EXPECT, not ASSERT, since GoogleTest's fatal checks do not compile in a
  // function that returns a value. Searching backwards from position 0 can match only at the very
  // start.
  EXPECT_EQ(out.rfind(kBannerStart, 0), 0u) << out;
  const std::size_t end = out.find("\n\n");
  EXPECT_NE(end, std::string::npos) << out;
  // The first line break must be the one that begins the empty line; a banner of two lines would
  // have an earlier one.
  EXPECT_EQ(out.find('\n'), end) << "the banner is a single line";
  // Without the guard npos + 2 would wrap to 1 and cut off one character. The whole text is
  // returned instead, so the caller's comparison shows it.
  return end == std::string::npos ? out : out.substr(end + 2);
}

// Builds the 32 bytes that open a language file: 28 of text, then the number of entries and the
// size of the pool, 16 bits each with the low byte first. For 16384 entries, 0x4000, the bytes are
// 00 and 40. The numbers need not agree with the body the caller adds, which is how the cut and
// empty files below are made.
std::string lngHeader(std::uint16_t entries, std::uint16_t poolSize) {
  std::string header = "\x1b(ad) Language file v0.0.1/a";
  header += static_cast<char>(entries & 0xFF);
  header += static_cast<char>(entries >> 8);
  header += static_cast<char>(poolSize & 0xFF);
  header += static_cast<char>(poolSize >> 8);
  return header;
}

// No argument at all and a log without a language file both fall short. The usage goes to standard
// output even though the exit code tells of a failure.
TEST(CommandLine, TooFewArgumentsShowTheUsage) {
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"x.log"}}) {
    const ProgramResult run = runProgram(arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(afterBanner(run.out), kUsage);
    EXPECT_EQ(run.err, "");
  }
}

// Both files can be opened, so only the third argument is at fault: a word, a date that does not
// exist, and an option standing where the day is read. Standard error is left out of the checks,
// because --help in that place also draws a warning, which the table of command lines covers.
TEST(CommandLine, ADayArgumentThatIsNoDateShowsTheUsage) {
  ScratchDirectory dir;
  const std::string log = dir.write("empty.log", "");
  for (const char* day : {"yesterday", "2000-02-30", "--help"}) {
    const ProgramResult run = runProgram({log, englishLanguageFile(), day});
    EXPECT_EQ(run.exitCode, 1) << day;
    EXPECT_EQ(afterBanner(run.out), kUsage) << day;
  }
}

// The language file is tried before the log: with both missing, the message names the lng-file. A
// directory in place of either file fails in the same way, with the system's own error text and
// exit code 2.
TEST(CommandLine, FilesThatCannotBeOpened) {
  ScratchDirectory dir;
  const std::string log = dir.write("empty.log", "");
  // Only a path; no file is made there.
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
    // The banner is out before the files are opened, so it is there even in a run that fails, and
    // nothing follows it.
    EXPECT_EQ(afterBanner(run.out), "") << c.err;
  }
}

// There are two kinds of failure, both told on standard output. A header that is not recognised or
// a file shorter than its header says gives exit code 3; a size of zero or an index of 64 KiB
// gives 1 and the message about memory.
TEST(CommandLine, LanguageFilesThatAreNotValid) {
  ScratchDirectory dir;
  const std::string log = dir.write("empty.log", "");
  struct Case {
    const char* name;
    std::string bytes;
    int exitCode;
    bool badHeader;  // else out of memory
  };
  // One entry has 4 bytes of index, and with a pool of 4 that makes the 8 bytes added here. The
  // file is complete, so the one byte changed in its header is the only reason to refuse it.
  std::string foreign = lngHeader(1, 4) + std::string(8, '\0');
  foreign[0] = 'X';
  std::string otherVersion = lngHeader(1, 4) + std::string(8, '\0');
  otherVersion[26] = '2';
  // The sizes follow from 4 bytes of index for an entry. Three entries need 12 bytes and get 6, a
  // pool of 40 gets 10 after its index, and 16384 entries make 65536 bytes. The header cut to 31
  // bytes lacks just its last one.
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
    // Both messages begin with a line break and end without one, and the comparison is exact.
    const std::string expected = c.badHeader
        ? "\nfile " + path + " is not an lng file or compiler version mismatch"
        : std::string("\nnot anough memory");
    EXPECT_EQ(afterBanner(run.out), expected) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
  }
}

TEST(CommandLine, EmptyLineBeforeTheBannerOnlyWhenAppendingToAFile) {
  ScratchDirectory dir;
  // The file does not exist before the first run, which therefore starts with the banner. The
  // second run finds that output in place and writes one line break before its own.
  const std::string out = dir.file("reports.txt");
  runProgram({}, out);
  const std::string first = readFile(out);
  EXPECT_EQ(first.rfind(kBannerStart, 0), 0u);
  runProgram({}, out);
  EXPECT_EQ(readFile(out), first + "\n" + first);
}

// One byte in the file is enough for the empty line; an empty file gets
// none.
TEST(CommandLine, TheEmptyLineBeforeTheBannerNeedsOneByteInTheFile) {
  ScratchDirectory dir;
  // Captured output has no empty line in front, so it can follow each expected prefix as it is.
  const std::string reports = runProgram({}).out;
  // The prefix holds the earlier contents as well as the added line break: "x" becomes "x\n", and
  // a file of one line break then has two.
  const struct {
    std::string before;
    std::string prefix;  // what stands before the banner afterwards
  } kCases[] = {
      {"", ""},
      {"x", "x\n"},
      {"\n", "\n\n"},
  };
  for (const auto& c : kCases) {
    const std::string file = dir.write("reports.txt", c.before);
    runProgram({}, file);
    EXPECT_EQ(readFile(file), c.prefix + reports) << ::testing::PrintToString(c.before);
  }
}

TEST(CommandLine, AFullDiskIsReportedNotHidden) {
  // On Linux every write to this device fails with ENOSPC. It has to be a character device: a
  // plain file of that name would simply take the output, and the run would end well. The word
  // struct is needed because the function stat hides the type of the same name.
  struct stat device {};
  ASSERT_TRUE(stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode))
      << "/dev/full is missing; scripts/setup.sh makes it";
  ScratchDirectory dir;
  const std::string log = dir.write("empty.log", "");
  const ProgramResult run = runProgram({log, englishLanguageFile(), "1.1.00"}, "/dev/full");
  EXPECT_EQ(run.exitCode, 4);
  // A warning does not stop the run, so the one about the empty log comes first and the write
  // error after it.
  EXPECT_EQ(run.err,
            "quillmet: warning: no line of 1 Jan 2000 in the log\n"
            "cannot write reports: No space left on device\n");
}

// Reports longer than the output buffer meet the full disk while they are
// printed, not only at the end.
TEST(CommandLine, AFullDiskMidwayThroughLongReports) {
  ScratchDirectory dir;
  std::string log = std::string(10, '\xC4') + "  5 Mar 2000\n00:00:05  Mailer ready, line 1\n";
  // Each session has a remote address of its own, 2:5020/1 to 2:5020/300, so that the traffic
  // statistics cannot gather them in one row and the reports grow long.
  for (int node = 1; node <= 300; ++node) {
    const std::string address = "2:5020/" + std::to_string(node);
    log += "10:00:05  MDM CONNECT 33600/ARQ/V34\n10:00:06  Handshake started\n"
           "10:00:07  Remote address " + address + "\n10:00:20  Session ended normally\n"
           "10:00:21  Sent 1000 bytes, received 2000 bytes\n";
  }
  const std::string path = dir.write("busy.log", log);
  // The same command line runs first with its output captured, to prove that the reports are
  // longer than 16384 bytes. If they were short, the run into the full device would show no more
  // than the test above.
  const ProgramResult toFile = runProgram({path, englishLanguageFile(), "5.3.00"});
  ASSERT_EQ(toFile.exitCode, 0);
  ASSERT_GT(toFile.out.size(), 16384u);
  const ProgramResult run = runProgram({path, englishLanguageFile(), "5.3.00"}, "/dev/full");
  EXPECT_EQ(run.exitCode, 4);
  // The log has lines of 5 Mar 2000, so here the write error stands alone, without a warning
  // before it.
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
    // The read end is closed before the program starts, so its first write finds no reader,
    // whatever the timing.
    close(ends[0]);
    RunOptions options;
    options.stdoutDescriptor = ends[1];
    options.ignoreBrokenPipe = ignored;
    const ProgramResult run = runProgramWith({log, englishLanguageFile(), "1.1.00"}, options);
    // This process still holds the write end after the run and has to give it back in each round.
    close(ends[1]);
    if (ignored) {
      EXPECT_EQ(run.exitCode, 4);
      EXPECT_EQ(run.err,
                "quillmet: warning: no line of 1 Jan 2000 in the log\n"
                "cannot write reports: Broken pipe\n");
    } else {
      // An end by signal is given as a shell gives it, 128 plus the number of the signal: 128 + 13
      // = 141 on Linux.
      EXPECT_EQ(run.exitCode, 128 + SIGPIPE);
      // With the signal ignored, the same command line warns about the empty log. Nothing on
      // standard error here means that the signal ends the run at a write that comes before that
      // warning.
      EXPECT_EQ(run.err, "");
    }
  }
}

// A log without a line is no error: the run warns, exits with 0 and counts all 24 hours of the day
// as offline.
TEST(CommandLine, AnEmptyLogGivesADayOffline) {
  ScratchDirectory dir;
  const std::string log = dir.write("empty.log", "");
  const ProgramResult run = runProgram({log, englishLanguageFile(), "5.3.00", "/w"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "quillmet: warning: no line of 5 Mar 2000 in the log\n");
  const std::string reports = afterBanner(run.out);
  EXPECT_NE(reports.find(" 5 Mar 2000\n"), std::string::npos) << reports;
  // The Offline row in raw bytes: 0xB3 is the frame, 0xFA the mark of offline cells, and two bytes
  // 0xC4 stand where other rows have their share of the work time.
  EXPECT_NE(reports.find(std::string("\xB3Offline           \xFA\xFA \xB3 24h 00'\xB3   ") + "\xC4\xC4" +
                         "   \xB3  100%  \xB3\n"),
            std::string::npos)
      << reports;
}

// The day comes through the local-time conversions both ways; dates around
// and before 1970 and fields out of range must still name the right day.
TEST(CommandLine, TheDayArgumentNamesTheDayReported) {
  // Fields out of range carry over, as mktime does it: February 2001 has 28 days, so 31.2.01 is 3
  // March; month 13 of 1999 is January 2000; day 0 is the last day of the month before. Years of
  // two digits fall in either century: 01 is 2001 and 51 is 1951. Days before 1970 have negative
  // times in universal time, which must not be taken for a failed conversion.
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
    // Both reports are asked for because each prints the date in a title of its own.
    const ProgramResult run = runProgram({log, englishLanguageFile(), day.argument, "/gw"});
    EXPECT_EQ(run.exitCode, 0) << day.argument;
    const std::string reports = afterBanner(run.out);
    EXPECT_NE(reports.find(std::string(" ") + day.dateText + " statistics\n"), std::string::npos)
        << day.argument << "\n" << reports;
    EXPECT_NE(reports.find("(24 hours from 0:00)"), std::string::npos) << day.argument;
    // Here the line ends right after the date. In the title looked for above the word "statistics"
    // follows it, so that title cannot satisfy this check.
    EXPECT_NE(reports.find(std::string(" ") + day.dateText + "\n"), std::string::npos)
        << day.argument << ": the work-load table's title";
  }
}

// What --help and --version print is all they print: no banner, and no
// empty line when appended to a file.
TEST(CommandLine, HelpAndVersionPrintOnlyTheirAnswer) {
  ScratchDirectory dir;
  const ProgramResult plain = runProgram({});
  const std::string bannerLine = plain.out.substr(0, plain.out.find('\n'));
  // The expected answer is built from the banner of the same program: its line without the fixed
  // start, put after "quillmet 3.4". The rest of the banner thus needs no literal here.
  const std::string version =
      "quillmet 3.4\n" + bannerLine.substr(kBannerStart.size()) + "\n";
  const struct {
    std::vector<std::string> arguments;
    std::string out;
  } kAnswers[] = {
      {{"--help"}, helpText()},
      {{"--help", englishLanguageFile()}, helpText()},
      {{"--version"}, version},
      {{"--version", "x.log", "y.lng", "5.3.00"}, version},
  };
  for (const auto& answer : kAnswers) {
    const std::string name = ::testing::PrintToString(answer.arguments);
    const ProgramResult run = runProgram(answer.arguments);
    EXPECT_EQ(run.exitCode, 0) << name;
    EXPECT_EQ(run.out, answer.out) << name;
    EXPECT_EQ(run.err, "") << name;
    // The file already has bytes in it, which before a banner would bring an empty line. The
    // answer must follow the old text directly.
    const std::string file = dir.write("reports.txt", "earlier reports\n");
    runProgram(answer.arguments, file);
    EXPECT_EQ(readFile(file), "earlier reports\n" + answer.out) << name;
  }
  // The expected text comes from a run itself, so an empty rest of the banner would agree with
  // itself. This check holds it to a word that has to be there.
  EXPECT_NE(version.find(" statistics "), std::string::npos) << version;
}

// The two streams are split: the message about the option goes to standard error, the banner and
// the usage to standard output.
TEST(CommandLine, AnOptionErrorNamesTheOptionThenShowsTheUsage) {
  const ProgramResult run = runProgram({"--x", englishLanguageFile()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quillmet: unknown option --x\n");
  EXPECT_EQ(afterBanner(run.out), kUsage);
}

// "1 Jan 2000": the date text of a calendar time in universal time, as the
// program writes it under TZ=UTC0.
std::string utcDateText(std::time_t time) {
  // Spelled out so that the locale has no say in the names, as it would have with strftime.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm date{};
  gmtime_r(&time, &date);
  // The day gets no leading zero, as in "5 Mar 2000". tm_year counts from 1900, so the year 2000
  // is stored there as 100.
  return std::to_string(date.tm_mday) + " " + kMonths[date.tm_mon] + " " +
         std::to_string(date.tm_year + 1900);
}

// The line that opens a day in the log: ten bytes 0xC4, two spaces, then the date.
std::string separatorOf(const std::string& dateText) {
  return std::string(10, '\xC4') + "  " + dateText + "  sample station\n";
}

// One session, with the traffic line after it, at 10 o'clock.
const char kSession[] =
    "10:00:00  Calling 2:5020/52 (+7-095-555-0152)\n"
    "10:00:05  MDM CONNECT 33600/ARQ/V34\n"
    "10:00:06  Handshake started\n"
    "10:00:07  Remote address 2:5020/52\n"
    "10:00:20  Session ended normally\n"
    "10:00:21  Sent 1000 bytes, received 2000 bytes\n";

// The files the command lines of the table below name.
class CommandLineFiles {
 public:
  // The caller passes the time it measures the run against. Only YLOG depends on it, with the
  // sections of the day before and of the day itself; the other logs have fixed dates.
  explicit CommandLineFiles(std::time_t now) {
    // Going back 86400 seconds gives the day before without exception, since universal time has no
    // clock changes.
    const std::string yesterday = utcDateText(now - 86400);
    // 5 Mar 2000 with a session; 8 Mar 2000 without a line.
    files_["LOG"] = dir_.write("day.log", separatorOf("5 Mar 2000") +
                                              "00:00:05  Mailer ready, line 1\n" + kSession +
                                              separatorOf("8 Mar 2000") + separatorOf("9 Mar 2000") +
                                              "09:00:00  Mailer ready, line 1\n");
    files_["YLOG"] = dir_.write("yesterday.log", separatorOf(yesterday) + kSession +
                                                     separatorOf(utcDateText(now)));
    // A day written in a language other than the language file's, and a
    // quiet day of a few lines the analysis passes over.
    std::string foreign = separatorOf("5 Mar 2000");
    // Twelve lines, 10:10 to 10:21, none in the wording of the language file. Ten are enough for
    // the warning that nothing matched, while QUIET below has three lines and stays under that
    // number.
    for (int minute = 10; minute < 22; ++minute) {
      const std::string at = "10:" + std::to_string(minute) + ":00  ";
      foreign += at + (minute % 2 == 0 ? "Anruf bei 2:5020/52\n" : "Sitzung beendet\n");
    }
    files_["FOREIGN"] = dir_.write("foreign.log", foreign);
    files_["QUIET"] = dir_.write("quiet.log", separatorOf("5 Mar 2000") +
                                                  "00:00:05  Mailer ready, line 1\n"
                                                  "00:00:06  Waiting for calls\n"
                                                  "12:00:00  Waiting for calls\n");
    files_["LNG"] = englishLanguageFile();
    // These two numbers are the ones the warning about lacking messages is expected to list, in
    // this order.
    files_["PARTIAL"] = compile("partial", withoutMessages({"1080 ", "1159 "}));
    // A valid language file, but with messages 1 and 2 only, so that none of the 54 the analysis
    // needs is in it.
    files_["NONE"] = compile("none", "1 Hello\n2 World\n");
    files_["MISSING"] = dir_.file("missing");
  }

  // Only a whole argument is looked up: "LOG" becomes a path, while "5.3.00" or a LOG inside a
  // longer argument stays as it is.
  std::vector<std::string> expand(const std::vector<std::string>& arguments) const {
    std::vector<std::string> expanded;
    for (const std::string& argument : arguments) {
      const auto file = files_.find(argument);
      expanded.push_back(file == files_.end() ? argument : file->second);
    }
    return expanded;
  }

  // A text with each word that names a file expanded.
  std::string expandWords(const std::string& text) const {
    std::string expanded;
    // The spaces are put back one for one, so the text keeps its form. After the last word find
    // returns npos, which min turns into the end of the text; at then goes one past it and the
    // loop ends. An empty text makes one round with an empty word.
    for (std::size_t at = 0; at <= text.size();) {
      const std::size_t end = std::min(text.find(' ', at), text.size());
      const std::string word = text.substr(at, end - at);
      const auto file = files_.find(word);
      expanded += file == files_.end() ? word : file->second;
      if (end < text.size()) expanded += ' ';
      at = end + 1;
    }
    return expanded;
  }

 private:
  // The example language source without the messages of the numbers given.
  static std::string withoutMessages(std::initializer_list<std::string> numbers) {
    const std::string source = readFile(sourcePath("examples/english.txt"));
    std::string kept;
    for (std::size_t at = 0; at < source.size();) {
      // Takes one line together with its line break. If the last line has none, npos is cut to
      // size() - 1, and adding 1 gives the end of the text. The loop runs only while there is text
      // left, so size() - 1 cannot wrap.
      const std::size_t end = std::min(source.find('\n', at), source.size() - 1) + 1;
      const std::string line = source.substr(at, end - at);
      at = end;
      bool dropped = false;
      // The numbers are passed with the space that follows them, so "1080 " does not drop a
      // message whose longer number merely begins with 1080.
      for (const std::string& number : numbers) dropped = dropped || line.rfind(number, 0) == 0;
      if (!dropped) kept += line;
    }
    return kept;
  }

  // Writes the source as text and has the LNGWRITE_BINARY program turn it into a language file.
  // The path is returned even after a failure, which is recorded but not fatal, because the
  // function has to return a value.
  std::string compile(const std::string& name, const std::string& source) const {
    const std::string compiled = dir_.file(name + ".lng");
    const ProgramResult made = runCommand(LNGWRITE_BINARY, {dir_.write(name + ".txt", source), compiled});
    EXPECT_EQ(made.exitCode, 0) << name << ": " << made.err;
    return compiled;
  }

  ScratchDirectory dir_;
  std::map<std::string, std::string> files_;
};

enum class Stream { out, err };

// The first line of a stream: of standard output after the banner when
// there is one.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Command lines with the options, the dates and the warnings: where the
// run's first line of note goes, what it says, and the exit code. A run
// whose first line is on standard output writes nothing to standard error.
// LOG and the other names in capitals stand for the files above;
// YESTERDAY and LASTDAY in the expected line for the dates of yesterday and
// of the start of the last 24 hours.
TEST(CommandLine, EachCommandLineGivesItsFirstLineAndExitCode) {
  const std::string kUsageLine = firstLine(kUsage);
  const std::string kHelpLine = firstLine(helpText());
  const std::string kTraffic5Mar = "Traffic statistics for 5 Mar 2000 (sorted by address)";
  // Month 99 of 1999 carries over to March 2007, and day 99 from there is 7 June, as March, April
  // and May have 31 + 30 + 31 = 92 days. After "--", or with a single dash, a word is a file name,
  // so "-h" is reported as a log that cannot be opened. Of two options in front the first decides:
  // "--version --help" prints the version.
  const struct Case {
    std::vector<std::string> arguments;
    bool banner;
    Stream stream;
    std::string line;
    int exitCode;
  } kCases[] = {
      // Options.
      {{"--help"}, false, Stream::out, kHelpLine, 0},
      {{"--help", "LNG"}, false, Stream::out, kHelpLine, 0},
      {{"--help", "LOG", "LNG", "5.3.00"}, false, Stream::out, kHelpLine, 0},
      {{"--version"}, false, Stream::out, "quillmet 3.4", 0},
      {{"--version", "--help"}, false, Stream::out, "quillmet 3.4", 0},
      {{"--x"}, true, Stream::err, "quillmet: unknown option --x", 1},
      {{"--x=1", "LOG", "LNG"}, true, Stream::err, "quillmet: unknown option --x", 1},
      {{"--x", "--help"}, true, Stream::err, "quillmet: unknown option --x", 1},
      {{"--Help"}, true, Stream::err, "quillmet: unknown option --Help", 1},
      {{"--help=yes"}, true, Stream::err, "quillmet: option --help takes no value", 1},
      {{"--"}, true, Stream::out, kUsageLine, 1},
      {{"--", "LOG", "LNG", "5.3.00", "/t"}, true, Stream::out, kTraffic5Mar, 0},
      {{"--", "--help", "LNG"}, true, Stream::err, "cannot open log-file: No such file or directory", 2},
      {{"-h", "LNG"}, true, Stream::err, "cannot open log-file: No such file or directory", 2},
      {{"LOG", "LNG", "--help"}, true, Stream::err,
       "quillmet: warning: options after the file names are not read as options: --help; write "
       "them first: quillmet --help LOG LNG", 1},
      // Dates.
      {{"LOG", "LNG", "5.3.00", "/t"}, true, Stream::out, kTraffic5Mar, 0},
      {{"LOG", "LNG", "05.03.2000", "/t"}, true, Stream::out, kTraffic5Mar, 0},
      {{"LOG", "LNG", "2000-03-05", "/t"}, true, Stream::out, kTraffic5Mar, 0},
      {{"LOG", "LNG", "2000-3-5", "/tc"}, true, Stream::out,
       "Traffic statistics for 5 Mar 2000 (sorted by CPS)", 0},
      {{"LOG", "LNG", "99.99.99", "/t"}, true, Stream::err,
       "quillmet: warning: no line of 7 Jun 2007 in the log", 0},
      {{"LOG", "LNG", "2000-02-30", "/t"}, true, Stream::out, kUsageLine, 1},
      {{"LOG", "LNG", "2000-13-01"}, true, Stream::out, kUsageLine, 1},
      {{"LOG", "LNG", "00-03-05"}, true, Stream::out, kUsageLine, 1},
      {{"YLOG", "LNG", "/y", "/t"}, true, Stream::out,
       "Traffic statistics for YESTERDAY (sorted by address)", 0},
      {{"YLOG", "LNG", "/Y", "/t"}, true, Stream::out,
       "Traffic statistics for YESTERDAY (sorted by address)", 0},
      {{"LOG", "LNG", "/Y", "/t"}, true, Stream::err,
       "quillmet: warning: no line of YESTERDAY in the log", 0},
      {{"LOG", "LNG", "/tc"}, true, Stream::out, "Traffic statistics for LASTDAY (sorted by CPS)", 0},
      {{"LOG", "LNG", "/m", "/t"}, true, Stream::out, "Mailer usage statistics for LASTDAY", 0},
      // Warnings.
      {{"LOG", "LNG", "6.3.00", "/t"}, true, Stream::err,
       "quillmet: warning: no line of 6 Mar 2000 in the log", 0},
      {{"LOG", "LNG", "8.3.00", "/t"}, true, Stream::err,
       "quillmet: warning: the log has a separator of 8 Mar 2000 but no line of that day after it", 0},
      {{"LOG", "PARTIAL", "5.3.00", "/t"}, true, Stream::err,
       "quillmet: warning: the language file lacks messages the analysis needs: 1080, 1159", 0},
      {{"LOG", "NONE", "5.3.00", "/t"}, true, Stream::err,
       "quillmet: warning: the language file has none of the 54 messages the analysis needs", 0},
      {{"FOREIGN", "LNG", "5.3.00", "/t"}, true, Stream::err,
       "quillmet: warning: no line of the day matched a message of the language file, which is "
       "probably not the log's", 0},
      {{"QUIET", "LNG", "5.3.00", "/t"}, true, Stream::out, kTraffic5Mar, 0},
      // Without a day nothing is said about one.
      {{"FOREIGN", "LNG", "/t"}, true, Stream::out, "Traffic statistics for LASTDAY (sorted by address)", 0},
  };
  for (const Case& c : kCases) {
    const std::string name = ::testing::PrintToString(c.arguments);
    ProgramResult run;
    std::string expected;
    // The dates of "now" must not change during the run.
    for (bool same = false; !same;) {
      // A run may cross a full hour or midnight, and the dates expected would then differ from
      // those the program saw. Such a run is thrown away and repeated with new files, since YLOG
      // carries dates of its own.
      const std::time_t before = std::time(nullptr);
      const CommandLineFiles files(before);
      run = runProgram(files.expand(c.arguments));
      const std::time_t after = std::time(nullptr);
      // Two times in the same hour are also in the same day of universal time, so one comparison
      // covers both marks.
      same = before / 3600 == after / 3600;
      expected = files.expandWords(c.line);
      // The division cuts the time to its full hour: 100000 gives 27 * 3600 - 86400 = 10800, the
      // start of the hour 24 hours back. In universal time both marks come to the same date,
      // because the start of an hour lies in the same day as the rest of it.
      for (const auto& [mark, text] : {std::pair{"YESTERDAY", utcDateText(before - 86400)},
                                       std::pair{"LASTDAY", utcDateText(before / 3600 * 3600 - 86400)}}) {
        const std::size_t at = expected.find(mark);
        // Only the first occurrence is replaced, which is enough because no line of the table has
        // a mark twice.
        if (at != std::string::npos) expected.replace(at, std::strlen(mark), text);
      }
    }
    EXPECT_EQ(run.exitCode, c.exitCode) << name;
    EXPECT_EQ(run.out.rfind(kBannerStart, 0) == 0, c.banner) << name;
    // afterBanner records a failure where there is no banner, so it is called only for the cases
    // that expect one.
    const std::string out = c.banner ? afterBanner(run.out) : run.out;
    if (c.stream == Stream::out) {
      EXPECT_EQ(firstLine(out), expected) << name;
      EXPECT_EQ(run.err, "") << name;
    } else {
      // Only the first line counts here, and what standard output holds after the banner is not
      // compared: it may be reports, the usage or nothing.
      EXPECT_EQ(firstLine(run.err), expected) << name;
    }
  }
}

// That no line matched is said of a day of ten lines or more: the day's
// own lines from its first time line on, not the next day's separator that
// ends it.
TEST(CommandLine, TheLanguageWarningNeedsTenLinesOfTheDay) {
  const std::string kWarning =
      "quillmet: warning: no line of the day matched a message of the language file, which is "
      "probably not the log's\n";
  // The two cases of nine lines differ only in what follows them: if the next day's separator were
  // counted, nine would become ten and the warning would appear. The two of ten lines show that
  // the number itself is enough, with or without a day after it.
  const struct {
    int lines;
    bool nextDay;  // the next day's separator and a line of it follow
    bool warned;
  } kCases[] = {
      {9, false, false}, {10, false, true}, {9, true, false}, {10, true, true},
  };
  ScratchDirectory dir;
  for (const auto& c : kCases) {
    std::string log = separatorOf("5 Mar 2000");
    for (int line = 0; line < c.lines; ++line) {
      // Starting at minute 10 keeps the minutes at two digits, 10:10 to 10:19 for ten lines.
      log += "10:" + std::to_string(10 + line) + ":00  Anruf bei 2:5020/52\n";
    }
    if (c.nextDay) log += separatorOf("6 Mar 2000") + "10:00:00  Anruf bei 2:5020/52\n";
    const std::string name = std::to_string(c.lines) + (c.nextDay ? " lines, next day" : " lines");
    const ProgramResult run =
        runProgram({dir.write("day.log", log), englishLanguageFile(), "5.3.00", "/t"});
    EXPECT_EQ(run.exitCode, 0) << name;
    EXPECT_EQ(run.err, c.warned ? kWarning : "") << name;
  }
}

// An option after the file names is read as one of them, as the day or
// the show-list, or passed over, as it always was; a warning names it and
// shows the command line with it first. Everything else is the run of the
// command line without it.
TEST(CommandLine, OptionsAfterTheFileNamesAreNamed) {
  // No case here depends on the current date, so one set of files serves them all and no run has
  // to be repeated.
  const CommandLineFiles files(std::time(nullptr));
  // Each run is set against one that has something alike in the option's place: --links read as
  // the language file runs like a missing file, and --format=json read as the day runs like
  // another word that is no date. A value such as the 2 after --days is named with its option, and
  // a word with a quote in it is written as a shell would need it. In the line to write, the
  // options go before "--", since after it they would be file names.
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> sameRun;  // a command line that runs the same
    // Left empty where no warning is expected.
    std::string warned;                // the options named, and the line to write
  } kCases[] = {
      {{"LOG", "LNG", "5.3.00", "/t", "--links"}, {"LOG", "LNG", "5.3.00", "/t"},
       "--links; write them first: quillmet --links LOG LNG 5.3.00 /t"},
      {{"LOG", "LNG", "5.3.00", "--days", "2", "--utf8"}, {"LOG", "LNG", "5.3.00"},
       "--days 2 --utf8; write them first: quillmet --days 2 --utf8 LOG LNG 5.3.00"},
      {{"--utf8", "LOG", "LNG", "--format=json"}, {"--utf8", "LOG", "LNG", "no-day"},
       "--format=json; write them first: quillmet --utf8 --format=json LOG LNG"},
      {{"LOG", "--links", "5.3.00"}, {"LOG", "MISSING", "5.3.00"},
       "--links; write them first: quillmet --links LOG 5.3.00"},
      {{"--", "LOG", "LNG", "5.3.00", "/m", "--links"}, {"--", "LOG", "LNG", "5.3.00", "/m"},
       "--links; write them first: quillmet --links -- LOG LNG 5.3.00 /m"},
      {{"LOG", "LNG", "5.3.00", "/m", "--days", "it's"}, {"LOG", "LNG", "5.3.00", "/m"},
       "--days 'it'\\''s'; write them first: quillmet --days 'it'\\''s' LOG LNG 5.3.00 /m"},
      // No option of the program, or a file name after "--".
      {{"LOG", "LNG", "5.3.00", "/m", "--no-such-option"}, {"LOG", "LNG", "5.3.00", "/m"}, ""},
      {{"--", "--links", "LNG"}, {"--", "MISSING", "LNG"}, ""},
  };
  for (const auto& c : kCases) {
    const std::string name = ::testing::PrintToString(c.arguments);
    const ProgramResult run = runProgram(files.expand(c.arguments));
    const ProgramResult same = runProgram(files.expand(c.sameRun));
    // The program shows the paths it was given, so the names in capitals are expanded here just as
    // in the arguments.
    const std::string warning =
        c.warned.empty() ? ""
                         : "quillmet: warning: options after the file names are not read as "
                           "options: " + files.expandWords(c.warned) + "\n";
    EXPECT_EQ(run.exitCode, same.exitCode) << name;
    EXPECT_EQ(run.out, same.out) << name;
    // The warning comes before whatever the other run writes. Where --links stands for the
    // language file, that is the message that the file cannot be opened.
    EXPECT_EQ(run.err, warning + same.err) << name;
  }
}

// Each warning is one line, in the order of the causes: the language file,
// then the day; the reports follow as usual.
TEST(CommandLine, WarningsComeEachOnALineOfItsOwn) {
  const CommandLineFiles files(std::time(nullptr));
  const std::string kLacking =
      "quillmet: warning: the language file lacks messages the analysis needs: 1080, 1159\n";
  // Only one cause is named for the day: FOREIGN has no line of 6 Mar 2000, so nothing is said
  // there about matching, while its twelve lines of 5 Mar 2000 are there and match nothing.
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } kCases[] = {
      {{"FOREIGN", "PARTIAL", "6.3.00"}, kLacking + "quillmet: warning: no line of 6 Mar 2000 in the log\n"},
      {{"FOREIGN", "PARTIAL", "5.3.00"},
       kLacking + "quillmet: warning: no line of the day matched a message of the language file, "
                  "which is probably not the log's\n"},
      // Nothing can match without the messages: that is said once.
      {{"FOREIGN", "NONE", "5.3.00"},
       "quillmet: warning: the language file has none of the 54 messages the analysis needs\n"},
  };
  for (const auto& c : kCases) {
    const std::string name = ::testing::PrintToString(c.arguments);
    const ProgramResult run = runProgram(files.expand(c.arguments));
    EXPECT_EQ(run.exitCode, 0) << name;
    // Standard error is compared as a whole, so an additional warning or another order fails.
    EXPECT_EQ(run.err, c.err) << name;
    // The m for mailer usage is the last item of the default show-list gwtam, so finding its title
    // shows that the warnings did not cut the reports short.
    EXPECT_NE(run.out.find("Mailer usage statistics for "), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace quillmet::testing
