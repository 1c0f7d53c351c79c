// A whole run on one input split into a language file and a log: the load,
// the scan and all the reports, the link report too, written to /dev/null,
// and the JSON, CSV and HTML output of the same stores. The scan is run as
// for a terminal, keeping the link records, and as for a file without them,
// which read the log differently, and must agree. The JSON document must
// parse and hold the stores' numbers, and every format must be well-formed
// UTF-8. The log is also scanned as a period of days (--days): one of a
// single day must find what the day's run finds, and a longer one, as long
// as the log's size chooses, is printed with all the reports.
//
// Input: two control bytes, the language file's length (two bytes, little
// endian), the language file, then the log.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "day/day_window.h"
#include "day/show_options.h"
#include "day/hour_table.h"
#include "day/link_records.h"
#include "day/period.h"
#include "day/sort_order.h"
#include "day/traffic_records.h"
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
#include "support/fake_console.h"
#include "support/utf8_check.h"

#include <nlohmann/json.hpp>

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

void check(bool condition) {
  if (!condition) std::abort();
}

// One scan of the log, as the program runs it.
struct ScanRun {
  ScanRun(quillmet::Console& console, const quillmet::CategoryTable& categories,
          const quillmet::DayWindow& window, std::string_view log, bool trackLinks)
      : reader(console) {
    reader.openBuffer(log);
    quillmet::ScanContext scan{reader, categories, window, hours, sessions, session};
    quillmet::LinkTracking tracking(links);
    if (trackLinks) scan.in.links = &tracking;
    result = quillmet::scanLog(scan);
    reader.close();
    reader.eraseProgress();
  }
  quillmet::LogReader reader;
  quillmet::HourTable hours;
  quillmet::TrafficRecordList sessions;
  quillmet::CurrentSession session;
  quillmet::LinkRecordList links;
  quillmet::ScanResult result;
};

// One scan of the log as a period of days.
struct PeriodRun {
  PeriodRun(quillmet::Console& console, const quillmet::CategoryTable& categories,
            const quillmet::DayWindow& lastDay, int days, std::string_view log,
            bool trackLinks = false)
      : reader(console), period(quillmet::makePeriod(lastDay, days)) {
    sessions.oneDay = false;
    reader.openBuffer(log);
    quillmet::ScanContext scan{reader, categories, lastDay, unused, sessions, session};
    scan.in.period = &period;
    quillmet::LinkTracking tracking(links);
    if (trackLinks) scan.in.links = &tracking;
    result = quillmet::scanLog(scan);
    reader.close();
  }
  quillmet::LogReader reader;
  quillmet::Period period;
  quillmet::HourTable unused;
  quillmet::TrafficRecordList sessions;
  quillmet::CurrentSession session;
  quillmet::LinkRecordList links;
  quillmet::ScanResult result;
};

bool sameHours(const quillmet::HourTable& a, const quillmet::HourTable& b) {
  for (std::size_t hour = 0; hour < a.slots.size(); ++hour) {
    const quillmet::HourSlot& x = a.slots[hour];
    const quillmet::HourSlot& y = b.slots[hour];
    if (x.outgoingCall != y.outgoingCall || x.outgoingSession != y.outgoingSession ||
        x.incomingSession != y.incomingSession || x.spawn != y.spawn || x.offline != y.offline) {
      return false;
    }
  }
  return true;
}

bool sameSessions(const quillmet::TrafficRecordList& a, const quillmet::TrafficRecordList& b) {
  if (a.count() != b.count() || a.averageEfficiency != b.averageEfficiency ||
      a.totalBytes != b.totalBytes) {
    return false;
  }
  for (std::size_t i = 0; i < a.records.size(); ++i) {
    const quillmet::TrafficRecord& x = a.records[i];
    const quillmet::TrafficRecord& y = b.records[i];
    if (!(x.address == y.address) || x.bytesReceived != y.bytesReceived ||
        x.bytesSent != y.bytesSent || x.transferSeconds != y.transferSeconds ||
        x.onlineSeconds != y.onlineSeconds || x.maxSpeed != y.maxSpeed ||
        x.sessions != y.sessions || x.efficiency != y.efficiency ||
        std::memcmp(&x.mailer, &y.mailer, sizeof x.mailer) != 0) {
      return false;
    }
  }
  return true;
}

// What a writer wrote, in memory.
class Written {
 public:
  Written() : stream_(open_memstream(&data_, &size_)) { check(stream_ != nullptr); }
  ~Written() {
    std::fclose(stream_);
    std::free(data_);
  }
  Written(const Written&) = delete;
  Written& operator=(const Written&) = delete;

