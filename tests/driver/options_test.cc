/*
 * Runs the command line parser over tables of argument lists and compares the outcome with what
 * each row expects. A row goes through parse(), which puts a program name in front, clears
 * daysSeen and calls parseCommandLine with an option table. The early tests of values and errors
 * use the small kTestOptions table; those of formats, files, periods and logs pass
 * programOptions() instead. The checks then read the error, the faulty option and value, the
 * options and the places given to the positional arguments. The tests with dates set up a time
 * zone before they parse.
 */
#include "driver/options.h"
#include "support/day_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quillmet {
namespace {

// The program's options, and two with values as options of later
// features have them, to check the parser on each kind.
int daysSeen = 0;
// Returning false is how a reader refuses a value: "8" and the empty value of "--days=" both come
// back from the parser as badValue. The number goes to daysSeen, not to the options, so a test has
// to read it before the next parse() clears it.
bool readDays(RunOptions&, const char* value) {
  if (std::strcmp(value, "7") != 0 && std::strcmp(value, "-1") != 0) return false;
  // Only "7" and "-1" get this far, so the first character is enough to tell them apart.
  daysSeen = value[0] == '-' ? -1 : 7;
  return true;
}
// Takes even an empty value or one that looks like an option, so a case with --note shows how the
// parser picks the value, with no refusal from the reader mixed in.
bool acceptAny(RunOptions&, const char*) { return true; }

// The flag options share one template, setFlag, which gets the member to set as its template
// argument; --days and --note bring readers of their own. Options such as --format or --log are
// not in this table, so a case that uses them must pass programOptions() or it ends in
// unknownOption.
const OptionSpec kTestOptions[] = {
    {"--help", false, true, setFlag<&RunOptions::showHelp>},
    {"--version", false, true, setFlag<&RunOptions::showVersion>},
    {"--days", true, false, readDays},
    {"--note", true, false, acceptAny},
};

// The argv vector is gone once this returns, but the strings it pointed to are literals in the
// callers' tables, so paths in the result that point to them stay valid. A caller that builds its
// arguments at run time must keep them alive until its checks are done.
CommandLine parse(const std::vector<const char*>& arguments,
                  std::span<const OptionSpec> table = kTestOptions) {
  // The first element takes the place of the program name, so the arguments of a case start at
  // index 1, as they do in main.
  std::vector<const char*> argv{"quillmet"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Cases run one after another in the same process; without this a row with no --days would still
  // see the 7 of the row before it.
  daysSeen = 0;
  return parseCommandLine(static_cast<int>(argv.size()), argv.data(), table);
}

// Lets two C strings be compared by content when either may be null, since a std::string must not
// be built from a null pointer. An argument spelled "(none)" would look the same as null, so no
// row should use one.
std::string text(const char* argument) { return argument == nullptr ? "(none)" : argument; }

TEST(CommandLineOptions, HelpAndVersionStandBeforeThePositionalArguments) {
  struct Case {
    std::vector<const char*> arguments;
    bool help, version;
    // Counts what is left after the options, without the program name and without a "--" that ends
    // them: "-- --help b.lng" gives 2.
    int positionalCount;
  };
  // A single dash does not make an option: "-h" and "-" both count as positional arguments. The
  // first positional argument also ends the options, which is why "a.log --help" leaves the help
  // flag unset and counts 2.
  const Case cases[] = {
      {{}, false, false, 0},
      {{"--help"}, true, false, 0},
      {{"--version"}, false, true, 0},
      // An option that answers alone leaves the rest unread.
      {{"--help", "english.lng"}, true, false, 0},
      {{"--version", "--help", "a.log", "b.lng"}, false, true, 0},
      {{"--help", "--no-such-option"}, true, false, 0},
      // Options stand before the positional arguments only.
      {{"a.log", "--help"}, false, false, 2},
      {{"--", "--help", "b.lng"}, false, false, 2},
      {{"-h", "b.lng"}, false, false, 2},
      {{"-", "b.lng", "5.3.00"}, false, false, 3},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments, programOptions());
    // A failed EXPECT does not stop the loop, so the printed arguments are what tells which row a
    // message belongs to.
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.error, OptionError::none) << name;
    EXPECT_EQ(line.options.showHelp, c.help) << name;
    EXPECT_EQ(line.options.showVersion, c.version) << name;
    EXPECT_EQ(line.positionalCount, c.positionalCount) << name;
  }
}

