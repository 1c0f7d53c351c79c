#include "scan/period_scan.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "scan/link_tracking.h"
#include "scan/separator_search.h"

namespace quillmet {

namespace {

// The results held at once, in days per day scan.
constexpr std::size_t kDaysAheadPerWorker = 2;

// A count from the environment, or -1 when the variable is not set or
// not a count.
int countFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  const long count = std::strtol(text, &end, 10);
  if (*end != '\0' || count < 0) return -1;
  return static_cast<int>(std::min<long>(count, kMostPeriodDays));
}

// The day scans show nothing on the terminal.
class QuietConsole final : public Console {
 public:
  bool isTerminal(StandardStream) override { return false; }
  std::int64_t outputFileSize() override { return 0; }
  int screenRows() override { return 25; }
  void consoleWrite(const char*) override {}
  void readKey() override {}
  void flushAll() override {}
};

// A day of the period that has a separator in the log: the scan of the
// one pass reaches it at its first separator, and the days before the
// next such day hold no line of their own.
struct DayStart {
  int day;
  DaySeparator first;
  int nextDay;  // the next day with a separator; the count of days for none
};

// What one day's scan found, as the one pass would find it from the day's
// first separator on. Line counts are the day scan's, from 1 at that
// separator.
struct DayResult {
  PeriodDay day;
  ScanResult result = ScanResult::done;
  std::string readFailure;
  std::uint64_t windowFirstLine = 0;
  std::uint64_t windowLastLine = 0;
  bool anyLineMatched = false;
  // Lines the one pass reads twice at the end of the day: from the next
  // day's separator that came inside a session on to the day's end.
  std::uint64_t linesReadAgain = 0;
  // How the day's window ended, in the days of its own scan.
  int windowEndDay = -1;
  bool nextDayOpened = false;
};

// The day's separators in the order of the days, each the first of its
// day, or nothing when they do not come in that order.
std::optional<std::vector<DayStart>> dayStarts(const SeparatorSearch& found, int days) {
  std::vector<DayStart> starts;
  int last = -1;
  for (const DaySeparator& separator : found.separators) {
    if (separator.day < last) return std::nullopt;
    if (separator.day == last) continue;
    last = separator.day;
    if (!starts.empty()) starts.back().nextDay = separator.day;
    if (separator.day < days) starts.push_back({separator.day, separator, days});
  }
  return starts;
}

class PeriodScanner {
 public:
  PeriodScanner(ScanContext& context, std::vector<DayStart> starts, std::uint64_t firstLine,
                int workers)
      : context_(context),
        period_(*context.in.period),
        starts_(std::move(starts)),
        firstSeparatorLine_(firstLine),
        results_(starts_.size()),
        done_(starts_.size(), 0),
        workers_(std::min<std::size_t>(static_cast<std::size_t>(workers), starts_.size())) {
    const unsigned cpus = availableCpus();
    // The CPUs that no day scan takes read ahead for them.
    prefetch_ = context.in.prefetch;
    if (prefetch_.workers < 0) {
      const std::size_t spare = cpus > workers_ ? cpus - workers_ : 0;
      // One thread reading ahead would only make the day scan wait for it.
      const std::size_t each = spare / std::max<std::size_t>(workers_, 1);
      prefetch_.workers = each >= 2 ? static_cast<int>(each) : 0;
    }
  }

  ParallelScan run();

 private:
  void work();
  void scanDay(std::size_t index, DayResult& result) const;
  bool reduce(std::size_t index, DayResult& result, std::uint64_t& linesReadAgain,
              ParallelScan& scan);
  void markMissing(int from, int to) {
    for (int day = from; day < to; ++day) {
      period_.days[static_cast<std::size_t>(day)].hours.markAllOffline();
    }
  }

  ScanContext& context_;
  Period& period_;
  const std::vector<DayStart> starts_;
  // The one pass's line count at the period's first separator.
  std::uint64_t firstSeparatorLine_ = 0;
  PrefetchOptions prefetch_;

