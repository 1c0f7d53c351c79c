#include "driver/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <memory>
#include <optional>
#include <string>

#include "day/day_window.h"
#include "day/expected_links.h"
#include "day/period.h"
#include "day/show_options.h"
#include "day/hour_table.h"
#include "day/link_records.h"
#include "day/sort_order.h"
#include "day/system_names.h"
#include "day/traffic_records.h"
#include "driver/help.h"
#include "driver/options.h"
#include "driver/stored_days.h"
#include "lang/language_file.h"
#include "nodelist/nodelist_reader.h"
#include "platform/civil_date.h"
#include "report/csv_report.h"
#include "report/day_report.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/link_report.h"
#include "report/openmetrics_report.h"
#include "report/report_output.h"
#include "report/reports.h"
#include "scan/link_tracking.h"
#include "scan/log_chain.h"
#include "scan/log_reader.h"
#include "scan/period_scan.h"
#include "scan/scan.h"
#include "store/store.h"

namespace quillmet {

namespace {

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
    case OptionError::conflictingOptions:
      reportProblem("quillmet: option %.*s cannot go with %s\n", length, name,
                    commandLine.faultyValue);
      break;
    case OptionError::none:
      break;
  }
  return usage();
}

// An option after the file names is read as one of them, as the day or the
// show-list, or passed over; so that it is not lost without a word, say how
// to write it. The run goes on as it always did.
void warnAboutLateOptions(const CommandLine& commandLine) {
  reportProblem("quillmet: warning: options after the file names are not read as options: ");
  writeLateOptions(stderr, commandLine);
  std::fputs("; write them first: ", stderr);
  writeCommandLineWithOptionsFirst(stderr, commandLine);
  std::fputc('\n', stderr);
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
      // The program's own text, spelling included: scripts match it.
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

// The text reports are converted to UTF-8 for a UTF-8 terminal and with
// --utf8; a terminal that is not UTF-8 gets their bytes, but none of the
// log's control bytes; a file or a pipe gets them as they are.
LogTextMode reportTextMode(const RunOptions& runOptions, Console& console) {
  const bool toTerminal = console.isTerminal(StandardStream::output);
  if (runOptions.utf8 || (toTerminal && terminalTakesUtf8())) return LogTextMode::utf8;
  return toTerminal ? LogTextMode::nonUtf8Terminal : LogTextMode::raw;
}

void writeDocument(OutputFormat format, const DayReport& day, const LinkFigures& links,
                   std::int64_t now) {
  ReportOutput out(stdout, false);
  switch (format) {
    case OutputFormat::json: writeJsonReport(out, day); break;
    case OutputFormat::csv: writeCsvReport(out, day); break;
    case OutputFormat::html: writeHtmlReport(out, day); break;
    case OutputFormat::openmetrics: writeOpenMetricsReport(out, day, links, now); break;
    case OutputFormat::text: break;
  }
}

// Reads the list of expected links; a line that holds no address is named
// and passed over. Returns false when the file cannot be read.
bool readExpectedLinks(const char* path, ExpectedLinks& expected) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    reportSystemError("cannot open expect-file", errno);
    return false;
  }
  std::string text;
  char block[4096];
  std::size_t read = 0;
  while ((read = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, read);
  // A directory opens on POSIX systems, and fails at its first read.
  const int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (error != 0) {
    reportSystemError("cannot read expect-file", error);
    return false;
  }
  expected = parseExpectedLinks(text);
  for (const std::uint32_t line : expected.badLines) {
    reportProblem("quillmet: warning: line %lu of the expect-file holds no address; passed over\n",
                  static_cast<unsigned long>(line));
  }
  return true;
}