TEST(CommandLineOptions, AValueFollowsItsOptionOrItsEqualsSign) {
  struct Case {
    std::vector<const char*> arguments;
    int days;
    const char* logPath;
  };
  // In "--note --days --days 7" the first --days is the value of --note and only the second is an
  // option, so 7 is read. "--note=" has an empty value and must not take a.log as its value; its 0
  // is what parse() left in daysSeen.
  const Case cases[] = {
      {{"--days", "7", "a.log", "b.lng"}, 7, "a.log"},
      {{"--days=7", "a.log", "b.lng"}, 7, "a.log"},
      // The value is the next argument, whatever it looks like.
      {{"--days", "-1", "a.log", "b.lng"}, -1, "a.log"},
      {{"--note", "--days", "--days", "7", "a.log"}, 7, "a.log"},
      {{"--note=", "a.log"}, 0, "a.log"},
      {{"--days", "7", "--", "--days", "b.lng"}, 7, "--days"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments);
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.error, OptionError::none) << name;
    EXPECT_EQ(daysSeen, c.days) << name;
    // The expected side is not wrapped in text(), so each row of this table needs a log path that
    // is not null.
    EXPECT_EQ(text(line.logPath), c.logPath) << name;
  }
}

TEST(CommandLineOptions, ErrorsNameTheOption) {
  struct Case {
    std::vector<const char*> arguments;
    OptionError error;
    const char* option;
    const char* value;
  };
  // The faulty option is named without its equals sign and value, so "--x=5" is reported as "--x",
  // and its value stays null. An empty value differs from none at all: "--days=" is a bad value
  // "", while "--days" at the end is a missing value with null. Names must fit whole and in their
  // case, so "--hel" and "--HELP" are unknown.
  const Case cases[] = {
      {{"--x"}, OptionError::unknownOption, "--x", nullptr},
      {{"--x=5", "a.log", "b.lng"}, OptionError::unknownOption, "--x", nullptr},
      {{"--hel"}, OptionError::unknownOption, "--hel", nullptr},
      {{"--HELP"}, OptionError::unknownOption, "--HELP", nullptr},
      {{"---help"}, OptionError::unknownOption, "---help", nullptr},
      // Read from the left: the first fault or answer decides.
      {{"--x", "--help"}, OptionError::unknownOption, "--x", nullptr},
      {{"--days", "7", "--y", "--z"}, OptionError::unknownOption, "--y", nullptr},
      {{"--days"}, OptionError::missingValue, "--days", nullptr},
      {{"--days", "8"}, OptionError::badValue, "--days", "8"},
      {{"--days=", "a.log"}, OptionError::badValue, "--days", ""},
      {{"--help=yes"}, OptionError::unexpectedValue, "--help", "yes"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments);
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.error, c.error) << name;
    EXPECT_EQ(line.faultyOption, c.option) << name;
    EXPECT_EQ(text(line.faultyValue), text(c.value)) << name;
    // Covers two ways to go wrong: "--x --help" must stop before it reaches --help, and
    // "--help=yes" must not set the flag it complains about.
    EXPECT_FALSE(line.options.showHelp) << name;
    // After an error the positional arguments are not handed out, so "--x=5 a.log b.lng" leaves
    // the log path null.
    EXPECT_EQ(line.logPath, nullptr) << name;
  }
}