  std::mutex turn_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<DayResult>> results_;  // with the turn: the days done
  std::vector<char> done_;                           // with the turn
  std::size_t nextToTake_ = 0;                       // with the turn
  std::size_t reduced_ = 0;                          // with the turn
  bool stopping_ = false;                            // with the turn
  std::size_t workers_;
};

// One day alone, from its first separator. The period it is scanned in
// holds the day and the next day with a separator, whose separator ends
// it as in the whole period: the days between have none.
void PeriodScanner::scanDay(std::size_t index, DayResult& result) const {
  const DayStart& start = starts_[index];
  QuietConsole console;
  LogReader reader(console);
  if (!reader.openAt(context_.in.reader.path(), start.first.offset)) {
    result.readFailure = std::strerror(errno);
    return;
  }
  Period alone;
  alone.days.resize(start.nextDay < static_cast<int>(period_.days.size()) ? 2 : 1);
  alone.days[0].window = period_.days[static_cast<std::size_t>(start.day)].window;
  if (alone.days.size() == 2) {
    alone.days[1].window = period_.days[static_cast<std::size_t>(start.nextDay)].window;
  }
  TrafficRecordList sums;
  sums.oneDay = false;
  HourTable unused;
  CurrentSession session;
  LinkRecordList linkSums;
  LinkTracking links(linkSums);
  {
    ScanContext scan{reader, context_.in.categories, alone.days.back().window,
                     unused, sums,                  session};
    scan.in.period = &alone;
    scan.in.prefetch = prefetch_;
    if (context_.in.links != nullptr) scan.in.links = &links;
    result.result = scanDayRange(scan, 0, 0);
    if (reader.readFailure() != nullptr) result.readFailure = reader.readFailure();
    result.windowFirstLine = scan.found.windowFirstLine;
    result.windowLastLine = scan.found.windowLastLine;
    result.anyLineMatched = scan.found.anyLineMatched;
    result.windowEndDay = scan.cursor.windowEndDay;
    result.nextDayOpened = scan.cursor.nextDayOpened;
    if (scan.cursor.rescanDay >= 0) {
      result.linesReadAgain = reader.lineCount() - scan.cursor.rescanLine + 1;
    }
    // The threads that read ahead stop before the matcher they use goes.
    reader.close();
  }
  result.day = std::move(alone.days[0]);
}

void PeriodScanner::work() {
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock<std::mutex> lock(turn_);
      changed_.wait(lock, [this] {
        return stopping_ || nextToTake_ >= starts_.size() ||
               nextToTake_ < reduced_ + kDaysAheadPerWorker * workers_;
      });
      if (stopping_ || nextToTake_ >= starts_.size()) return;
      index = nextToTake_++;
    }
    std::unique_ptr<DayResult> result(new (std::nothrow) DayResult);
    if (result) {
      try {
        scanDay(index, *result);
      } catch (const std::bad_alloc&) {
        result->day = PeriodDay();
        result->result = ScanResult::cannotStore;
      }
    }
    {
      std::lock_guard<std::mutex> lock(turn_);
      results_[index] = std::move(result);
      done_[index] = 1;
    }
    changed_.notify_all();
  }
}

// Takes the day's findings into the period's, as the one pass would have
// found them; false when the scan is to stop.
bool PeriodScanner::reduce(std::size_t index, DayResult& result, std::uint64_t& linesReadAgain,
                           ParallelScan& scan) {
  const DayStart& start = starts_[index];
  if (!result.readFailure.empty()) {
    scan.readFailure = result.readFailure;
    return false;
  }
  if (result.result == ScanResult::cannotStore) {
    scan.result = ScanResult::cannotStore;
    return false;
  }
  PeriodDay& day = period_.days[static_cast<std::size_t>(start.day)];
  day.found = result.day.found;
  day.hours = result.day.hours;
  day.activity = result.day.activity;
  markMissing(start.day + 1, start.nextDay);
  LinkTracking* tracking = context_.in.links;
  LinkRecordList* links = tracking != nullptr ? &tracking->links : nullptr;
  if (!addPeriodDay(result.day, context_.found.traffic, links)) {
    scan.result = ScanResult::cannotStore;
    return false;
  }
  if (context_.in.dayScanned != nullptr &&
      !context_.in.dayScanned->dayScanned(start.day, result.day,
                                          result.windowEndDay >= 0 || result.nextDayOpened)) {
    scan.result = ScanResult::cannotStore;
    return false;
  }
  // The day keeps its records, as the one pass leaves them, where the run
  // uses each day's.
  if (context_.in.keepDayRecords) {
    day.traffic = std::move(result.day.traffic);
    day.links = std::move(result.day.links);
  }
  // Where the one pass stands once it has scanned the day.
  DayCursor& cursor = context_.cursor;
  cursor.day = start.day;
  cursor.windowEndDay = result.windowEndDay < 0    ? -1
                        : result.windowEndDay == 0 ? start.day
                                                   : start.nextDay;
  cursor.nextDayOpened = result.nextDayOpened;
  // The one pass counts on from the lines before the day, and counts
  // again the lines it read twice. On its way to the period's first
  // separator it counts only the pieces that may begin a separator.
  const std::uint64_t before =
      start.first.line - 1 + linesReadAgain - (starts_.front().first.line - firstSeparatorLine_);
  ScanFindings& found = context_.found;
  if (result.windowFirstLine != 0) {
    if (found.windowFirstLine == 0) found.windowFirstLine = before + result.windowFirstLine;
    found.windowLastLine = before + result.windowLastLine;
  }
  if (result.anyLineMatched) found.anyLineMatched = true;
  linesReadAgain += result.linesReadAgain;
  return true;
}