// The names of every address the documents show, from the nodelist.
// Returns false when it cannot be read.
bool readSystemNames(const char* path, const TrafficRecordList& traffic,
                     const LinkRecordList& links, const ExpectedLinks* expected,
                     SystemNames& names) {
  for (const TrafficRecord& record : traffic.records) names.want(record.address);
  links.forEach([&names](const LinkRecord& record) { names.want(record.address); });
  if (expected != nullptr) {
    for (const FtnAddress& address : expected->addresses) names.want(address);
  }
  const NodelistResult result = readNodelist(path, names);
  if (result.status == NodelistStatus::cannotOpen) {
    reportProblem("cannot open nodelist: %s\n", result.reason.c_str());
    return false;
  }
  if (result.status == NodelistStatus::cannotRead) {
    reportProblem("cannot read nodelist: %s\n", result.reason.c_str());
    return false;
  }
  if (result.skippedLines > 0) {
    reportProblem("quillmet: warning: passed over %llu nodelist lines that are no entries\n",
                  static_cast<unsigned long long>(result.skippedLines));
  }
  return true;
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
  const std::size_t missingMessages = warnAboutMissingMessages(scan.in.categories);
  const bool windowOpened = scan.found.windowFirstLine != 0;
  const char* date =
      scan.in.period != nullptr ? scan.in.period->title : scan.in.window.startDateText;
  if (scan.in.window.explicitDate && !scan.found.startSeparatorFound) {
    reportProblem("quillmet: warning: no line of %s in the log\n", date);
  } else if (scan.in.window.explicitDate && !windowOpened && scan.in.period != nullptr) {
    reportProblem("quillmet: warning: the log has separators of days of %s but no line of those"
                  " days after them\n",
                  date);
  } else if (scan.in.window.explicitDate && !windowOpened) {
    reportProblem("quillmet: warning: the log has a separator of %s but no line of that day after"
                  " it\n",
                  date);
  }
  // That nothing can match in a file without any of the messages has been
  // said already.
  const std::uint64_t windowLines =
      windowOpened && scan.found.windowLastLine >= scan.found.windowFirstLine
          ? scan.found.windowLastLine - scan.found.windowFirstLine + 1
          : 0;
  if (windowLines >= kLinesToJudgeTheLanguage && !scan.found.anyLineMatched &&
      missingMessages < neededMessageNumbers().size()) {
    reportProblem("quillmet: warning: no line of the day matched a message of the language file,"
                  " which is probably not the log's\n");
  }
}

// The period of the run's one day, for the daily summary that --days 1 and
// the letter d ask for.
Period oneDayPeriod(const DayWindow& window, bool found, const HourTable& hours,
                    const DayActivity& activity) {
  Period day;
  day.days.resize(1);
  day.days[0].window = window;
  day.days[0].found = found;
  day.days[0].hours = hours;
  day.days[0].activity = activity;
  std::snprintf(day.title, sizeof day.title, "%s", window.startDateText);
  return day;
}

// A message of ours for memory the run cannot have once the language file
// is loaded, after the report text written so far. Scripts match the text:
// "cannot store info" stays exactly as it is.
int reportCannotStore() {
  std::fflush(stdout);
  reportSystemError("cannot store info", ENOMEM);
  return kExitUsageOrMemory;
}

// The answers to --help and --version are all the output.
int answerAlone(const RunOptions& runOptions) {
  if (runOptions.showHelp) {
    writeHelp(stdout);
  } else {
    std::printf("quillmet %s\n%s\n", kVersion, kNotice);
  }
  return finishOutput();
}

void writeBanner(Console& console) {
  // Appending to a report file: keep the new banner off the old last line.
  if (!console.isTerminal(StandardStream::output) && console.outputFileSize() > 0) {
    std::fputc('\n', stdout);
  }
  std::printf("Quillmet/2 v%s, %s\n\n", kVersion, kNotice);
}

// Loads the language file, then opens the log; returns the exit code of
// the first that fails, else success.
int openInputs(const CommandLine& commandLine, CategoryTable& categories, LogReader& reader) {
  const LoadResult loaded = loadLanguageFile(commandLine.languagePath, categories);
  if (loaded.status != LoadStatus::ok) return reportLoadFailure(loaded, commandLine.languagePath);
  const std::vector<const char*>& logs = commandLine.options.logPaths;
  if (logs.size() > 1) {
    auto chain = std::make_unique<LogChain>();
    if (!chain->open(logs)) {
      const char* reason = chain->failure();
      reportProblem("cannot open log-file: %s\n", reason != nullptr ? reason : "");
      return kExitCannotOpen;
    }
    reader.openChain(std::move(chain));
    return kExitSuccess;
  }
  if (!reader.open(commandLine.logPath)) {
    reportSystemError("cannot open log-file", errno);
    return kExitCannotOpen;
  }
  return kExitSuccess;
}