TEST(CommandLineOptions, AShowListMayStandInThePlaceOfTheDay) {
  struct Case {
    std::vector<const char*> arguments;
    const char* logPath;
    const char* languagePath;
    const char* dayArgument;
    const char* showList;
  };
  // The third argument decides: "/y" and "/Yesterday" are days, while "/gwt" and even a bare "/"
  // are show-lists and leave the day null. Once the third argument is the show-list, a fourth no
  // longer counts, so "/ /m" keeps "/".
  const Case cases[] = {
      {{"a.log"}, "a.log", nullptr, nullptr, nullptr},
      {{"a.log", "b.lng"}, "a.log", "b.lng", nullptr, nullptr},
      {{"a.log", "b.lng", "5.3.00"}, "a.log", "b.lng", "5.3.00", nullptr},
      {{"a.log", "b.lng", "5.3.00", "/gwt"}, "a.log", "b.lng", "5.3.00", "/gwt"},
      {{"a.log", "b.lng", "/y", "/tc"}, "a.log", "b.lng", "/y", "/tc"},
      {{"a.log", "b.lng", "/Yesterday"}, "a.log", "b.lng", "/Yesterday", nullptr},
      // A show-list in the place of the day: the default day.
      {{"a.log", "b.lng", "/gwt"}, "a.log", "b.lng", nullptr, "/gwt"},
      {{"a.log", "b.lng", "/", "/m"}, "a.log", "b.lng", nullptr, "/"},
      // Not a day, so the usage text follows.
      {{"a.log", "b.lng", "yesterday"}, "a.log", "b.lng", "yesterday", nullptr},
      // A fourth argument without a slash is passed over, as is a fifth.
      {{"a.log", "b.lng", "5.3.00", "gwt"}, "a.log", "b.lng", "5.3.00", nullptr},
      {{"a.log", "b.lng", "5.3.00", "/m", "/g"}, "a.log", "b.lng", "5.3.00", "/m"},
      {{"--", "a.log", "b.lng", "/tc"}, "a.log", "b.lng", nullptr, "/tc"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments);
    const std::string name = ::testing::PrintToString(c.arguments);
    // Holds for "yesterday" too: the parser hands on a day it cannot read without an error of its
    // own.
    EXPECT_EQ(line.error, OptionError::none) << name;
    EXPECT_EQ(text(line.logPath), text(c.logPath)) << name;
    EXPECT_EQ(text(line.languagePath), text(c.languagePath)) << name;
    EXPECT_EQ(text(line.dayArgument), text(c.dayArgument)) << name;
    EXPECT_EQ(text(line.showList), text(c.showList)) << name;
  }
}

TEST(CommandLineOptions, FormatAndUtf8) {
  struct Case {
    std::vector<const char*> arguments;
    OptionError error;
    OutputFormat format;
    bool utf8;
  };
  // A repeated --format overrides the one before, so json followed by csv gives csv. Format names
  // are matched in their exact case, hence "Json" is refused.
  const Case cases[] = {
      {{"a.log", "b.lng"}, OptionError::none, OutputFormat::text, false},
      {{"--format", "json", "a.log", "b.lng"}, OptionError::none, OutputFormat::json, false},
      {{"--format=csv", "a.log", "b.lng"}, OptionError::none, OutputFormat::csv, false},
      {{"--format", "html", "--utf8", "a.log"}, OptionError::none, OutputFormat::html, true},
      {{"--utf8", "--format=text", "a.log"}, OptionError::none, OutputFormat::text, true},
      {{"--format", "json", "--format", "csv", "a.log"}, OptionError::none, OutputFormat::csv, false},
      {{"--format=openmetrics", "a.log"}, OptionError::none, OutputFormat::openmetrics, false},
      {{"--format", "xml", "a.log"}, OptionError::badValue, OutputFormat::text, false},
      {{"--format", "Json", "a.log"}, OptionError::badValue, OutputFormat::text, false},
      {{"--format"}, OptionError::missingValue, OutputFormat::text, false},
      {{"--utf8=1", "a.log"}, OptionError::unexpectedValue, OutputFormat::text, false},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments, programOptions());
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.error, c.error) << name;
    // Checked on failed rows as well: a refused value must leave the defaults, text and no UTF-8,
    // untouched.
    EXPECT_EQ(line.options.format, c.format) << name;
    EXPECT_EQ(line.options.utf8, c.utf8) << name;
  }
}

TEST(CommandLineOptions, ListsOfLinksAndNodesAreFiles) {
  struct Case {
    std::vector<const char*> arguments;
    OptionError error;
    const char* expectPath;
    const char* nodelistPath;
  };
  // As with --format, the last of two --expect values counts. An empty path is refused as badValue
  // and leaves the path null, so later code need not tell "" from an option that was not given.
  const Case cases[] = {
      {{"--expect", "links.txt", "a.log"}, OptionError::none, "links.txt", nullptr},
      {{"--nodelist=nodelist.123", "a.log"}, OptionError::none, nullptr, "nodelist.123"},
      {{"--nodelist", "n.gz", "--expect=e", "--links", "a.log"}, OptionError::none, "e", "n.gz"},
      {{"--expect", "first", "--expect", "second", "a.log"}, OptionError::none, "second", nullptr},
      {{"--expect=", "a.log"}, OptionError::badValue, nullptr, nullptr},
      {{"--nodelist"}, OptionError::missingValue, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments, programOptions());
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.error, c.error) << name;
    EXPECT_EQ(text(line.options.expectPath), text(c.expectPath)) << name;
    EXPECT_EQ(text(line.options.nodelistPath), text(c.nodelistPath)) << name;
  }
}