ParallelScan PeriodScanner::run() {
  ParallelScan scan;
  scan.used = true;
  const int days = static_cast<int>(period_.days.size());
  markMissing(0, starts_.empty() ? days : starts_.front().day);
  context_.found.startSeparatorFound = !starts_.empty();
  std::vector<std::thread> threads;
  try {
    for (std::size_t i = 0; i < workers_; ++i) threads.emplace_back(&PeriodScanner::work, this);
  } catch (...) {
    // The threads started take every day in turn.
  }
  std::uint64_t linesReadAgain = 0;
  bool going = !threads.empty() || starts_.empty();
  if (threads.empty() && !starts_.empty()) {
    scan.result = ScanResult::cannotStore;
  }
  for (std::size_t index = 0; going && index < starts_.size(); ++index) {
    std::unique_ptr<DayResult> result;
    {
      std::unique_lock<std::mutex> lock(turn_);
      changed_.wait(lock, [this, index] { return done_[index] != 0; });
      result = std::move(results_[index]);
    }
    try {
      going = result != nullptr && reduce(index, *result, linesReadAgain, scan);
    } catch (const std::bad_alloc&) {
      going = false;
    }
    if (!going && scan.readFailure.empty()) scan.result = ScanResult::cannotStore;
    result.reset();
    {
      std::lock_guard<std::mutex> lock(turn_);
      reduced_ = index + 1;
      if (!going) stopping_ = true;
    }
    changed_.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
  return scan;
}

}  // namespace

int defaultDayWorkers(int days) {
  const int chosen = countFromEnvironment("QUILLMET_DAY_WORKERS");
  if (chosen >= 0) return std::min(chosen, days);
  if (countFromEnvironment("QUILLMET_THREADS") == 0) return 0;
  // On one CPU the day scans would only take turns.
  const int cpus = static_cast<int>(availableCpus());
  return cpus < 2 ? 0 : std::min(cpus, days);
}

ParallelScan scanPeriodInParallel(ScanContext& context, int dayWorkers) {
  LogReader& reader = context.in.reader;
  Period* period = context.in.period;
  if (period == nullptr || !context.in.window.explicitDate || dayWorkers < 1 ||
      !reader.readsPlainFile() || reader.showsProgress()) {
    return {};
  }
  const int days = static_cast<int>(period->days.size());
  // The period's dates and the date after it, which ends its last day.
  std::vector<std::string_view> dates;
  for (const PeriodDay& day : period->days) dates.emplace_back(day.window.startDateText);
  dates.emplace_back(period->days.back().window.endDateText);

  ParallelScan scan;
  try {
    std::FILE* file = openInputFile(reader.path());
    if (file == nullptr) return {};
    std::setvbuf(file, nullptr, _IONBF, 0);
    const SeparatorSearch found =
        findDaySeparators(file, fileLength(file), dates, static_cast<unsigned>(dayWorkers));
    std::fclose(file);
    if (found.readError != 0) {
      scan.used = true;
      scan.readFailure = std::strerror(found.readError);
      return scan;
    }
    std::optional<std::vector<DayStart>> starts = dayStarts(found, days);
    if (!starts) return {};
    // Where the one pass's search for the first separator stops.
    const std::uint64_t firstLine =
        found.separators.empty() ? 0 : found.separators.front().markLine;
    PeriodScanner scanner(context, std::move(*starts), firstLine, dayWorkers);
    scan = scanner.run();
  } catch (const std::bad_alloc&) {
    scan.used = true;
    scan.result = ScanResult::cannotStore;
  }
  return scan;
}

}  // namespace quillmet
