#include "driver/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "day/day_window.h"
#include "day/show_options.h"
#include "day/hour_table.h"
#include "day/sort_order.h"
#include "day/traffic_records.h"
#include "lang/language_file.h"
#include "report/report_output.h"
#include "report/reports.h"
#include "scan/log_reader.h"
#include "scan/scan.h"

namespace quillmet {

namespace {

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

// Everything written to standard output must have arrived; a full disk is
// not a success.
int finishOutput() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitSuccess;
  reportSystemError("cannot write reports", errno != 0 ? errno : EIO);
  return kExitCannotWrite;
}

}  // namespace

int runQuillmet(int argc, const char* const* argv, std::time_t now, Console& console) {
  // Appending to a report file: keep the new banner off the old last line.
  if (!console.isTerminal(StandardStream::output) && console.outputFileSize() > 0) {
    std::fputc('\n', stdout);
  }
  std::fputs("Quillmet/2 v3.4, work-load and traffic statistics from a FidoNet mailer's log\n\n",
             stdout);
  if (argc < 3) return usage();

  const char* logPath = argv[1];
  const char* languagePath = argv[2];
  const char* dayArgument = argc > 3 ? argv[3] : nullptr;
  const char* showList = argc > 4 ? argv[4] : nullptr;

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
  if (window.repeatedHour >= 0) hours.fitIntoOneHour(window.repeatedHour);
  reader.close();
  reader.eraseProgress();
  if (scanned == ScanResult::cannotStore) {
    reportSystemError("cannot store info", ENOMEM);
    return kExitUsageOrMemory;
  }

  const SortOrder& order = sortOrderFor(options.sortKey);
  sortRecords(sessions, order.compare);

  const bool toUtf8 = console.isTerminal(StandardStream::output) && terminalTakesUtf8();
  ReportOutput out(stdout, toUtf8);
  ReportContext reports{out, console, options};
  printReports(reports, hours, sessions, window.startDateText, window.startHour, order.name);
  return finishOutput();
}

}  // namespace quillmet
