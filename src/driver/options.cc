#include "driver/options.h"

#include <cstring>

#include "day/day_window.h"
#include "day/period.h"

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

constexpr OptionSpec kProgramOptions[] = {
    {"--help", false, true, setFlag<&RunOptions::showHelp>},
    {"--version", false, true, setFlag<&RunOptions::showVersion>},
    {"--format", true, false, setFormat},
    {"--utf8", false, false, setFlag<&RunOptions::utf8>},
    {"--days", true, false, setDays},
    {"--links", false, false, setFlag<&RunOptions::showLinks>},
    {"--expect", true, false, setPath<&RunOptions::expectPath>},
    {"--nodelist", true, false, setPath<&RunOptions::nodelistPath>},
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
  takePositional(index < argc ? argc - index : 0, argv + index, commandLine);
  return commandLine;
}

}  // namespace quillmet