  std::FILE* stream() { return stream_; }
  std::string_view text() {
    std::fflush(stream_);
    return std::string_view(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

// The document holds what the stores hold, in their order.
void checkJson(std::string_view text, const quillmet::TrafficRecordList& sessions) {
  check(quillmet::testing::isValidUtf8(text));
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  check(!json.is_discarded());
  check(json["hours"].size() == 24);
  for (const nlohmann::json& hour : json["hours"]) {
    for (const char* kind : {"outgoingCall", "outgoingSession", "incomingSession",
                             "externalPrograms", "offline", "free"}) {
      const std::int64_t seconds = hour[kind];
      check(seconds >= 0 && seconds <= 3600);
    }
  }
  const nlohmann::json& records = json["traffic"]["records"];
  check(records.size() == sessions.records.size());
  std::int64_t addresses = 0;
  for (const nlohmann::json& mailer : json["mailers"]) addresses += mailer["addresses"].get<std::int64_t>();
  check(addresses == static_cast<std::int64_t>(sessions.records.size()));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const quillmet::TrafficRecord& record = sessions.records[i];
    check(records[i]["bytesSent"].get<std::int64_t>() == record.bytesSent);
    check(records[i]["bytesReceived"].get<std::int64_t>() == record.bytesReceived);
    check(records[i]["sessions"].get<std::int64_t>() == record.sessions);
    check(records[i]["mailer"]["name"].get<std::string>().size() >=
          quillmet::mailerText(record.mailer.name).size());
  }
  check(json["traffic"]["totals"]["bytes"].get<std::int64_t>() == sessions.totalBytes);
}

// Each format of the stores.
void writeEveryFormat(const quillmet::DayWindow& window, const quillmet::ShowOptions& options,
                      const quillmet::HourTable& hours, const quillmet::TrafficRecordList& sessions,
                      const quillmet::LinkFigures& links) {
  using namespace quillmet;
  DayReport day{window, options, hours, sessions, "3.4"};
  day.links = &links;
  Written json;
  ReportOutput jsonOut(json.stream(), false);
  writeJsonReport(jsonOut, day);
  checkJson(json.text(), sessions);
  const nlohmann::json document = nlohmann::json::parse(json.text());
  check(document["links"]["records"].size() == links.records.size());
  check(document["links"]["endReasons"].size() == links.reasons.size());
  Written csv;
  ReportOutput csvOut(csv.stream(), false);
  writeCsvReport(csvOut, day);
  check(testing::isValidUtf8(csv.text()));
  Written html;
  ReportOutput htmlOut(html.stream(), false);
  writeHtmlReport(htmlOut, day);
  check(testing::isValidUtf8(html.text()));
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

  // The scan twice: as for a terminal, which reads every line and shows
  // the progress, and as for a file, which passes over the lines before
  // the day at the speed of a byte search. Both must find the same.
  testing::FakeConsole fileConsole;
  testing::FakeConsole terminalConsole;
  terminalConsole.outputIsTerminal = true;
  const std::string_view logBytes(log, logSize);
  ScanRun onFile(fileConsole, categories, window, logBytes, false);
  ScanRun onTerminal(terminalConsole, categories, window, logBytes, true);
  // More addresses than the link records hold fail only the run that keeps
  // them, and end it early.
  if (onTerminal.links.count() < LinkRecordList::kMaxRecords) {
    check(onFile.result == onTerminal.result);
    check(sameHours(onFile.hours, onTerminal.hours));
    check(sameSessions(onFile.sessions, onTerminal.sessions));
  }

  LinkFigures links;
  if (onFile.result == ScanResult::done && onTerminal.result == ScanResult::done &&
      computeLinkFigures(onTerminal.links, categories, links)) {
    const SortOrder& order = sortOrderFor(options.sortKey);
    sortRecords(onFile.sessions, order.compare);
    ReportOutput out(nullOutput(), (layout & 0x80) != 0);
    ReportContext reports{out, console, options};
    reports.links = &links;
    printReports(reports, onFile.hours, onFile.sessions, window.startDateText, window.startHour,
                 order.name);
    std::fflush(nullOutput());
    writeEveryFormat(window, options, onFile.hours, onFile.sessions, links);
  }

  // A period of one day is the day's run.
  if (onFile.result == ScanResult::done) {
    PeriodRun oneDay(fileConsole, categories, window, 1, logBytes);
    check(oneDay.result == ScanResult::done);
    check(sameHours(oneDay.period.days[0].hours, onTerminal.hours));
    check(sameSessions(oneDay.sessions, onTerminal.sessions));
  }
  // A longer period, as for a file and as for a terminal.
  const int days = 2 + static_cast<int>(logSize % 9);
  PeriodRun periodOnFile(fileConsole, categories, window, days, logBytes);
  PeriodRun periodOnTerminal(terminalConsole, categories, window, days, logBytes, true);
  check(periodOnFile.result == periodOnTerminal.result ||
        periodOnTerminal.links.count() == LinkRecordList::kMaxRecords);
  for (int day = 0; day < days; ++day) {
    const quillmet::PeriodDay& a = periodOnFile.period.days[static_cast<std::size_t>(day)];
    const quillmet::PeriodDay& b = periodOnTerminal.period.days[static_cast<std::size_t>(day)];
    check(a.found == b.found && sameHours(a.hours, b.hours) &&
          a.activity.outgoingCalls == b.activity.outgoingCalls &&
          a.activity.incomingSessions == b.activity.incomingSessions &&
          a.activity.outgoingSessions == b.activity.outgoingSessions &&
          a.activity.bytesReceived == b.activity.bytesReceived &&
          a.activity.bytesSent == b.activity.bytesSent &&
          a.activity.onlineSeconds == b.activity.onlineSeconds);
  }
  check(sameSessions(periodOnFile.sessions, periodOnTerminal.sessions));
  LinkFigures periodLinks;
  if (periodOnFile.result == ScanResult::done && periodOnTerminal.result == ScanResult::done &&
      computeLinkFigures(periodOnTerminal.links, categories, periodLinks)) {
    options.showDaily = true;
    const SortOrder& order = sortOrderFor(options.sortKey);
    sortRecords(periodOnFile.sessions, order.compare);
    ReportOutput out(nullOutput(), (layout & 0x80) != 0);
    ReportContext reports{out, console, options, &periodLinks};
    printPeriodReports(reports, periodOnFile.period, periodOnFile.sessions, order.name);
    std::fflush(nullOutput());
  }
  delete[] log;
  return 0;
}
