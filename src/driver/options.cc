#include "driver/options.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "day/day_window.h"
#include "day/period.h"
#include "platform/civil_date.h"
#include "platform/platform.h"

namespace quillmet {

namespace {

bool setFormat(RunOptions& options, const char* value) {
  constexpr struct {
    const char* name;
    OutputFormat format;
  } kFormats[] = {{"text", OutputFormat::text},
                  {"json", OutputFormat::json},
                  {"csv", OutputFormat::csv},
                  {"html", OutputFormat::html},
                  {"openmetrics", OutputFormat::openmetrics}};
  for (const auto& format : kFormats) {
    if (std::strcmp(value, format.name) == 0) {
      options.format = format.format;
      return true;
    }
  }
  return false;
}

// A count of days in decimal digits, 1 to the longest period.
bool setDays(RunOptions& options, const char* value) {
  int days = 0;
  for (const char* digit = value; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9' || days > kMostPeriodDays) return false;
    days = days * 10 + (*digit - '0');
  }
  if (days < 1 || days > kMostPeriodDays) return false;
  options.days = days;
  return true;
}

// A path, as given.
template <const char* RunOptions::*path>
bool setPath(RunOptions& options, const char* value) {
  if (*value == '\0') return false;
  options.*path = value;
  return true;
}

bool addLog(RunOptions& options, const char* value) {
  if (*value == '\0') return false;
  options.logPaths.push_back(value);
  return true;
}

// The days from 1 Jan 1970 to a date of the period, written as a day
// argument writes a date (not /y); false for any other text.
bool periodDate(const char* value, std::int64_t& day) {
  std::int64_t windowEnd = 0;
  bool explicitDate = false;
  if (namesYesterday(value) || !windowEndFromArgument(value, 0, windowEnd, explicitDate) ||
      !explicitDate) {
    return false;
  }
  const std::tm date = localTimeOf(computeDayWindow(windowEnd, true).startTime);
  day = daysFromCivil(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
  return true;
}

// Once both ends are known: the last must not come before the first, and
// the period is no longer than the longest.
// --to alone is one day; --from alone runs up to yesterday, which only the
// run's clock knows.
bool measurePeriod(RunOptions& options) {
  if (options.fromDate == nullptr) {
    if (options.toDate != nullptr) options.periodDays = 1;
    return true;
  }
  if (options.toDate == nullptr) return true;
  std::int64_t first = 0;
  std::int64_t last = 0;
  if (!periodDate(options.fromDate, first) || !periodDate(options.toDate, last)) return false;
  const std::int64_t days = last - first + 1;
  if (days < 1 || days > kMostPeriodDays) return false;
  options.periodDays = static_cast<int>(days);
  return true;
}

template <const char* RunOptions::*end>
bool setPeriodEnd(RunOptions& options, const char* value) {
  std::int64_t day = 0;
  if (!periodDate(value, day)) return false;
  options.*end = value;
  options.periodDays = 0;
  return measurePeriod(options);
}

constexpr OptionSpec kProgramOptions[] = {
    {"--days", true, false, setDays, "N", "the N days (1 to 366) that end with DAY"},
    {"--links", false, false, setFlag<&RunOptions::showLinks>, nullptr,
     "the link report after the other reports"},
    {"--format", true, false, setFormat, "FORMAT",
     "text (the default), json, csv, html or openmetrics"},
    {"--utf8", false, false, setFlag<&RunOptions::utf8>, nullptr,
     "the text reports in UTF-8 wherever they go"},
    {"--expect", true, false, setPath<&RunOptions::expectPath>, "FILE",
     "the addresses that should hold sessions (a link report)"},
    {"--nodelist", true, false, setPath<&RunOptions::nodelistPath>, "FILE",
     "names of the systems, for the documents"},
    {"--store", true, false, setPath<&RunOptions::storePath>, "FILE",
     "a SQLite store: keeps the days scanned, reports periods"},
    {"--from", true, false, setPeriodEnd<&RunOptions::fromDate>, "DATE",
     "the first day of a period; up to yesterday without --to"},
    {"--to", true, false, setPeriodEnd<&RunOptions::toDate>, "DATE",
     "the last day of a period; that day alone without --from"},
    {"--log", true, false, addLog, "FILE",
     "a log, as often as given: rotated logs, read as one log"},
    {"--help", false, true, setFlag<&RunOptions::showHelp>, nullptr, "show this help and exit"},
    {"--version", false, true, setFlag<&RunOptions::showVersion>, nullptr,
     "show the version and exit"},
};

// The name of the option an argument names, without "=value".
std::string_view optionName(const char* argument) {
  const char* equals = std::strchr(argument, '=');
  return equals == nullptr
             ? std::string_view(argument)
             : std::string_view(argument, static_cast<std::size_t>(equals - argument));
}

const OptionSpec* findOption(std::span<const OptionSpec> table, std::string_view name) {
  for (const OptionSpec& option : table) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Reads the option at argv[index], and its value; returns the index of the
// argument after them, or -1 with the error noted in the command line.
int readOption(int argc, const char* const* argv, int index, std::span<const OptionSpec> table,
               CommandLine& commandLine, const OptionSpec*& option) {
  const char* argument = argv[index];
  const char* equals = std::strchr(argument, '=');
  const std::string_view name = optionName(argument);
  option = findOption(table, name);
  const auto fail = [&](OptionError error, const char* value) {
    commandLine.error = error;
    commandLine.faultyOption = name;
    commandLine.faultyValue = value;
    return -1;
  };
  if (option == nullptr) return fail(OptionError::unknownOption, nullptr);
  const char* value = nullptr;
  int next = index + 1;
  if (equals != nullptr) {
    if (!option->takesValue) return fail(OptionError::unexpectedValue, equals + 1);
    value = equals + 1;
  } else if (option->takesValue) {
    if (next >= argc) return fail(OptionError::missingValue, nullptr);
    value = argv[next++];
  }
  if (!option->apply(commandLine.options, value)) return fail(OptionError::badValue, value);
  return next;
}

// Long options only: "-" and "-x" stay the names of files.
bool isOption(const char* argument) {
  return argument[0] == '-' && argument[1] == '-' && argument[2] != '\0';
}

// A period from the store alone: no log, no language file, at most a
// show-list.
bool readsTheStoreAlone(int count, const char* const* arguments, const RunOptions& options) {
  if (options.storePath == nullptr || !options.logPaths.empty()) return false;
  if (options.fromDate == nullptr && options.toDate == nullptr) return false;
  return count == 0 || (count == 1 && arguments[0][0] == '/');
}

void takePositional(int count, const char* const* arguments, CommandLine& commandLine) {
  if (readsTheStoreAlone(count, arguments, commandLine.options)) {
    commandLine.fromStoreAlone = true;
    if (count == 1) commandLine.showList = arguments[0];
    return;
  }
  // A --log in the place of the first argument.
  const std::vector<const char*>& logs = commandLine.options.logPaths;
  std::vector<const char*> withLog;
  if (!logs.empty()) {
    withLog.push_back(logs.front());
    withLog.insert(withLog.end(), arguments, arguments + count);
    arguments = withLog.data();
    ++count;
  }
  commandLine.positionalCount = count;
  if (count > 0) commandLine.logPath = arguments[0];
  if (count > 1) commandLine.languagePath = arguments[1];
  if (count > 2) {
    const char* third = arguments[2];
    if (third[0] == '/' && !namesYesterday(third)) {
      commandLine.showList = third;
      return;
    }
    commandLine.dayArgument = third;
  }
  // A fourth argument that is no show-list is passed over.
  if (count > 3 && arguments[3][0] == '/') commandLine.showList = arguments[3];
}

// How many arguments from argv[index] on make a late option: the option,
// and its value when it takes one and the next argument is there; 0 when
// argv[index] is no option of the table.
int lateOptionLength(const CommandLine& commandLine, int index) {
  const char* argument = commandLine.arguments[index];
  if (!isOption(argument)) return 0;
  const OptionSpec* option = findOption(commandLine.table, optionName(argument));
  if (option == nullptr) return 0;
  const bool valueFollows = option->takesValue && std::strchr(argument, '=') == nullptr &&
                            index + 1 < commandLine.argumentCount;
  return valueFollows ? 2 : 1;
}

// The first argument that may be a late option.
int firstLateCandidate(const CommandLine& commandLine) {
  return commandLine.firstPositional + (commandLine.afterDoubleDash ? 2 : 1);
}

// Calls visit(index, late) for every positional argument from the first
// candidate on, late telling whether it is part of a late option.
template <typename Visit>
void forEachPositional(const CommandLine& commandLine, Visit visit) {
  for (int index = firstLateCandidate(commandLine); index < commandLine.argumentCount;) {
    const int length = lateOptionLength(commandLine, index);
    if (length == 0) {
      visit(index++, false);
      continue;
    }
    for (const int end = index + length; index < end; ++index) visit(index, true);
  }
}

// An argument as the shell reads it back: quoted when it holds anything
// but the characters of plain file names and options.
void writeQuoted(std::FILE* stream, const char* argument, bool blankBefore) {
  if (blankBefore) std::fputc(' ', stream);
  const std::string_view text(argument);
  const bool plain = !text.empty() &&
                     text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789_-+=.,/:%@") == std::string_view::npos;
  if (plain) {
    std::fputs(argument, stream);
    return;
  }
  std::fputc('\'', stream);
  for (const char character : text) {
    if (character == '\'') {
      std::fputs("'\\''", stream);
    } else {
      std::fputc(character, stream);
    }
  }
  std::fputc('\'', stream);
}

void noteLateOptions(int argc, const char* const* argv, int first, bool afterDoubleDash,
                     std::span<const OptionSpec> table, CommandLine& commandLine) {
  commandLine.arguments = argv;
  commandLine.argumentCount = argc;
  commandLine.firstPositional = first;
  commandLine.afterDoubleDash = afterDoubleDash;
  commandLine.table = table;
  forEachPositional(commandLine, [&](int, bool late) {
    if (late) commandLine.hasLateOptions = true;
  });
}

}  // namespace

std::span<const OptionSpec> programOptions() { return kProgramOptions; }

void writeLateOptions(std::FILE* stream, const CommandLine& commandLine) {
  bool first = true;
  forEachPositional(commandLine, [&](int index, bool late) {
    if (!late) return;
    writeQuoted(stream, commandLine.arguments[index], !first);
    first = false;
  });
}

void writeCommandLineWithOptionsFirst(std::FILE* stream, const CommandLine& commandLine) {
  std::fputs("quillmet", stream);
  const int first = commandLine.firstPositional;
  const char* const* arguments = commandLine.arguments;
  // The options as they were, without the "--" that ended them.
  for (int index = 1; index < first - (commandLine.afterDoubleDash ? 1 : 0); ++index) {
    writeQuoted(stream, arguments[index], true);
  }
  forEachPositional(commandLine, [&](int index, bool late) {
    if (late) writeQuoted(stream, arguments[index], true);
  });
  if (commandLine.afterDoubleDash) std::fputs(" --", stream);
  for (int index = first; index < firstLateCandidate(commandLine) &&
                          index < commandLine.argumentCount;
       ++index) {
    writeQuoted(stream, arguments[index], true);
  }
  forEachPositional(commandLine, [&](int index, bool late) {
    if (!late) writeQuoted(stream, arguments[index], true);
  });
}

CommandLine parseCommandLine(int argc, const char* const* argv,
                             std::span<const OptionSpec> table) {
  CommandLine commandLine;
  int index = 1;
  bool afterDoubleDash = false;
  while (index < argc) {
    const char* argument = argv[index];
    if (std::strcmp(argument, "--") == 0) {
      ++index;
      afterDoubleDash = true;
      break;
    }
    if (!isOption(argument)) break;
    const OptionSpec* option = nullptr;
    index = readOption(argc, argv, index, table, commandLine, option);
    if (index < 0 || option->answersAlone) return commandLine;
  }
  // A period is named by its dates or by its length, not both.
  const RunOptions& options = commandLine.options;
  if (options.days != 0 && (options.fromDate != nullptr || options.toDate != nullptr)) {
    commandLine.error = OptionError::conflictingOptions;
    commandLine.faultyOption = "--days";
    commandLine.faultyValue = options.fromDate != nullptr ? "--from" : "--to";
    return commandLine;
  }
  takePositional(index < argc ? argc - index : 0, argv + index, commandLine);
  noteLateOptions(argc, argv, index, afterDoubleDash, table, commandLine);
  return commandLine;
}

}  // namespace quillmet
