#include "driver/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "day/day_window.h"
#include "day/period.h"
#include "day/show_options.h"
#include "day/hour_table.h"
#include "day/link_records.h"
#include "day/sort_order.h"
#include "day/traffic_records.h"
#include "driver/options.h"
#include "lang/language_file.h"
#include "report/csv_report.h"
#include "report/day_report.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/link_report.h"
#include "report/report_output.h"
#include "report/reports.h"
#include "scan/link_tracking.h"
#include "scan/log_reader.h"
#include "scan/scan.h"

namespace quillmet {

namespace {

constexpr const char kVersion[] = "3.4";
constexpr const char kNotice[] = "work-load and traffic statistics from a FidoNet mailer's log";

constexpr const char kUsage[] =
    "usage: quillmet logfile lng-file [{dd.mm.yy}|/y [/<show-list>]]\n"
    "       /y - use yesterday's date\n"
    "         <show-list> ::== <item>[<item>[<item>...]]\n"
    "           <item> ::== {g|w|t[{a|t|c|o|s|e}]|m}\n\n"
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
    "\nexample: quillmet verlune.log verlune.lng /y /gwtcm\n"
    "       shows all statistics for yesterday with\n"
    "       traffic statistics sorted by CPS\n";

// "message: system text" on standard error, as perror() writes it.
void reportSystemError(const char* message, int error) {
  std::fprintf(stderr, "%s: %s\n", message, std::strerror(error));
}

int usage() {
  std::fputs(kUsage, stdout);
  return kExitUsageOrMemory;
}

// A message of ours on standard error, after the report text written so
// far, so that the two read in order where they go to one place.
void reportProblem(const char* format, ...) QUILLMET_PRINTF_FORMAT(1, 2);
void reportProblem(const char* format, ...) {
  std::fflush(stdout);
  std::va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}

// Names the option at fault; then the usage text.
int reportOptionError(const CommandLine& commandLine) {
  const int length = static_cast<int>(commandLine.faultyOption.size());
  const char* name = commandLine.faultyOption.data();
  switch (commandLine.error) {
    case OptionError::unknownOption:
      reportProblem("quillmet: unknown option %.*s\n", length, name);
      break;
    case OptionError::missingValue:
      reportProblem("quillmet: option %.*s needs a value\n", length, name);
      break;
    case OptionError::unexpectedValue:
      reportProblem("quillmet: option %.*s takes no value\n", length, name);
      break;
    case OptionError::badValue:
      reportProblem("quillmet: option %.*s does not take the value %s\n", length, name,
                    commandLine.faultyValue);
      break;
    case OptionError::unpairedOption:
      reportProblem("quillmet: option %.*s needs %s\n", length, name, commandLine.faultyValue);
      break;
    case OptionError::none:
      break;
  }
  return usage();
}

// Reports a failed load; returns its exit code.
int reportLoadFailure(const LoadResult& result, const char* path) {
  switch (result.status) {
    case LoadStatus::cannotOpen:
      reportSystemError("cannot open lng-file", result.systemError);
      return kExitCannotOpen;
    case LoadStatus::badHeader:
      std::printf("\nfile %s is not an lng file or compiler version mismatch", path);
      return kExitBadLanguageFile;
    case LoadStatus::outOfMemory:
      std::printf("\nnot anough memory");
      return kExitUsageOrMemory;
    case LoadStatus::ok:
      break;
  }
  return kExitSuccess;
}

// Everything written to standard output must have arrived; a full disk is
// not a success.
int finishOutput() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitSuccess;
  reportSystemError("cannot write reports", errno != 0 ? errno : EIO);
  return kExitCannotWrite;
}

// The console of a run whose output is a document: it shows no progress
// and never pauses, as a program reads what it writes.
class DocumentConsole : public Console {
 public:
  explicit DocumentConsole(Console& console) : console_(console) {}
  bool isTerminal(StandardStream) override { return false; }
  std::int64_t outputFileSize() override { return console_.outputFileSize(); }
  int screenRows() override { return console_.screenRows(); }
  void consoleWrite(const char*) override {}
  void readKey() override {}
  void flushAll() override { console_.flushAll(); }

