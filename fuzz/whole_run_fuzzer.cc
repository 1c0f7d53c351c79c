// A whole run on one input split into a language file and a log: the load,
// the scan and all four reports, written to /dev/null.
//
// Input: two control bytes, the language file's length (two bytes, little
// endian), the language file, then the log.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "driver/day_window.h"
#include "driver/hour_table.h"
#include "driver/sort_order.h"
#include "driver/traffic_records.h"
#include "lang/language_file.h"
#include "report/report_output.h"
#include "report/reports.h"
#include "scan/log_reader.h"
#include "scan/scan.h"
#include "support/fake_console.h"

namespace {

// The days of the test logs, so that their seeds open a window.
constexpr const char* kDates[] = {"5.3.00", "12.3.00", "20.12.26", "6.3.00"};

std::FILE* nullOutput() {
  static std::FILE* const stream = [] {
    setenv("TZ", "UTC0", 1);
    tzset();
    return std::fopen("/dev/null", "w");
  }();
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmet;
  if (size < 4) return 0;
  const std::uint8_t control = data[0];
  const std::uint8_t layout = data[1];
  const std::size_t languageSize = std::min<std::size_t>(data[2] | (data[3] << 8), size - 4);
  const std::uint8_t* language = data + 4;

  CategoryTable categories;
  if (loadLanguageBytes(language, languageSize, categories) != LoadStatus::ok) return 0;

  testing::FakeConsole console;
  console.outputIsTerminal = (control & 0x04) != 0;
  console.inputIsTerminal = (control & 0x08) != 0;
  console.rows = layout % 40;

  // The log in a block of its own size, so that a read past it is caught.
  const std::size_t logSize = size - 4 - languageSize;
  char* log = new char[logSize == 0 ? 1 : logSize];
  std::memcpy(log, language + languageSize, logSize);

  std::int64_t windowEnd = 0;
  bool explicitDate = false;
  // Without a date: the day after the chosen one, at a time from the input.
  const std::time_t now = 952214400 + (layout % 64) * 7200;
  windowEndFromArgument((control & 0x10) != 0 ? kDates[control & 3] : nullptr, now, windowEnd,
                        explicitDate);
  const DayWindow window = computeDayWindow(windowEnd, explicitDate);
  ShowOptions options;
  const char showLists[][4] = {"/tt", "/tc", "/to", "/ts", "/te", "/ta"};
  parseShowList(showLists[(control >> 5) % 6], options);
  options.showGraph = options.showWorkLoad = options.showMailers = true;

  LogReader reader(console);
  reader.openBuffer(std::string_view(log, logSize));
  HourTable hours;
  SessionList sessions;
  CurrentSession session;
  ScanContext scan{reader, categories, window, hours, sessions, session};
  const ScanResult scanned = scanLog(scan);
  reader.close();
  reader.eraseProgress();
  if (scanned == ScanResult::done) {
    const SortOrder& order = sortOrderFor(options.sortKey);
    sortRecords(sessions, order.compare);
    ReportOutput out(nullOutput(), (layout & 0x80) != 0);
    ReportContext reports{out, console, options};
    printReports(reports, hours, sessions, window.startDateText, window.startHour, order.name);
    std::fflush(nullOutput());
  }
  delete[] log;
  return 0;
}
