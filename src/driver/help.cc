/*
 * Prints the help to the stream it is given: a fixed synopsis, a row for each option, then fixed
 * text on the arguments and exit statuses. The option rows come from the table passed in, so a new
 * row there appears here by itself. The fixed texts repeat facts that other code decides, such as
 * the report letters and the exit statuses, and have to be edited by hand when those change. No
 * write is checked here; answerAlone calls finishOutput afterwards, which tests stdout once for
 * all of them.
 */
#include "driver/help.h"

#include <cstdio>

namespace quillmet {

namespace {

constexpr const char kSynopsis[] =
    "Usage: quillmet [OPTION]... [--] LOGFILE LNG-FILE [DAY] [/SHOW-LIST]\n"
    "       quillmet [OPTION]... --log FILE... LNG-FILE [DAY] [/SHOW-LIST]\n"
    "       quillmet [OPTION]... --store FILE --from DATE [--to DATE] [/SHOW-LIST]\n"
    "Work-load and traffic statistics from a FidoNet mailer's log.\n"
    "\n"
    "Options, before the file names:\n";

// "--", which ends the options, is no row of the table.
constexpr const char kEndOfOptions[] = "--";
constexpr const char kEndOfOptionsSummary[] = "end the options: a LOGFILE may begin with --";

constexpr const char kArguments[] =
    "\n"
    "  LOGFILE     the mailer's log, - for standard input; a log compressed\n"
    "              with gzip is read decompressed; several logs (--log) are\n"
    "              read as one, in the order of their first days\n"
    "  LNG-FILE    the mailer's compiled language file\n"
    "  DAY         dd.mm.yy, dd.mm.yyyy or yyyy-mm-dd: that day, 0:00 to 24:00\n"
    "              /y: yesterday, 0:00 to 24:00\n"
    "              none: the 24 hours that end at the start of this hour\n"
    "  /SHOW-LIST  a slash and the letters of the reports, in any order:\n"
    "                g  the work-load graph\n"
    "                w  the overall work-load table\n"
    "                t  the traffic table, sorted by the letter after the t:\n"
    "                     a address (the default), t traffic, c CPS,\n"
    "                     o online time, s number of sessions, e efficiency\n"
    "                m  the mailer usage table\n"
    "                d  the daily summary of a period (--days)\n"
    "              without one: /gwtam, and d with --days 2 or more\n"
    "\n"
    "Exit status: 0 success; 1 a wrong command line, or no memory left;\n"
    "2 a file that cannot be opened or read; 3 not a valid language file;\n"
    "4 the reports could not be written; 5 the store cannot be used.\n"
    "\n"
    "Example: quillmet --days 7 mailer.log english.lng /y /gwtcm\n"
    "         quillmet --store station.qms --from 2026-12-01 --to 2026-12-31\n"
    "More in the manual page, quillmet(1).\n";

// The options' names, with their values, in one column.
constexpr int kNameColumn = 17;

void writeOption(std::FILE* stream, const char* name, const char* valueName,
                 const char* summary) {
  // Name and value are joined first so that the padding counts both: "--days" and "N" become
  // "--days N", 8 characters, which 9 blanks fill up to column 17. Text beyond 63 characters is
  // cut off.
  char named[64];
  std::snprintf(named, sizeof named, "%s%s%s", name, valueName != nullptr ? " " : "",
                valueName != nullptr ? valueName : "");
  // The width is a minimum: a joined name of 17 characters or more runs straight into its summary,
  // so a longer option needs a larger kNameColumn.
  std::fprintf(stream, "      %-*s%s\n", kNameColumn, named, summary != nullptr ? summary : "");
}

}  // namespace

void writeHelp(std::FILE* stream, std::span<const OptionSpec> options) {
  std::fputs(kSynopsis, stream);
  for (const OptionSpec& option : options) {
    writeOption(stream, option.name, option.valueName, option.summary);
  }
  writeOption(stream, kEndOfOptions, nullptr, kEndOfOptionsSummary);
  std::fputs(kArguments, stream);
}

}  // namespace quillmet