 private:
  Console& console_;
};

void writeDocument(OutputFormat format, const DayReport& day) {
  ReportOutput out(stdout, false);
  switch (format) {
    case OutputFormat::json: writeJsonReport(out, day); break;
    case OutputFormat::csv: writeCsvReport(out, day); break;
    case OutputFormat::html: writeHtmlReport(out, day); break;
    case OutputFormat::text: break;
  }
}

bool hasMessage(const CategoryTable& categories, std::uint16_t number) {
  const auto& ids = categories.messageIds[static_cast<std::size_t>(categoryOfMessage(number))];
  return std::find(ids.begin(), ids.end(), number) != ids.end();
}

// The lines of a language file without the messages the analysis needs are
// never recognised. Names the missing ones; returns how many there are.
std::size_t warnAboutMissingMessages(const CategoryTable& categories) {
  const std::span<const std::uint16_t> needed = neededMessageNumbers();
  char list[512] = {};  // room for ", 65535" for each of them
  std::size_t length = 0;
  std::size_t missing = 0;
  for (const std::uint16_t number : needed) {
    if (hasMessage(categories, number)) continue;
    ++missing;
    if (length >= sizeof list) continue;
    length += static_cast<std::size_t>(std::snprintf(list + length, sizeof list - length, "%s%u",
                                                     missing > 1 ? ", " : "", unsigned{number}));
  }
  if (missing == needed.size()) {
    reportProblem("quillmet: warning: the language file has none of the %d messages the analysis"
                  " needs\n",
                  static_cast<int>(needed.size()));
  } else if (missing > 0) {
    reportProblem("quillmet: warning: the language file lacks messages the analysis needs: %s\n",
                  list);
  }
  return missing;
}

// A few lines may all be messages the analysis passes over (the mailer
// starting, waiting for calls): that none of them matched says nothing
// about the language file.
constexpr std::uint64_t kLinesToJudgeTheLanguage = 10;

// A report can be empty for want of the day in the log, or of a language
// file that fits it; say which, so that no one takes it for a quiet day.
// Neither the reports nor the exit code change.
void warnAboutAnEmptyReport(const ScanContext& scan) {
  const std::size_t missingMessages = warnAboutMissingMessages(scan.categories);
  const bool windowOpened = scan.windowFirstLine != 0;
  const char* date = scan.period != nullptr ? scan.period->title : scan.window->startDateText;
  if (scan.window->explicitDate && !scan.startSeparatorFound) {
    reportProblem("quillmet: warning: no line of %s in the log\n", date);
  } else if (scan.window->explicitDate && !windowOpened && scan.period != nullptr) {
    reportProblem("quillmet: warning: the log has separators of days of %s but no line of those"
                  " days after them\n",
                  date);
  } else if (scan.window->explicitDate && !windowOpened) {
    reportProblem("quillmet: warning: the log has a separator of %s but no line of that day after"
                  " it\n",
                  date);
  }
  // That nothing can match in a file without any of the messages has been
  // said already.
  const std::uint64_t windowLines =
      windowOpened ? scan.reader.lineCount() - scan.windowFirstLine + 1 : 0;
  if (windowLines >= kLinesToJudgeTheLanguage && !scan.anyLineMatched &&
      missingMessages < neededMessageNumbers().size()) {
    reportProblem("quillmet: warning: no line of the day matched a message of the language file,"
                  " which is probably not the log's\n");
  }
}

// The period of the run's one day, for the daily summary that --days 1 and
// the letter d ask for.
Period oneDayPeriod(const ScanContext& scan, const HourTable& hours) {
  Period day;
  day.days.resize(1);
  day.days[0].window = *scan.window;
  day.days[0].found = scan.windowFirstLine != 0;
  day.days[0].hours = hours;
  day.days[0].activity = scan.activity;
  std::snprintf(day.title, sizeof day.title, "%s", scan.window->startDateText);
  return day;
}

}  // namespace