TEST(CommandLineOptions, StoreAndPeriodOfDays) {
  // Built before the first date is read and kept to the end of the test, so each row is parsed
  // under the same zone.
  testing::LocalZone zone("UTC0");
  struct Case {
    std::vector<const char*> arguments;
    OptionError error;
    const char* faultyOption;
    const char* faultyValue;
    const char* store;
    int periodDays;
  };
  // A period counts both its ends: 2024-02-28 to 1.3.24 is the 28th, the 29th and the 1st, so 3.
  // The longest one accepted here is 366 days; 2024-01-01 to 2025-01-01 would be 367 and is
  // refused. When the ends are in the wrong order the option read second is blamed. For --days
  // with --from or --to, the faulty option is --days in either order and the faulty value holds
  // the name of the other option.
  const Case cases[] = {
      {{"--store", "h.qms", "a.log", "b.lng", "/y"}, OptionError::none, "", nullptr, "h.qms", 0},
      {{"--store=h.qms", "--from", "2026-12-01", "--to", "2026-12-31", "a.log", "b.lng"},
       OptionError::none, "", nullptr, "h.qms", 31},
      // Either order, either way of writing a date; leap days and years
      // count as the calendar has them.
      {{"--to", "1.3.24", "--from", "2024-02-28", "a.log"}, OptionError::none, "", nullptr, nullptr, 3},
      {{"--from", "2025-01-01", "--to", "2025-12-31", "a.log"}, OptionError::none, "", nullptr, nullptr, 365},
      {{"--from", "2024-01-01", "--to", "2024-12-31", "a.log"}, OptionError::none, "", nullptr, nullptr, 366},
      {{"--from", "2026-12-05", "--to", "2026-12-05", "a.log"}, OptionError::none, "", nullptr, nullptr, 1},
      {{"--from", "2024-01-01", "--to", "2025-01-01", "a.log"}, OptionError::badValue, "--to",
       "2025-01-01", nullptr, 0},
      {{"--from", "2026-12-05", "--to", "2026-12-04"}, OptionError::badValue, "--to", "2026-12-04",
       nullptr, 0},
      {{"--to", "2026-12-04", "--from", "2026-12-05"}, OptionError::badValue, "--from",
       "2026-12-05", nullptr, 0},
      {{"--from", "/y", "--to", "2026-12-04"}, OptionError::badValue, "--from", "/y", nullptr, 0},
      {{"--from", "2026-02-30"}, OptionError::badValue, "--from", "2026-02-30", nullptr, 0},
      {{"--from", "yesterday"}, OptionError::badValue, "--from", "yesterday", nullptr, 0},
      // --from alone runs up to yesterday, known to the run; --to alone is
      // its one day.
      {{"--from", "2026-12-01", "a.log", "b.lng"}, OptionError::none, "", nullptr, nullptr, 0},
      {{"--to", "2026-12-01", "a.log"}, OptionError::none, "", nullptr, nullptr, 1},
      {{"--to", "2026-12-01", "--from", "2026-11-30"}, OptionError::none, "", nullptr, nullptr, 2},
      {{"--days", "7", "--to", "2026-12-01", "a.log"}, OptionError::conflictingOptions, "--days",
       "--to", nullptr, 0},
      {{"--from", "2026-12-01", "--days", "7", "a.log"}, OptionError::conflictingOptions, "--days",
       "--from", nullptr, 0},
      {{"--store", "", "a.log"}, OptionError::badValue, "--store", "", nullptr, 0},
      {{"--store"}, OptionError::missingValue, "--store", nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments, programOptions());
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.error, c.error) << name;
    EXPECT_EQ(line.faultyOption, c.faultyOption) << name;
    EXPECT_EQ(text(line.faultyValue), text(c.faultyValue)) << name;
    // A row that fails is held to its error, option and value only; its store and period are not
    // compared.
    if (c.error != OptionError::none) continue;
    EXPECT_EQ(text(line.options.storePath), text(c.store)) << name;
    EXPECT_EQ(line.options.periodDays, c.periodDays) << name;
  }
}

