// The command line: long options first, then the positional arguments.
//
//   quillmet [--option[=value] | --option value]... [--] logfile lng-file [day] [/show-list]
//   quillmet --store FILE --from DATE [--to DATE] [--option...] [/show-list]
//
// An option is one entry of a table: its name, whether it takes a value, and
// the function that puts it into RunOptions. A new option is a new field of
// RunOptions and a new row of the table; the parser itself does not change.
#ifndef QUILLMET_DRIVER_OPTIONS_H_
#define QUILLMET_DRIVER_OPTIONS_H_

#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

namespace quillmet {

// What the program writes on standard output: the text reports, or one
// document of the day's figures.
enum class OutputFormat { text, json, csv, html, openmetrics };

// What the options of a run ask for.
struct RunOptions {
  bool showHelp = false;
  bool showVersion = false;
  OutputFormat format = OutputFormat::text;
  bool utf8 = false;  // the text reports in UTF-8 wherever they go
  // --days N: the N days (1..366) that end with the named day; 0 without.
  int days = 0;
  bool showLinks = false;  // the link report after the others
  const char* expectPath = nullptr;    // --expect: the list of expected links
  const char* nodelistPath = nullptr;  // --nodelist: names for the addresses
  // --store FILE: the store of days the run saves its days into.
  const char* storePath = nullptr;
  // --from DATE --to DATE: the period from the first date to the last, both
  // included, as dd.mm.yy or yyyy-mm-dd; periodDays is its length in days
  // (1..366): 1 for --to alone, 0 for --from alone, which runs up to
  // yesterday.
  const char* fromDate = nullptr;
  const char* toDate = nullptr;
  int periodDays = 0;
  // --log FILE, as often as given: the logs to read, in that order. With
  // them, the log is no positional argument.
  std::vector<const char*> logPaths;
};

struct OptionSpec {
  const char* name;  // as typed: "--help"
  bool takesValue;
  // The run does what this option asks and nothing else: the arguments
  // after it are not read.
  bool answersAlone;
  // Puts the option into the run's options, with its value (nullptr for an
  // option without one). False when the value is not one the option takes.
  bool (*apply)(RunOptions& options, const char* value);
  // For --help: the value as the help names it ("N"), and what the option
  // does, in a few words.
  const char* valueName = nullptr;
  const char* summary = nullptr;
};

// Sets one flag of RunOptions; the apply function of an option without a
// value.
template <bool RunOptions::*flag>
bool setFlag(RunOptions& options, const char*) {
  options.*flag = true;
  return true;
}

// The options of the program.
std::span<const OptionSpec> programOptions();

enum class OptionError {
  none,
  unknownOption,    // no option of that name
  missingValue,     // the last argument is an option that takes a value
  unexpectedValue,  // "--name=value" for an option without a value
  badValue,         // a value the option does not take
  conflictingOptions,  // two options that cannot go together; faultyValue names the other
};

struct CommandLine {
  RunOptions options;
  OptionError error = OptionError::none;
  std::string_view faultyOption;      // the option at fault, without "=value"
  const char* faultyValue = nullptr;  // its value, for badValue and unexpectedValue

  // The positional arguments, nullptr where there are fewer. A show-list in
  // the place of the day stands for the default day with that show-list.
  // The first --log stands for the log file, which the positional
  // arguments then leave out, and counts as one of them.
  // fromStoreAlone: --store with --from or --to and no log: the period
  // comes from the store, and the one positional argument is a show-list.
  bool fromStoreAlone = false;
  int positionalCount = 0;
  const char* logPath = nullptr;
  const char* languagePath = nullptr;
  const char* dayArgument = nullptr;
  const char* showList = nullptr;

  // The arguments as given, where the positional ones begin, whether "--"
  // stands before them, and the options they were read with: for the
  // options written after the file names, where none is read.
  const char* const* arguments = nullptr;
  int argumentCount = 0;
  int firstPositional = 0;
  bool afterDoubleDash = false;
  std::span<const OptionSpec> table;
  bool hasLateOptions = false;
};

// Reads the command line (argv[0] is the program). Options are read up to
// "--", the first argument that does not begin with "--", an error, or an
// option that answers alone; the positional arguments follow. Nothing is
// copied: the texts point into argv.
CommandLine parseCommandLine(int argc, const char* const* argv,
                             std::span<const OptionSpec> table = programOptions());

// Options of the table written among the positional arguments, where they
// are read as a file name, the day or a show-list, or passed over. The log
// file, which ended the options, is none, and neither are the two file
// names after "--". Writes them as they were written ("--days 7 --links"),
// or the command line with them moved before the file names, as the shell
// reads it back ("quillmet --days 7 --links a.log b.lng 5.3.00"). Neither
// takes memory of its own.
void writeLateOptions(std::FILE* stream, const CommandLine& commandLine);
void writeCommandLineWithOptionsFirst(std::FILE* stream, const CommandLine& commandLine);

}  // namespace quillmet

#endif  // QUILLMET_DRIVER_OPTIONS_H_
