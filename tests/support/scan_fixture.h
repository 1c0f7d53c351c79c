// Running the log scan over a small log written inline in a test.
#ifndef QUILLMET_TESTS_SUPPORT_SCAN_FIXTURE_H_
#define QUILLMET_TESTS_SUPPORT_SCAN_FIXTURE_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "day/day_window.h"
#include "day/hour_table.h"
#include "day/link_records.h"
#include "day/traffic_records.h"
#include "lang/language_file.h"
#include "report/day_figures.h"
#include "scan/scan.h"

namespace quillmet::testing {

// A category table from (category, template) pairs, in the order given.
CategoryTable categoriesFrom(std::initializer_list<std::pair<int, const char*>> templates);

// A table of session-end messages only, with their message numbers, in the
// file's order.
CategoryTable sessionEndMessages(
    std::initializer_list<std::pair<std::uint16_t, const char*>> messages);

// The English wording of the messages the scan looks for.
const CategoryTable& englishCategories();

// The seconds of each hour column by kind, as text to compare.
std::string columnsText(const HourColumns& columns);

// The day separator of a date text: ten 0xC4 bytes, two blanks, the date.
std::string daySeparator(std::string_view dateText);

// Log text from lines, each followed by a line feed.
std::string logOf(std::initializer_list<std::string_view> lines);

// A session's first lines (a CONNECT at hh:mm:00 and the remote's address
// and mailer), followed by the lines given.
std::string sessionFrom(const char* at, const char* address, const std::string& inside);

// The 24 hours from startHour of startDate to the same hour of endDate, as
// a run without a date analyses them.
DayWindow lastDayWindow(int startHour, const char* startDate, const char* endDate);
// The day of a run with a date: from 0:00 of date to 0:00 of nextDate.
DayWindow dateWindow(const char* date, const char* nextDate);

struct ScanOutcome {
  HourTable hours;
  TrafficRecordList sessions;
  CurrentSession session;
  ScanResult result = ScanResult::done;
  std::string terminal;  // what the scan wrote to the console
  std::uint64_t linesReadAhead = 0;  // lines that threads classified
  LinkRecordList links;  // filled when the setup tracks links
  DayActivity activity;  // the day's row of the daily summary
};

struct ScanSetup {
  const CategoryTable* categories = nullptr;  // englishCategories() when not given
  bool outputIsTerminal = false;
  CurrentSession session;  // what earlier sessions left behind
  TrafficRecordList sessions;    // the records before the scan
  // For a log read from a file: how the file is read, and read ahead.
  std::size_t readSize = 0;  // 0: the reader's own
  PrefetchOptions prefetch;
  bool trackLinks = false;  // keep the link records, as --links does
};

ScanOutcome scanText(std::string_view log, const DayWindow& window,
                     const ScanSetup& setup = ScanSetup());
// The scan of a log file, as the program reads it.
ScanOutcome scanFile(const std::string& path, const DayWindow& window,
                     const ScanSetup& setup = ScanSetup());

// The non-zero counters of the table, one counter at a time, with runs of
// hours of the same value collapsed: "call10=60 off0-5=3600 off6=1800".
// The counters are named call, out, in, spawn and off.
std::string hourSummary(const HourTable& hours);

}  // namespace quillmet::testing

#endif  // QUILLMET_TESTS_SUPPORT_SCAN_FIXTURE_H_