// Logs given as options, in their order; the first stands in the place
// of the log argument.
TEST(CommandLineOptions, LogsGivenAsOptions) {
  struct Case {
    std::vector<const char*> arguments;
    std::vector<std::string> logs;
    int positionalCount;
    const char* logPath;
    const char* languagePath;
    const char* dayArgument;
    const char* showList;
  };
  // However many --log options there are, they add one to the positional count: two logs with
  // "b.lng" and "/gw" make 3. The first log fills the log's place, so the first real argument
  // becomes the language file.
  const Case cases[] = {
      {{"a.log", "b.lng", "/y"}, {}, 3, "a.log", "b.lng", "/y", nullptr},
      {{"--log", "a.log", "b.lng", "/y", "/t"}, {"a.log"}, 4, "a.log", "b.lng", "/y", "/t"},
      {{"--log", "old.log.gz", "--log=a.log", "b.lng", "/gw"},
       {"old.log.gz", "a.log"}, 3, "old.log.gz", "b.lng", nullptr, "/gw"},
      {{"--log", "a.log"}, {"a.log"}, 1, "a.log", nullptr, nullptr, nullptr},
      {{"--log", "-", "--", "--b.lng"}, {"-"}, 2, "-", "--b.lng", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments, programOptions());
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.error, OptionError::none) << name;
    // Both sides become strings so that the paths are compared by content and order, not by
    // address.
    EXPECT_EQ(std::vector<std::string>(line.options.logPaths.begin(), line.options.logPaths.end()),
              c.logs)
        << name;
    EXPECT_EQ(line.positionalCount, c.positionalCount) << name;
    EXPECT_EQ(text(line.logPath), text(c.logPath)) << name;
    EXPECT_EQ(text(line.languagePath), text(c.languagePath)) << name;
    EXPECT_EQ(text(line.dayArgument), text(c.dayArgument)) << name;
    EXPECT_EQ(text(line.showList), text(c.showList)) << name;
  }
  // Stands outside the table because the loop above expects every row to parse without error.
  EXPECT_EQ(parse({"--log", ""}, programOptions()).error, OptionError::badValue);
}

// A period of the store with no log: the one argument is a show-list.
// With a log, or anything more, the arguments are those of a log's run.
TEST(CommandLineOptions, APeriodFromTheStoreAloneTakesAShowListOnly) {
  testing::LocalZone zone("UTC0");
  struct Case {
    std::vector<const char*> arguments;
    bool fromStoreAlone;
    const char* logPath;
    const char* showList;
  };
  // The flag needs a store, a period given by --from or --to, no --log and at most one argument.
  // The same "/t" is then a show-list, but a log path when the store or the period is absent. In
  // the last row --log fills the log's place, so "/t" comes third and is a show-list again.
  const Case cases[] = {
      {{"--store", "h.qms", "--from", "2026-12-01", "--to", "2026-12-31"}, true, nullptr, nullptr},
      {{"--store", "h.qms", "--to", "2026-12-31", "/gwtd"}, true, nullptr, "/gwtd"},
      {{"--from", "2026-12-01", "--store=h.qms", "--links", "/t"}, true, nullptr, "/t"},
      // No store: a log's run, short of its language file.
      {{"--from", "2026-12-01", "/t"}, false, "/t", nullptr},
      // No period: the store is saved into.
      {{"--store", "h.qms", "/t"}, false, "/t", nullptr},
      {{"--store", "h.qms", "--to", "2026-12-31", "a.log", "b.lng"}, false, "a.log", nullptr},
      {{"--store", "h.qms", "--to", "2026-12-31", "--log", "a.log", "b.lng", "/t"}, false,
       "a.log", "/t"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments, programOptions());
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.error, OptionError::none) << name;
    // When this is true the log path must be null, so a caller can't open the show-list as a log
    // by mistake.
    EXPECT_EQ(line.fromStoreAlone, c.fromStoreAlone) << name;
    EXPECT_EQ(text(line.logPath), text(c.logPath)) << name;
    EXPECT_EQ(text(line.showList), text(c.showList)) << name;
  }
}

}  // namespace
}  // namespace quillmet