// The days a run covers: its last day, as a day argument names it, and
// their count as --days gives it (0 without).
struct RunDays {
  const char* dayArgument = nullptr;
  int days = 0;
};

// The days from 1 Jan 1970 to the local date of a day argument's day.
std::int64_t civilDayOf(const char* dayArgument, std::time_t now) {
  std::int64_t windowEnd = 0;
  bool explicitDate = false;
  windowEndFromArgument(dayArgument, now, windowEnd, explicitDate);
  const std::tm date = localTimeOf(computeDayWindow(windowEnd, true).startTime);
  return daysFromCivil(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
}

// The day argument and --days, or the period of --from and --to, which
// take the day argument's place. False, with the fault named, for a
// period that cannot be.
bool chooseRunDays(const CommandLine& commandLine, std::time_t now, RunDays& runDays) {
  const RunOptions& runOptions = commandLine.options;
  if (runOptions.fromDate == nullptr && runOptions.toDate == nullptr) {
    runDays = {commandLine.dayArgument, runOptions.days};
    return true;
  }
  const char* periodOption = runOptions.fromDate != nullptr ? "--from" : "--to";
  if (commandLine.dayArgument != nullptr) {
    reportProblem("quillmet: option %s cannot go with the day %s\n", periodOption,
                  commandLine.dayArgument);
    return false;
  }
  if (runOptions.toDate != nullptr) {
    runDays = {runOptions.toDate, runOptions.periodDays};
    return true;
  }
  // From the day --from names up to yesterday.
  const char* yesterday = "/y";
  const std::int64_t days = civilDayOf(yesterday, now) - civilDayOf(runOptions.fromDate, now) + 1;
  if (days < 1 || days > kMostPeriodDays) {
    reportProblem("quillmet: option --from does not take the value %s\n", runOptions.fromDate);
    return false;
  }
  runDays = {yesterday, static_cast<int>(days)};
  return true;
}

// The day from the day argument and the reports from the show-list; false
// for a day argument that names no day.
bool chooseDayAndReports(const CommandLine& commandLine, const RunDays& runDays, std::time_t now,
                         DayWindow& window, ShowOptions& options) {
  std::int64_t windowEnd = 0;
  bool explicitDate = false;
  const int days = runDays.days;
  if (!windowEndFromArgument(runDays.dayArgument, now, windowEnd, explicitDate,
                             std::max(days, 1))) {
    return false;
  }
  // A period shows its daily summary unless the show-list leaves it out;
  // without --days the letter means nothing.
  options.showDaily = days > 1;
  if (commandLine.showList != nullptr) parseShowList(commandLine.showList, options);
  if (days == 0) options.showDaily = false;
  window = computeDayWindow(windowEnd, explicitDate);
  return true;
}

// A period of several days is scanned day by day into its own stores; a
// run of one day is the run it has always been. False when the period's
// days cannot be held.
bool preparePeriod(const DayWindow& window, int days, std::optional<Period>& period) {
  if (days <= 1) return true;
  try {
    period = makePeriod(window, days);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Scans the log into the run's stores and closes it; returns the exit code
// of a failure, else success.
int scanTheLog(ScanContext& scan, HourTable& hours, std::optional<Period>& period) {
  LogReader& reader = scan.in.reader;
  // The days of a period may be scanned side by side, with the same
  // findings as the one pass.
  const int dayWorkers = period ? defaultDayWorkers(static_cast<int>(period->days.size())) : 0;
  const ParallelScan parallel = scanPeriodInParallel(scan, dayWorkers);
  const ScanResult scanned = parallel.used ? parallel.result : scanLog(scan);
  if (scan.in.window.repeatedHour >= 0) hours.fitIntoOneHour(scan.in.window.repeatedHour);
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
  const char* readFailure =
      parallel.readFailure.empty() ? reader.readFailure() : parallel.readFailure.c_str();
  if (readFailure != nullptr) {
    reportProblem("cannot read log-file: %s\n", readFailure);
    return kExitCannotOpen;
  }
  // A store that failed while the days were saved has said why.
  if (scanned == ScanResult::cannotStore && scan.in.dayScanned != nullptr &&
      scan.in.dayScanned->stopped()) {
    return kExitStoreFailure;
  }
  if (scanned == ScanResult::cannotStore) return reportCannotStore();
  return kExitSuccess;
}

// The stores the scan, or the store of days, filled, as the reports and
// documents read them.
struct ScannedRun {
  const RunOptions& runOptions;
  Console& console;
  const CategoryTable& categories;
  const DayWindow& window;
  const ShowOptions& options;
  const HourTable& hours;
  TrafficRecordList& records;
  const LinkRecordList& links;
  // Of a run of one day, for its daily summary.
  bool dayFound;
  const DayActivity& activity;
  // The link report's part, with its expected links, when it is shown.
  bool showLinks;
  const ExpectedLinks* expected;
  // The last contacts over every day of the store, where there is one.
  const LinkRecordList* history;
  std::int64_t now;
};

// Sorts the traffic records and writes the reports, or the document, that
// the options ask for; returns the exit code.
int writeReports(const ScannedRun& run, std::optional<Period>& period) {
  const RunOptions& runOptions = run.runOptions;
  const ShowOptions& options = run.options;
  const SortOrder& order = sortOrderFor(options.sortKey);
  sortRecords(run.records, order.compare);
  if (!period && options.showDaily) {
    period = oneDayPeriod(run.window, run.dayFound, run.hours, run.activity);
  }

  LinkFigures linkFigures;
  const LinkFigures* linkReport = nullptr;
  // The metrics read the link figures without the link report.
  if (run.showLinks || runOptions.format == OutputFormat::openmetrics) {
    if (!computeLinkFigures(run.links, run.categories, linkFigures, run.expected, run.history)) {
      return reportCannotStore();
    }
    if (run.showLinks) linkReport = &linkFigures;
  }
  if (runOptions.format != OutputFormat::text) {
    DayReport document{run.window, options, run.hours, run.records, kVersion};
    if (period) document.period = &*period;
    document.links = linkReport;
    // The text reports keep their columns: only the documents show names.
    SystemNames names;
    try {
      if (runOptions.nodelistPath != nullptr) {
        if (!readSystemNames(runOptions.nodelistPath, run.records, run.links, run.expected,
                             names)) {
          return kExitCannotOpen;
        }
        document.names = &names;
      }
      writeDocument(runOptions.format, document, linkFigures, run.now);
    } catch (const std::bad_alloc&) {
      return reportCannotStore();
    }
    return finishOutput();
  }
  ReportOutput out(stdout, reportTextMode(runOptions, run.console));
  ReportContext reports{out, run.console, options, linkReport};
  if (period) {
    printPeriodReports(reports, *period, run.records, order.name);
    return finishOutput();
  }
  printReports(reports, run.hours, run.records, run.window.startDateText, run.window.startHour,
               order.name);
  return finishOutput();
}

// A failed store ends the run with its message, which names the file.
int reportStoreFailure(const StoreResult& result) {
  reportProblem("%s\n", result.message.c_str());
  return kExitStoreFailure;
}

// The last contacts of the run's addresses as the store knows them, over
// every day it holds up to the run's last day: the days before the run's
// are part of them.
void takeStoredContacts(LinkRecordList& links, LinkRecordList& history) {
  std::vector<FtnAddress> addresses;
  addresses.reserve(links.count());
  links.forEach([&addresses](const LinkRecord& record) { addresses.push_back(record.address); });
  for (const FtnAddress& address : addresses) {
    const std::size_t before = history.count();
    const LinkRecord* stored = history.recordFor(address);
    LinkRecord* record = links.recordFor(address);
    if (stored == nullptr || record == nullptr || history.count() != before) continue;
    record->lastSessionTime = stored->lastSessionTime;
    record->lastFailedCallTime = stored->lastFailedCallTime;
    record->failureStreak = stored->failureStreak;
  }
}

// Reads the history of the store's last contacts up to the run's last day
// and gives the run's records theirs; returns the exit code.
int readStoredContacts(Store& store, const DayWindow& lastDay, LinkRecordList& links,
                       LinkRecordList& history) {
  const StoreResult result = store.lastContacts(storeDayKey(lastDay), history);
  if (!result.ok()) return reportStoreFailure(result);
  try {
    takeStoredContacts(links, history);
  } catch (const std::bad_alloc&) {
    return reportCannotStore();
  }
  return kExitSuccess;
}

// Whether the log went on past a day of the scan: to a later day of the
// period that it held, or to the line or separator that ended the window
// of the last day scanned.
bool logShowedTheEnd(const ScanContext& scan, const std::optional<Period>& period,
                     std::size_t day) {
  if (period) {
    for (std::size_t later = day + 1; later < period->days.size(); ++later) {
      if (period->days[later].found) return true;
    }
    if (static_cast<int>(day) != scan.cursor.day) return false;
  }
  return scan.cursor.windowEndDay >= 0 || scan.cursor.nextDayOpened;
}

// What the store keeps of a day the scan filled. Throws std::bad_alloc.
void fillDayData(DayData& day, const DayWindow& window, bool found, const HourTable& hours,
                 const DayActivity& activity, const TrafficRecordList& traffic,
                 const LinkRecordList& dayLinks, bool showedTheEnd,
                 const std::vector<SessionEndMessage>& sessionEnds, std::int64_t now) {
  day.window = window;
  day.found = found;
  day.partial = isPartialDay(window, now, showedTheEnd);
  day.hours = hours;
  day.activity = activity;
  day.traffic = traffic;
  day.traffic.oneDay = true;
  day.links = dayLinks;
  day.sessionEnds = sessionEnds;
}

// Saves each day of a period into the store as the scan finishes it, in
// the run's one transaction, so that the run holds the records of a few
// days at a time, not of all; the days the log did not hold follow when
// the scan is done.
class DaySaver final : public DayScannedHook {
 public:
  DaySaver(Store& store, std::vector<SessionEndMessage> sessionEnds, std::int64_t now,
           std::size_t days)
      : store_(store), sessionEnds_(std::move(sessionEnds)), now_(now), saved_(days, false) {}

  bool dayScanned(int day, const PeriodDay& scanned, bool logShowedTheEnd) override {
    try {
      DayData data;
      fillDayData(data, scanned.window, scanned.found, scanned.hours, scanned.activity,
                  scanned.traffic, scanned.links, logShowedTheEnd, sessionEnds_, now_);
      // As the run fits the hours of every day once the scan is done.
      if (data.window.repeatedHour >= 0) data.hours.fitIntoOneHour(data.window.repeatedHour);
      return save(day, data);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  bool stopped() const override { return stopped_; }

  // Saves the days not saved yet, the period's as the scan left them, and
  // commits the save; returns the exit code.
  int finish(const ScanContext& scan, const std::optional<Period>& period) {
    try {
      for (std::size_t i = 0; i < period->days.size(); ++i) {
        if (saved_[i]) continue;
        const PeriodDay& day = period->days[i];
        DayData data;
        fillDayData(data, day.window, day.found, day.hours, day.activity, day.traffic, day.links,
                    logShowedTheEnd(scan, period, i), sessionEnds_, now_);
        if (!save(static_cast<int>(i), data)) return kExitStoreFailure;
      }
    } catch (const std::bad_alloc&) {
      return reportCannotStore();
    }
    const StoreResult result = store_.finishSave();
    return result.ok() ? kExitSuccess : reportStoreFailure(result);
  }

 private:
  bool save(int day, const DayData& data) {
    const StoreResult result = store_.saveDay(data);
    if (!result.ok()) {
      stopped_ = true;
      reportStoreFailure(result);
      return false;
    }
    saved_[static_cast<std::size_t>(day)] = true;
    return true;
  }

  Store& store_;
  const std::vector<SessionEndMessage> sessionEnds_;
  const std::int64_t now_;
  std::vector<bool> saved_;
  bool stopped_ = false;
};

// The days the scan filled, each as a run of it alone finds it. Throws
// std::bad_alloc.
std::vector<DayData> scannedDays(const ScanContext& scan, const std::optional<Period>& period,
                                 const LinkRecordList& links, std::int64_t now) {
  std::vector<DayData> days;
  const std::vector<SessionEndMessage> sessionEnds = sessionEndMessages(scan.in.categories);
  const auto add = [&](const DayWindow& window, bool found, const HourTable& hours,
                       const DayActivity& activity, const TrafficRecordList& traffic,
                       const LinkRecordList& dayLinks, bool showedTheEnd) {
    fillDayData(days.emplace_back(), window, found, hours, activity, traffic, dayLinks,
                showedTheEnd, sessionEnds, now);
  };
  if (!period) {
    add(scan.in.window, scan.found.windowFirstLine != 0, *scan.cursor.hours, scan.cursor.activity,
        scan.found.traffic, links, logShowedTheEnd(scan, period, 0));
    return days;
  }
  days.reserve(period->days.size());
  for (std::size_t i = 0; i < period->days.size(); ++i) {
    const PeriodDay& day = period->days[i];
    add(day.window, day.found, day.hours, day.activity, day.traffic, day.links,
        logShowedTheEnd(scan, period, i));
  }
  return days;
}

// Saves the calendar days the run scanned into the store, in one
// transaction; returns the exit code.
int saveScannedDays(const char* path, const ScanContext& scan,
                    const std::optional<Period>& period, const LinkRecordList& links,
                    std::int64_t now) {
  if (!scan.in.window.explicitDate) {
    reportProblem("quillmet: warning: the last 24 hours are no calendar day; nothing is saved"
                  " in the store\n");
    return kExitSuccess;
  }
  std::vector<DayData> days;
  try {
    days = scannedDays(scan, period, links, now);
  } catch (const std::bad_alloc&) {
    return reportCannotStore();
  }
  Store store;
  StoreResult result = store.open(path, Store::Access::readWrite);
  if (result.ok()) result = store.saveDays(days);
  return result.ok() ? kExitSuccess : reportStoreFailure(result);
}

// Reads the list of expected links the options name, if any; false when
// the run ends, with its exit code.
bool readExpectedLinksOption(const RunOptions& runOptions, std::optional<ExpectedLinks>& expected,
                             int& exitCode) {
  if (runOptions.expectPath == nullptr) return true;
  try {
    if (readExpectedLinks(runOptions.expectPath, expected.emplace())) return true;
    exitCode = kExitCannotOpen;
  } catch (const std::bad_alloc&) {
    exitCode = reportCannotStore();
  }
  return false;
}

// Names the days of the period that the store lacks, in one warning; the
// daily summary shows them as days without a log.
void warnAboutMissingDays(const char* path, const LoadedPeriod& loaded) {
  std::string list;
  std::size_t missing = 0;
  for (const LoadedDay& day : loaded.days) {
    if (!day.missing) continue;
    if (missing++ > 0) list += ", ";
    list += storeDayKey(day.day.window);
  }
  if (missing == 0) return;
  reportProblem("quillmet: warning: the store %s holds no %s of %s\n", path,
                missing == 1 ? "day" : "days", list.c_str());
}

// The windows of the period's days, the oldest first.
std::vector<DayWindow> periodWindows(const DayWindow& lastDay, int days) {
  std::vector<DayWindow> windows;
  if (days <= 1) {
    windows.push_back(lastDay);
    return windows;
  }
  for (const PeriodDay& day : makePeriod(lastDay, days).days) windows.push_back(day.window);
  return windows;
}

// The run's stores, filled from the days read from the store.
struct StoredRun {
  std::optional<Period> period;
  HourTable hours;
  TrafficRecordList records;
  LinkRecordList links;
  LinkRecordList history;  // the last contacts over every day stored
  DayActivity activity;
  bool dayFound = false;
};

// Makes the loaded days the run's: one day as a run of it alone, several
// as a period; a day the store lacks is offline all day, as the scan
// leaves it. False when a record cannot be stored. Throws std::bad_alloc.
bool takeLoadedDays(LoadedPeriod& loaded, int days, DayWindow& window, StoredRun& stored) {
  for (LoadedDay& loadedDay : loaded.days) {
    if (!loadedDay.missing) continue;
    DayData& day = loadedDay.day;
    day.hours.markAllOffline();
    if (day.window.repeatedHour >= 0) day.hours.fitIntoOneHour(day.window.repeatedHour);
  }
  if (days <= 1) {
    DayData& day = loaded.days.front().day;
    window = day.window;
    stored.dayFound = day.found;
    stored.hours = day.hours;
    stored.activity = day.activity;
    stored.records = std::move(day.traffic);
    stored.links = std::move(day.links);
    return true;
  }
  Period& period = stored.period.emplace(makePeriod(window, days));
  for (std::size_t i = 0; i < period.days.size(); ++i) {
    PeriodDay& to = period.days[i];
    DayData& from = loaded.days[i].day;
    to.window = from.window;
    to.found = from.found;
    to.hours = from.hours;
    to.activity = from.activity;
    to.traffic = std::move(from.traffic);
    to.links = std::move(from.links);
  }
  stored.records.oneDay = false;
  return sumPeriodDays(period, stored.records, &stored.links);
}

// Reads the days of the run from the store into its stores; returns the
// exit code. Throws std::bad_alloc.
int readFromStore(const RunOptions& runOptions, int days, bool wantsContacts, DayWindow& window,
                  LoadedPeriod& loaded, StoredRun& stored) {
  Store store;
  StoreResult result = store.open(runOptions.storePath, Store::Access::readOnly);
  if (result.ok()) result = store.loadDays(periodWindows(window, days), loaded);
  if (!result.ok()) return reportStoreFailure(result);
  warnAboutMissingDays(runOptions.storePath, loaded);
  if (!takeLoadedDays(loaded, days, window, stored)) return reportCannotStore();
  if (!wantsContacts) return kExitSuccess;
  return readStoredContacts(store, window, stored.links, stored.history);
}

// The reports of a period, or of one day, from the days the store holds,
// as a run over a log that holds those days prints them.
int reportFromStore(const CommandLine& commandLine, std::time_t now, Console& console) {
  const RunOptions& runOptions = commandLine.options;
  RunDays runDays;
  DayWindow window;
  ShowOptions options;
  if (!chooseRunDays(commandLine, now, runDays) ||
      !chooseDayAndReports(commandLine, runDays, now, window, options)) {
    return usage();
  }
  const bool showLinks = runOptions.showLinks || runOptions.expectPath != nullptr;
  std::optional<ExpectedLinks> expected;
  int exitCode = kExitSuccess;
  if (!readExpectedLinksOption(runOptions, expected, exitCode)) return exitCode;

  LoadedPeriod loaded;
  StoredRun stored;
  try {
    const bool wantsContacts = showLinks || runOptions.format == OutputFormat::openmetrics;
    exitCode = readFromStore(runOptions, runDays.days, wantsContacts, window, loaded, stored);
  } catch (const std::bad_alloc&) {
    return reportCannotStore();
  }
  if (exitCode != kExitSuccess) return exitCode;
  const CategoryTable categories = sessionEndCategories(loaded.sessionEnds);
  const ScannedRun run{runOptions,      console,         categories,
                       window,          options,         stored.hours,
                       stored.records,  stored.links,    stored.dayFound,
                       stored.activity, showLinks,       expected ? &*expected : nullptr,
                       &stored.history, static_cast<std::int64_t>(now)};
  return writeReports(run, stored.period);
}

}  // namespace

int runQuillmet(int argc, const char* const* argv, std::time_t now, Console& processConsole) {
  const CommandLine commandLine = parseCommandLine(argc, argv);
  const RunOptions& runOptions = commandLine.options;
  if (runOptions.showHelp || runOptions.showVersion) return answerAlone(runOptions);

  // A document is all the output: no banner, no progress, no pause.
  const bool textReports = runOptions.format == OutputFormat::text;
  DocumentConsole documentConsole(processConsole);
  Console& console = textReports ? processConsole : documentConsole;
  if (textReports) writeBanner(console);
  if (commandLine.error != OptionError::none) return reportOptionError(commandLine);
  if (commandLine.fromStoreAlone) return reportFromStore(commandLine, now, console);
  if (commandLine.positionalCount < 2) return usage();
  if (commandLine.hasLateOptions) warnAboutLateOptions(commandLine);

  CategoryTable categories;
  LogReader reader(console);
  const int opened = openInputs(commandLine, categories, reader);
  if (opened != kExitSuccess) return opened;

  RunDays runDays;
  DayWindow window;
  ShowOptions options;
  if (!chooseRunDays(commandLine, now, runDays) ||
      !chooseDayAndReports(commandLine, runDays, now, window, options)) {
    return usage();
  }
  // The link records are kept for the link report, whose part the expected
  // links are, for the metrics of each address, and for the store.
  const bool showLinks = runOptions.showLinks || runOptions.expectPath != nullptr;
  const bool trackLinks = showLinks || runOptions.format == OutputFormat::openmetrics ||
                          runOptions.storePath != nullptr;
  std::optional<ExpectedLinks> expected;
  int exitCode = kExitSuccess;
  if (!readExpectedLinksOption(runOptions, expected, exitCode)) return exitCode;
  std::optional<Period> period;
  if (!preparePeriod(window, runDays.days, period)) return reportCannotStore();

  HourTable hours;
  TrafficRecordList records;
  records.oneDay = !period;
  CurrentSession session;
  ScanContext scan{reader, categories, window, hours, records, session};
  LinkRecordList links;
  LinkTracking linkTracking(links);
  if (trackLinks) scan.in.links = &linkTracking;
  if (period) scan.in.period = &*period;
  // The days of a period go into the store as they are scanned, in the
  // run's one transaction, and their records then: the store's run takes
  // the memory of a few days, not of all. No day needs its own records
  // after the scan.
  scan.in.keepDayRecords = false;
  Store dayStore;
  std::optional<DaySaver> daySaver;
  if (runOptions.storePath != nullptr && period && window.explicitDate) {
    StoreResult begun = dayStore.open(runOptions.storePath, Store::Access::readWrite);
    if (begun.ok()) begun = dayStore.beginSave();
    if (!begun.ok()) return reportStoreFailure(begun);
    try {
      daySaver.emplace(dayStore, sessionEndMessages(categories), static_cast<std::int64_t>(now),
                       period->days.size());
    } catch (const std::bad_alloc&) {
      return reportCannotStore();
    }
    scan.in.dayScanned = &*daySaver;
  }
  const int scanned = scanTheLog(scan, hours, period);
  if (scanned != kExitSuccess) return scanned;
  warnAboutAnEmptyReport(scan);
  // The days are saved before any report is written: a run whose store
  // fails prints none.
  LinkRecordList history;
  const bool keepsHistory = runOptions.storePath != nullptr && window.explicitDate;
  if (daySaver) {
    const int saved = daySaver->finish(scan, period);
    if (saved != kExitSuccess) return saved;
    dayStore.close();
  } else if (runOptions.storePath != nullptr) {
    const int saved = saveScannedDays(runOptions.storePath, scan, period, links,
                                      static_cast<std::int64_t>(now));
    if (saved != kExitSuccess) return saved;
  }
  if (keepsHistory && (showLinks || runOptions.format == OutputFormat::openmetrics)) {
    Store store;
    const StoreResult reading = store.open(runOptions.storePath, Store::Access::readOnly);
    if (!reading.ok()) return reportStoreFailure(reading);
    const int read = readStoredContacts(store, window, links, history);
    if (read != kExitSuccess) return read;
  }

  const ScannedRun run{runOptions,
                       console,
                       categories,
                       window,
                       options,
                       hours,
                       records,
                       links,
                       scan.found.windowFirstLine != 0,
                       scan.cursor.activity,
                       showLinks,
                       expected ? &*expected : nullptr,
                       keepsHistory ? &history : nullptr,
                       static_cast<std::int64_t>(now)};
  return writeReports(run, period);
}

}  // namespace quillmet
