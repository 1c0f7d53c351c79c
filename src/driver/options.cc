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
                  {"html", OutputFormat::html}};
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

// A file's name: anything but nothing.
bool setStore(RunOptions& options, const char* value) {
  if (*value == '\0') return false;
  options.storePath = value;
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
bool measurePeriod(RunOptions& options) {
  if (options.fromDate == nullptr || options.toDate == nullptr) return true;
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
    {"--help", false, true, setFlag<&RunOptions::showHelp>},
    {"--version", false, true, setFlag<&RunOptions::showVersion>},
    {"--format", true, false, setFormat},
    {"--utf8", false, false, setFlag<&RunOptions::utf8>},
    {"--days", true, false, setDays},
    {"--links", false, false, setFlag<&RunOptions::showLinks>},
    {"--store", true, false, setStore},
    {"--from", true, false, setPeriodEnd<&RunOptions::fromDate>},
    {"--to", true, false, setPeriodEnd<&RunOptions::toDate>},
    {"--log", true, false, addLog},
};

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
  const std::string_view name =
      equals == nullptr ? std::string_view(argument)
                        : std::string_view(argument, static_cast<std::size_t>(equals - argument));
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

void takePositional(int count, const char* const* arguments, CommandLine& commandLine) {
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

}  // namespace

std::span<const OptionSpec> programOptions() { return kProgramOptions; }

CommandLine parseCommandLine(int argc, const char* const* argv,
                             std::span<const OptionSpec> table) {
  CommandLine commandLine;
  int index = 1;
  while (index < argc) {
    const char* argument = argv[index];
    if (std::strcmp(argument, "--") == 0) {
      ++index;
      break;
    }
    if (!isOption(argument)) break;
    const OptionSpec* option = nullptr;
    index = readOption(argc, argv, index, table, commandLine, option);
    if (index < 0 || option->answersAlone) return commandLine;
  }
  // A period needs both its ends.
  const RunOptions& options = commandLine.options;
  if ((options.fromDate == nullptr) != (options.toDate == nullptr)) {
    commandLine.error = OptionError::unpairedOption;
    commandLine.faultyOption = options.fromDate != nullptr ? "--from" : "--to";
    commandLine.faultyValue = options.fromDate != nullptr ? "--to" : "--from";
    return commandLine;
  }
  takePositional(index < argc ? argc - index : 0, argv + index, commandLine);
  return commandLine;
}

}  // namespace quillmet