int runQuillmet(int argc, const char* const* argv, std::time_t now, Console& processConsole) {
  const CommandLine commandLine = parseCommandLine(argc, argv);
  const RunOptions& runOptions = commandLine.options;
  // The answers to --help and --version are all the output.
  if (runOptions.showHelp) {
    std::fputs(kUsage, stdout);
    return finishOutput();
  }
  if (runOptions.showVersion) {
    std::printf("quillmet %s\n%s\n", kVersion, kNotice);
    return finishOutput();
  }

  // A document is all the output: no banner, no progress, no pause.
  const bool textReports = runOptions.format == OutputFormat::text;
  DocumentConsole documentConsole(processConsole);
  Console& console = textReports ? processConsole : documentConsole;

  if (textReports) {
    // Appending to a report file: keep the new banner off the old last line.
    if (!console.isTerminal(StandardStream::output) && console.outputFileSize() > 0) {
      std::fputc('\n', stdout);
    }
    std::printf("Quillmet/2 v%s, %s\n\n", kVersion, kNotice);
  }
  if (commandLine.error != OptionError::none) return reportOptionError(commandLine);
  if (commandLine.positionalCount < 2) return usage();

  CategoryTable categories;
  const LoadResult loaded = loadLanguageFile(commandLine.languagePath, categories);
  if (loaded.status != LoadStatus::ok) return reportLoadFailure(loaded, commandLine.languagePath);

  LogReader reader(console);
  if (!reader.open(commandLine.logPath)) {
    reportSystemError("cannot open log-file", errno);
    return kExitCannotOpen;
  }

  std::int64_t windowEnd = 0;
  bool explicitDate = false;
  if (!windowEndFromArgument(commandLine.dayArgument, now, windowEnd, explicitDate)) return usage();
  const int days = commandLine.options.days;
  ShowOptions options;
  // A period shows its daily summary unless the show-list leaves it out;
  // without --days the letter means nothing.
  options.showDaily = days > 1;
  if (commandLine.showList != nullptr) parseShowList(commandLine.showList, options);
  if (days == 0) options.showDaily = false;
  const DayWindow window = computeDayWindow(windowEnd, explicitDate);

  // A period of several days is scanned day by day into its own stores; a
  // run of one day is the run it has always been.
  std::optional<Period> period;
  if (days > 1) {
    try {
      period = makePeriod(window, days);
    } catch (const std::bad_alloc&) {
      reportSystemError("cannot store info", ENOMEM);
      return kExitUsageOrMemory;
    }
  }
  HourTable hours;
  TrafficRecordList sessions;
  sessions.oneDay = !period;
  CurrentSession session;
  ScanContext scan{reader, categories, window, hours, sessions, session};
  LinkRecordList links;
  LinkTracking linkTracking(links);
  if (runOptions.showLinks) scan.links = &linkTracking;
  if (period) scan.period = &*period;
  const ScanResult scanned = scanLog(scan);
  if (window.repeatedHour >= 0) hours.fitIntoOneHour(window.repeatedHour);
  if (period) {
    for (PeriodDay& day : period->days) {
      if (day.window.repeatedHour >= 0) day.hours.fitIntoOneHour(day.window.repeatedHour);
    }
  }
  // A compressed log is read to its end, so that no report comes from one
  // that is damaged anywhere.
  reader.readCompressedRest();
  reader.close();
  reader.eraseProgress();
  if (reader.readFailure() != nullptr) {
    reportProblem("cannot read log-file: %s\n", reader.readFailure());
    return kExitCannotOpen;
  }
  if (scanned == ScanResult::cannotStore) {
    reportSystemError("cannot store info", ENOMEM);
    return kExitUsageOrMemory;
  }
  warnAboutAnEmptyReport(scan);

  const SortOrder& order = sortOrderFor(options.sortKey);
  sortRecords(sessions, order.compare);
  if (!period && options.showDaily) period = oneDayPeriod(scan, hours);

  LinkFigures linkFigures;
  const LinkFigures* linkReport = nullptr;
  if (runOptions.showLinks) {
    if (!computeLinkFigures(links, categories, linkFigures)) {
      reportSystemError("cannot store info", ENOMEM);
      return kExitUsageOrMemory;
    }
    linkReport = &linkFigures;
  }
  if (!textReports) {
    DayReport document{window, options, hours, sessions, kVersion};
    if (period) document.period = &*period;
    document.links = linkReport;
    writeDocument(runOptions.format, document);
    return finishOutput();
  }
  const bool toUtf8 =
      runOptions.utf8 || (console.isTerminal(StandardStream::output) && terminalTakesUtf8());
  ReportOutput out(stdout, toUtf8);
  ReportContext reports{out, console, options, linkReport};
  if (period) {
    printPeriodReports(reports, *period, sessions, order.name);
    return finishOutput();
  }
  printReports(reports, hours, sessions, window.startDateText, window.startHour, order.name);
  return finishOutput();
}

}  // namespace quillmet
