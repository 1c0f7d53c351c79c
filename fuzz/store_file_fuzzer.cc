// A store file from anywhere: the store must refuse it or load days that
// hold only what a day can hold, and the reports must print any day it
// loads. Nothing may be read outside what SQLite gives, and nothing may
// hang or grow without bound.
//
// Input: the bytes of a database file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "day/day_data.h"
#include "day/day_window.h"
#include "day/show_options.h"
#include "day/sort_order.h"
#include "lang/language_file.h"
#include "report/link_report.h"
#include "report/report_output.h"
#include "report/reports.h"
#include "store/store.h"
#include "support/fake_console.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The address as one number, for telling addresses apart.
std::uint64_t keyOf(const quillmet::FtnAddress& address) {
  return std::uint64_t{static_cast<std::uint16_t>(address.zone)} << 48 |
         std::uint64_t{static_cast<std::uint16_t>(address.net)} << 32 |
         std::uint64_t{static_cast<std::uint16_t>(address.node)} << 16 |
         std::uint64_t{static_cast<std::uint16_t>(address.point)};
}

void checkAndPrint(const quillmet::LoadedPeriod& period, std::FILE* sink) {
  using namespace quillmet;
  CategoryTable categories;
  for (const SessionEndMessage& end : period.sessionEnds) {
    check(!end.wording.empty() && end.wording.size() <= 255);
    categories.templates[kCategorySessionEnd].push_back(end.wording);
    categories.messageIds[kCategorySessionEnd].push_back(end.messageId);
  }
  for (const LoadedDay& loaded : period.days) {
    if (loaded.missing) continue;
    DayData day = loaded.day;
    check(day.traffic.count() <= TrafficRecordList::kMaxRecords);
    std::set<std::uint64_t> addresses;
    for (const TrafficRecord& record : day.traffic.records) {
      check(addresses.insert(keyOf(record.address)).second);
    }
    day.links.forEach([&](const LinkRecord& record) {
      check(record.endings.size() <= period.sessionEnds.size());
    });
    sortRecords(day.traffic, sortOrderFor('e').compare);
    LinkFigures links;
    if (!computeLinkFigures(day.links, categories, links)) continue;
    ReportOutput out(sink, true);
    testing::FakeConsole console;
    ShowOptions options;
    ReportContext context{out, console, options, &links};
    printReports(context, day.hours, day.traffic, day.window.startDateText, day.window.startHour,
                 "efficiency");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmet;
  static std::FILE* sink = [] {
    setenv("TZ", "UTC0", 1);
    return std::fopen("/dev/null", "w");
  }();
  Store store;
  if (!store.openImage(data, size).ok()) return 0;
  std::vector<std::string> keys;
  if (!store.storedDayKeys(keys).ok()) return 0;
  // The days the file holds, and one it does not.
  std::vector<DayWindow> windows;
  for (const std::string& key : keys) {
    if (windows.size() >= 8) break;
    std::int64_t end = 0;
    bool explicitDate = false;
    if (!windowEndFromArgument(key.c_str(), 0, end, explicitDate) || !explicitDate) continue;
    windows.push_back(computeDayWindow(end, true));
  }
  std::int64_t end = 0;
  bool explicitDate = false;
  windowEndFromArgument("1999-12-31", 0, end, explicitDate);
  windows.push_back(computeDayWindow(end, true));

  LoadedPeriod period;
  const StoreResult loaded = store.loadDays(windows, period);
  if (!loaded.ok()) {
    check(period.days.empty() && !loaded.message.empty());
    return 0;
  }
  check(period.days.size() == windows.size());
  const bool holdsTheLast = std::find(keys.begin(), keys.end(), "1999-12-31") != keys.end();
  check(period.days.back().missing != holdsTheLast);
  checkAndPrint(period, sink);
  return 0;
}
