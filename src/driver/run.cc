#include "driver/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "day/day_window.h"
#include "day/show_options.h"
#include "day/hour_table.h"
#include "day/sort_order.h"
#include "day/traffic_records.h"
#include "lang/language_file.h"
#include "report/csv_report.h"
#include "report/day_report.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/report_output.h"
#include "report/reports.h"
#include "scan/log_reader.h"
#include "scan/scan.h"

namespace quillmet {

namespace {

constexpr const char kVersion[] = "3.4";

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

enum class OutputFormat { text, json, csv, html };

struct OutputOptions {
  OutputFormat format = OutputFormat::text;
  bool utf8 = false;  // text reports in UTF-8 wherever they go
};

bool formatNamed(std::string_view name, OutputFormat& format) {
  constexpr std::pair<std::string_view, OutputFormat> kFormats[] = {
      {"text", OutputFormat::text}, {"json", OutputFormat::json},
      {"csv", OutputFormat::csv},   {"html", OutputFormat::html}};
  for (const auto& [formatName, value] : kFormats) {
    if (name == formatName) {
      format = value;
      return true;
    }
  }
  return false;
}

// Reads the options before the positional arguments ("--" ends them) and
// returns the index of the first positional argument, or -1 after saying
// on standard error what was wrong.
int readOutputOptions(int argc, const char* const* argv, OutputOptions& options) {
  int index = 1;
  for (; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--") return index + 1;
    if (!argument.starts_with("--") || argument.size() == 2) break;
    if (argument == "--utf8") {
      options.utf8 = true;
      continue;
    }
    std::string_view value;
    if (argument.starts_with("--format=")) {
      value = argument.substr(9);
    } else if (argument == "--format" && index + 1 < argc) {
      value = argv[++index];
    } else {
      std::fprintf(stderr, "quillmet: unknown option %s\n", argv[index]);
      return -1;
    }
    if (!formatNamed(value, options.format)) {
      std::fprintf(stderr, "quillmet: unknown format %.*s (text, json, csv or html)\n",
                   static_cast<int>(value.size()), value.data());
      return -1;
    }
  }
  return index;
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

// Everything written to standard output must have arrived; a full disk is
// not a success.
int finishOutput() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitSuccess;
  reportSystemError("cannot write reports", errno != 0 ? errno : EIO);
  return kExitCannotWrite;
}

}  // namespace

int runQuillmet(int argc, const char* const* argv, std::time_t now, Console& processConsole) {
  OutputOptions output;
  const int first = readOutputOptions(argc, argv, output);
  if (first < 0) return usage();
  const bool textReports = output.format == OutputFormat::text;
  DocumentConsole documentConsole(processConsole);
  Console& console = textReports ? processConsole : documentConsole;
  // The positional arguments, after the options.
  const int positional = argc - first;
  const char* const* arguments = argv + first;

  if (textReports) {
    // Appending to a report file: keep the new banner off the old last line.
    if (!console.isTerminal(StandardStream::output) && console.outputFileSize() > 0) {
      std::fputc('\n', stdout);
    }
    std::printf("Quillmet/2 v%s, work-load and traffic statistics from a FidoNet mailer's log\n\n",
                kVersion);
  }
  if (positional < 2) return usage();

  const char* logPath = arguments[0];
  const char* languagePath = arguments[1];
  const char* dayArgument = positional > 2 ? arguments[2] : nullptr;
  const char* showList = positional > 3 ? arguments[3] : nullptr;

  CategoryTable categories;
  const LoadResult loaded = loadLanguageFile(languagePath, categories);
  if (loaded.status != LoadStatus::ok) return reportLoadFailure(loaded, languagePath);

  LogReader reader(console);
  if (!reader.open(logPath)) {
    reportSystemError("cannot open log-file", errno);
    return kExitCannotOpen;
  }

  std::int64_t windowEnd = 0;
  bool explicitDate = false;
  if (!windowEndFromArgument(dayArgument, now, windowEnd, explicitDate)) return usage();
  ShowOptions options;
  if (showList != nullptr && showList[0] == '/') parseShowList(showList, options);
  const DayWindow window = computeDayWindow(windowEnd, explicitDate);

  HourTable hours;
  TrafficRecordList sessions;
  CurrentSession session;
  ScanContext scan{reader, categories, window, hours, sessions, session};
  const ScanResult scanned = scanLog(scan);
  reader.close();
  reader.eraseProgress();
  if (scanned == ScanResult::cannotStore) {
    reportSystemError("cannot store info", ENOMEM);
    return kExitUsageOrMemory;
  }

  const SortOrder& order = sortOrderFor(options.sortKey);
  sortRecords(sessions, order.compare);

  if (!textReports) {
    writeDocument(output.format, DayReport{window, options, hours, sessions, kVersion});
    return finishOutput();
  }
  const bool toUtf8 =
      output.utf8 || (console.isTerminal(StandardStream::output) && terminalTakesUtf8());
  ReportOutput out(stdout, toUtf8);
  ReportContext reports{out, console, options};
  printReports(reports, hours, sessions, window.startDateText, window.startHour, order.name);
  return finishOutput();
}

}  // namespace quillmet
