#include "scan/period_scan.h"

#include <algorithm>
#include <atomic>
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
#include "scan/line_layout.h"
#include "scan/link_tracking.h"
#include "scan/log_chain.h"

namespace quillmet {

namespace {

// A count from the environment, or -1 when the variable is not set or
// not a count.
int countFromEnvironment(const char* name, long most = kMostPeriodDays) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  const long count = std::strtol(text, &end, 10);
  if (*end != '\0' || count < 0) return -1;
  return static_cast<int>(std::min<long>(count, most));
}

// The stretches' scans show nothing on the terminal.
class QuietConsole final : public Console {
 public:
  bool isTerminal(StandardStream) override { return false; }
  std::int64_t outputFileSize() override { return 0; }
  int screenRows() override { return 25; }
  void consoleWrite(const char*) override {}
  void readKey() override {}
  void flushAll() override {}
};

// Items of work done by several threads, taken in order and handed to the
// one thread that adds them up in the same order. A worker takes no item
// more than `ahead` items past the first one not yet handed over, so that
// the results held at once stay few.
template <typename Result>
class InOrderWork {
 public:
  InOrderWork(std::size_t items, std::size_t ahead)
      : results_(items), done_(items, 0), ahead_(ahead) {}

  // A worker's loop: does the items it takes, with doItem(index, result),
  // until none is left or the work stops. A result that cannot be had for
  // want of memory is handed over as none.
  template <typename DoItem>
  void work(DoItem&& doItem) {
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock<std::mutex> lock(turn_);
        changed_.wait(lock, [this] {
          return stopping_ || nextToTake_ >= results_.size() || nextToTake_ < reduced_ + ahead_;
        });
        if (stopping_ || nextToTake_ >= results_.size()) return;
        index = nextToTake_++;
      }
      std::unique_ptr<Result> result(new (std::nothrow) Result);
      if (result && !doItem(index, *result)) result.reset();
      {
        std::lock_guard<std::mutex> lock(turn_);
        results_[index] = std::move(result);
        done_[index] = 1;
      }
      changed_.notify_all();
    }
  }

  // Waits for the item's result and takes it; nullptr for none.
  std::unique_ptr<Result> take(std::size_t index) {
    std::unique_lock<std::mutex> lock(turn_);
    changed_.wait(lock, [this, index] { return done_[index] != 0; });
    return std::move(results_[index]);
  }

  // The items up to the index have been added up; with stop, no worker
  // takes another.
  void handedOver(std::size_t index, bool stop) {
    {
      std::lock_guard<std::mutex> lock(turn_);
      reduced_ = index + 1;
      if (stop) stopping_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex turn_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Result>> results_;  // with the turn: the items done
  std::vector<char> done_;                        // with the turn
  std::size_t nextToTake_ = 0;                    // with the turn
  std::size_t reduced_ = 0;                       // with the turn
  bool stopping_ = false;                         // with the turn
  const std::size_t ahead_;
};

// Starts the workers, each running work; as many as could be started.
template <typename Work>
std::vector<std::thread> startWorkers(std::size_t count, Work work) {
  std::vector<std::thread> threads;
  try {
    for (std::size_t i = 0; i < count; ++i) threads.emplace_back(work);
  } catch (...) {
    // The threads started take every item in turn.
  }
  return threads;
}

// The log cut into stretches. Several logs read as one (the files
// logrotate leaves) are cut at each file that begins with a day separator:
// a stretch runs on over the files without one that follow it. A plain
// file is cut at the first separator after each of a few cuts per worker.
// The stretches are scanned side by side, each by a reader of its own that
// begins at the stretch's start, and added up in their order.
//
// A stretch's scan takes it that the one pass, where the stretch begins,
// is still looking for the period's first day. It begins the days whose
// separators it finds before the next stretch, and stops where it is to
// begin a day at or past the next stretch's start (so the last of its
// days ends where the one pass ends it, past the stretch where a session
// ran over midnight), or where its search for the first day passes the next
// stretch's start. Each stretch of compressed files is read to its end, so
// that damage in any file comes to light.
//
// Where the one pass begins a day in a stretch, the stretch's scan holds
// from where it began that day at the same separator (the same state: a
// day begun at its separator, as a run of that day alone begins it); if it
// began none there (a file cut inside a day whose next file begins with a
// separator of an earlier day), the stretch is scanned again from that
// separator, on the reducing thread. A stretch that the one pass spends
// wholly inside a day of an earlier stretch gives nothing but what its
// reading found.

// The lines a stretch's reader classifies ahead at most at once.
constexpr std::size_t kStretchRecords = 512;

// A place in the log: the file, by its index in the chain's order (0 for a
// plain file), and a byte of its text.
struct LogPlace {
  std::size_t part = 0;
  std::int64_t offset = 0;
  bool operator==(const LogPlace&) const = default;
};

// Where a stretch's scan stopped, and how the one pass goes on from there.
struct Handover {
  enum class Kind { searching, day, done };
  Kind kind = Kind::done;
  int day = -1;  // Kind::day: the day that begins at the place's separator
  LogPlace place;
  // The stretch's line count at that separator when first read, and the
  // lines from there that its scan had read by then.
  std::uint64_t line = 0;
  std::uint64_t linesReadAgain = 0;
};

struct StretchDay {
  int index = 0;
  PeriodDay day;
  bool logShowedTheEnd = false;
  // Its window's first and last line, and whether a line of it matched.
  std::uint64_t windowFirstLine = 0;
  std::uint64_t windowLastLine = 0;
  bool anyLineMatched = false;
};

// Where a stretch's scan began a day, and the first of its days from
// there: what the scan found from there on is what the one pass finds
// when it begins that day at that separator.
struct DayBegun {
  Handover at;
  std::size_t firstDay = 0;  // of the stretch's days
};

// What a stretch's scan found, its line counts its own.
struct StretchResult {
  ScanResult result = ScanResult::done;
  std::string readFailure;
  // Looking for its first day it came upon a separator of a day before the
  // first it was scanned for: its days are not the one pass's.
  bool earlierDay = false;
  // A plain file's stretch: where it begins and where the next does.
  std::int64_t plainStart = 0;
  std::int64_t plainEnd = INT64_MAX;
  std::vector<DayBegun> begun;  // the days it began before the next stretch
  Handover end;
  std::vector<StretchDay> days;  // in the order they were scanned
  bool startSeparatorFound = false;
  // The scan's cursor when it ended with the log or the period.
  int cursorDay = 0;
  int windowEndDay = -1;
  bool nextDayOpened = false;
};

// Watches a stretch's scan: where it begins its days and where to stop,
// and takes each day it has scanned.
class StretchWatch final : public SeparatorHook, public DayScannedHook {
 public:
  // The stretch is scanned over the days of the period from firstDay on,
  // in a period of its own (alone) that holds those.
  // The chain's stretch ends with the file before nextStretch; without a
  // chain (a plain file) the stretch ends at the offset plainEnd.
  StretchWatch(const LogChain* chain, std::size_t firstPart, std::size_t nextStretch,
               std::int64_t plainEnd, const Period& period, int firstDay, Period& alone,
               StretchResult& result)
      : chain_(chain),
        firstPart_(firstPart),
        nextStretch_(nextStretch),
        plainEnd_(plainEnd),
        period_(period),
        firstDay_(firstDay),
        alone_(alone),
        result_(result) {}

  bool goOn(int aloneDay, const ScanContext& scan) override {
    const LogReader& reader = scan.in.reader;
    if (aloneDay < 0 && isEarlierDay(reader.line())) {
      result_.earlierDay = true;
      stopped_ = true;
      return false;
    }
    const int day = aloneDay < 0 ? -1 : firstDay_ + aloneDay;
    // After a session over midnight the day begins at the separator the
    // reader kept, whose lines it reads again.
    const bool again = reader.replayPending();
    const std::int64_t position = again ? reader.keptPosition() : reader.linePosition();
    Handover at;
    at.kind = day < 0 ? Handover::Kind::searching : Handover::Kind::day;
    at.day = day;
    at.place = placeOf(position);
    at.line = again ? scan.cursor.rescanLine : reader.lineCount();
    at.linesReadAgain = again ? reader.lineCount() - scan.cursor.rescanLine + 1 : 0;
    if (isPastTheStretch(position)) {
      result_.end = at;
      stopped_ = true;
      return false;
    }
    if (day >= 0) result_.begun.push_back({at, result_.days.size()});
    return true;
  }

  // The scan's findings, which the watch takes a day at a time.
  void watchFindings(ScanFindings& found) { found_ = &found; }

  bool dayScanned(int aloneDay, const PeriodDay& scanned, bool logShowedTheEnd) override {
    StretchDay& taken = result_.days.emplace_back();
    taken.index = firstDay_ + aloneDay;
    taken.day.window = scanned.window;
    taken.day.found = scanned.found;
    taken.day.hours = scanned.hours;
    taken.day.activity = scanned.activity;
    PeriodDay& own = alone_.days[static_cast<std::size_t>(aloneDay)];
    taken.day.traffic = std::move(own.traffic);
    taken.day.links = std::move(own.links);
    taken.logShowedTheEnd = logShowedTheEnd;
    // Each day's window lines and matches, from a count that begins anew.
    taken.windowFirstLine = found_->windowFirstLine;
    taken.windowLastLine = found_->windowLastLine;
    taken.anyLineMatched = found_->anyLineMatched;
    found_->windowFirstLine = 0;
    found_->anyLineMatched = false;
    return true;
  }
  bool stopped() const override { return stopped_; }

 private:
  bool isEarlierDay(std::string_view line) const {
    for (int day = 0; day < firstDay_; ++day) {
      if (separatorDateIs(line, period_.days[static_cast<std::size_t>(day)].window.startDateText)) {
        return true;
      }
    }
    return false;
  }

  bool isPastTheStretch(std::int64_t position) const {
    return chain_ != nullptr ? position >= chain_->partStart(nextStretch_ - firstPart_)
                             : position >= plainEnd_;
  }

  LogPlace placeOf(std::int64_t position) const {
    if (chain_ == nullptr) return {0, position};
    std::size_t part = 0;
    while (chain_->partStart(part + 1) <= position) ++part;
    return {firstPart_ + part, position - chain_->partStart(part)};
  }

  const LogChain* const chain_;
  const std::size_t firstPart_;   // the chain's first file, in the whole chain
  const std::size_t nextStretch_;  // the first file of the next stretch, likewise
  const std::int64_t plainEnd_;
  const Period& period_;
  const int firstDay_;
  Period& alone_;
  StretchResult& result_;
  ScanFindings* found_ = nullptr;
  bool stopped_ = false;
};

class StretchScanner {
 public:
  StretchScanner(ScanContext& context, std::vector<LogChain::Part> parts, int workers)
      : context_(context),
        period_(*context.in.period),
        parts_(std::move(parts)),
        matcher_(context.in.categories, context.in.links != nullptr ? kLinkCategories : 0) {
    for (std::size_t part = 0; part < parts_.size(); ++part) {
      if (part == 0 || parts_[part].firstDay >= 0) {
        stretches_.push_back(part);
        // The days before the stretch's first separator do not begin in it
        // (which its scan checks).
        firstDays_.push_back(periodDayOf(parts_[part].firstDay));
      }
      stretchOf_.push_back(stretches_.size() - 1);
    }
    workers_ = std::min<std::size_t>(static_cast<std::size_t>(workers), stretches_.size());
  }

  // A plain file, cut at the line starts given (the first its start); its
  // stretches begin at the first separator after each cut.
  StretchScanner(ScanContext& context, const char* path, std::vector<std::int64_t> cuts,
                 int workers)
      : context_(context),
        period_(*context.in.period),
        matcher_(context.in.categories, context.in.links != nullptr ? kLinkCategories : 0),
        path_(path),
        cuts_(std::move(cuts)) {
    workers_ = std::min<std::size_t>(static_cast<std::size_t>(workers), cuts_.size());
  }

  ParallelScan run();

 private:
  // The state of the one pass where a stretch begins.
  struct OnePass {
    Handover at;  // searching, a day to begin at a place, or done
    // The one pass's line count at that day's separator, in counts that
    // begin at the first separator of a day it began; none before it.
    std::optional<std::uint64_t> line;
    std::size_t nextUnmarked = 0;  // the first day not yet filled or marked missing
  };

  std::size_t stretchCount() const { return path_ != nullptr ? starts_.size() : stretches_.size(); }
  std::size_t nextStretchPart(std::size_t stretch) const {
    return stretch + 1 < stretches_.size() ? stretches_[stretch + 1] : parts_.size();
  }
  LogPlace stretchStart(std::size_t stretch, const StretchResult& result) const {
    return path_ != nullptr ? LogPlace{0, result.plainStart}
                            : LogPlace{stretches_[stretch], 0};
  }
  bool holds(std::size_t stretch, const StretchResult& result, LogPlace place) const {
    if (path_ == nullptr) return stretchOf_[place.part] == stretch;
    return place.offset >= result.plainStart && place.offset < result.plainEnd;
  }
  // The period's day of the date (days since 1 Jan 1970), within the
  // period: the first day a stretch that begins with it can begin.
  int periodDayOf(std::int64_t date) const;
  std::int64_t separatorAfter(std::int64_t lineStart, std::int64_t before, int& firstDay) const;
  bool findPlainStretches();
  void scanPlainStretch(std::size_t stretch, StretchResult& result) const;
  void scanStretch(std::size_t stretch, LogPlace from, int firstDay,
                   StretchResult& result) const;
  bool takeStretch(StretchResult& result, std::size_t from, OnePass& pass, ParallelScan& scan);
  bool addDay(StretchDay& scanned, OnePass& pass, ParallelScan& scan);
  void markMissing(OnePass& pass, std::size_t to) {
    for (; pass.nextUnmarked < to; ++pass.nextUnmarked) {
      period_.days[pass.nextUnmarked].hours.markAllOffline();
    }
  }

  ScanContext& context_;
  Period& period_;
  const std::vector<LogChain::Part> parts_;
  // The categories made ready once, for every stretch's reader.
  const CategoryMatcher matcher_;
  std::vector<std::size_t> stretches_;  // the first file of each
  std::vector<int> firstDays_;          // the first day of the period each can begin
  std::vector<std::size_t> stretchOf_;  // each file's stretch
  // A plain file instead: its path, and the line starts after which each
  // stretch begins (the first is the file's start).
  const char* path_ = nullptr;
  std::vector<std::int64_t> cuts_;
  std::vector<std::int64_t> starts_;  // of the stretches
  std::size_t workers_ = 0;
};

// Scans the stretch from the place on, the start of its first file or the
// separator where the one pass begins a day, for the days from firstDay
// on, and reads it to its end. Its days and cursor are the period's.
void StretchScanner::scanStretch(std::size_t stretch, LogPlace from, int firstDay,
                                 StretchResult& result) const {
  QuietConsole console;
  LogReader reader(console);
  LogChain* files = nullptr;
  if (path_ != nullptr) {
    if (!reader.openAt(path_, from.offset)) {
      result.readFailure = std::strerror(errno);
      return;
    }
  } else {
    auto chain = std::make_unique<LogChain>();
    files = chain.get();
    chain->openInOrder(
        std::vector<LogChain::Part>(parts_.begin() + static_cast<std::ptrdiff_t>(from.part),
                                    parts_.end()),
        from.offset);
    reader.openChain(std::move(chain));
  }
  Period alone;
  alone.days.resize(period_.days.size() - static_cast<std::size_t>(firstDay));
  for (std::size_t day = 0; day < alone.days.size(); ++day) {
    alone.days[day].window = period_.days[day + static_cast<std::size_t>(firstDay)].window;
  }
  const std::size_t next = path_ != nullptr ? 0 : nextStretchPart(stretch);
  StretchWatch watch(files, from.part, next, result.plainEnd, period_, firstDay, alone, result);
  TrafficRecordList sums;
  sums.oneDay = false;
  HourTable unused;
  CurrentSession session;
  LinkRecordList linkSums;
  LinkTracking links(linkSums);
  ScanContext scan{reader, context_.in.categories, alone.days.back().window,
                   unused, sums,                  session};
  scan.in.period = &alone;
  scan.in.prefetch = context_.in.prefetch;
  if (scan.in.prefetch.workers < 0 && workers_ > 1) {
    // The CPUs that no stretch's scan takes read ahead for them; one
    // thread reading ahead would only make the scan wait for it. A stretch
    // alone reads ahead as the one pass would.
    const std::size_t spare = availableCpus() > workers_ ? availableCpus() - workers_ : 0;
    const std::size_t each = spare / workers_;
    scan.in.prefetch.workers = each >= 2 ? static_cast<int>(each) : 0;
  }
  // Without threads the reader classifies ahead by itself, in smaller
  // batches than they would: each of the stretches has room of its own.
  scan.in.prefetch.recordCapacity = kStretchRecords;
  scan.in.prefetch.valuesCapacity = kStretchRecords / 4;
  scan.in.prefetch.mailerCapacity = kStretchRecords / 16;
  if (context_.in.links != nullptr) scan.in.links = &links;
  scan.in.dayScanned = &watch;
  scan.in.separators = &watch;
  scan.in.sharedMatcher = &matcher_;
  watch.watchFindings(scan.found);
  result.result = scanLog(scan, false);
  if (!watch.stopped()) {
    result.end = Handover();
    result.cursorDay = firstDay + scan.cursor.day;
    result.windowEndDay = scan.cursor.windowEndDay < 0 ? -1 : firstDay + scan.cursor.windowEndDay;
    result.nextDayOpened = scan.cursor.nextDayOpened;
  }
  result.startSeparatorFound = scan.found.startSeparatorFound;
  // The rest of the stretch is read for damage; what lies past it is the
  // next stretch's.
  if (files != nullptr) files->endBefore(next - from.part);
  reader.readCompressedRest();
  if (reader.readFailure() != nullptr) result.readFailure = reader.readFailure();
  reader.close();
}

// Where the first line after the line start, and before the offset
// `before`, begins that begins as a separator, and the day it names, from
// the first the scan is for; -1 when none comes.
std::int64_t StretchScanner::separatorAfter(std::int64_t lineStart, std::int64_t before,
                                            int& firstDay) const {
  QuietConsole console;
  LogReader reader(console);
  if (!reader.openAt(path_, lineStart) || !reader.readLineStartingWith(kDaySeparatorMark) ||
      reader.linePosition() >= before) {
    return -1;
  }
  firstDay = periodDayOf(separatorDayNumber(reader.line()));
  return reader.linePosition();
}

int StretchScanner::periodDayOf(std::int64_t date) const {
  const std::int64_t periodStart = dateDayNumber(period_.days.front().window.startDateText);
  if (date < 0 || periodStart < 0) return 0;
  return static_cast<int>(std::clamp<std::int64_t>(
      date - periodStart, 0, static_cast<std::int64_t>(period_.days.size()) - 1));
}

// A plain file's stretch begins at the first separator after a cut, where
// a search from the cut comes first to a day (or to a separator of no day
// of the period); a cut without a separator before the next makes none.
// The first stretch begins at the file's start. The cuts are looked at
// side by side; false when that could not be done.
bool StretchScanner::findPlainStretches() {
  std::vector<std::int64_t> found(cuts_.size(), -1);
  std::vector<int> firstDays(cuts_.size(), 0);
  std::atomic<std::size_t> next{1};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads = startWorkers(workers_, [&] {
    try {
      for (std::size_t cut = next++; cut < cuts_.size(); cut = next++) {
        const std::int64_t before = cut + 1 < cuts_.size() ? cuts_[cut + 1] : INT64_MAX;
        found[cut] = separatorAfter(cuts_[cut], before, firstDays[cut]);
      }
    } catch (const std::bad_alloc&) {
      failed = true;
    }
  });
  for (std::thread& thread : threads) thread.join();
  if (threads.empty() || failed) return false;
  starts_.push_back(0);
  firstDays_.push_back(0);
  for (std::size_t cut = 1; cut < cuts_.size(); ++cut) {
    if (found[cut] < 0) continue;
    starts_.push_back(found[cut]);
    firstDays_.push_back(firstDays[cut]);
  }
  workers_ = std::min(workers_, starts_.size());
  return true;
}

void StretchScanner::scanPlainStretch(std::size_t stretch, StretchResult& result) const {
  result.plainStart = starts_[stretch];
  result.plainEnd = stretch + 1 < starts_.size() ? starts_[stretch + 1] : INT64_MAX;
  scanStretch(stretch, LogPlace{0, result.plainStart}, firstDays_[stretch], result);
}

// Adds a day the stretch scanned to the period, as the one pass would.
bool StretchScanner::addDay(StretchDay& scanned, OnePass& pass, ParallelScan& scan) {
  const std::size_t index = static_cast<std::size_t>(scanned.index);
  markMissing(pass, index);
  PeriodDay& day = period_.days[index];
  day.found = scanned.day.found;
  day.hours = scanned.day.hours;
  day.activity = scanned.day.activity;
  pass.nextUnmarked = index + 1;
  LinkTracking* tracking = context_.in.links;
  if (!addPeriodDay(scanned.day, context_.found.traffic,
                    tracking != nullptr ? &tracking->links : nullptr)) {
    scan.result = ScanResult::cannotStore;
    return false;
  }
  if (context_.in.dayScanned != nullptr &&
      !context_.in.dayScanned->dayScanned(scanned.index, scanned.day, scanned.logShowedTheEnd)) {
    scan.result = ScanResult::cannotStore;
    return false;
  }
  if (context_.in.keepDayRecords) {
    day.traffic = std::move(scanned.day.traffic);
    day.links = std::move(scanned.day.links);
  }
  return true;
}

// Takes a stretch's findings from the day it began at `from` on (none
// begun: what its search found), its scan being what the one pass does
// from there, and moves the one pass on to where the stretch ended; false
// when the scan is to stop.
bool StretchScanner::takeStretch(StretchResult& result, std::size_t from, OnePass& pass,
                                 ParallelScan& scan) {
  const DayBegun* begun = from < result.begun.size() ? &result.begun[from] : nullptr;
  if (begun != nullptr && !pass.line) pass.line = begun->at.line;
  // The one pass's count at the separator, less the stretch's.
  const std::uint64_t base = begun != nullptr ? begun->at.line : 0;
  const std::uint64_t line = pass.line.value_or(base);
  ScanFindings& found = context_.found;
  for (std::size_t day = begun != nullptr ? begun->firstDay : result.days.size();
       day < result.days.size(); ++day) {
    StretchDay& scanned = result.days[day];
    if (!addDay(scanned, pass, scan)) return false;
    if (scanned.windowFirstLine != 0) {
      if (found.windowFirstLine == 0) found.windowFirstLine = line + scanned.windowFirstLine - base;
      found.windowLastLine = line + scanned.windowLastLine - base;
    }
    if (scanned.anyLineMatched) found.anyLineMatched = true;
  }
  if (result.startSeparatorFound) found.startSeparatorFound = true;
  if (result.end.kind == Handover::Kind::day && pass.line) {
    pass.line = line + result.end.line - base + result.end.linesReadAgain;
  }
  if (result.end.kind == Handover::Kind::done) {
    DayCursor& cursor = context_.cursor;
    cursor.day = result.cursorDay;
    cursor.windowEndDay = result.windowEndDay;
    cursor.nextDayOpened = result.nextDayOpened;
  }
  pass.at = result.end;
  return true;
}

ParallelScan StretchScanner::run() {
  ParallelScan scan;
  if (path_ != nullptr) {
    // A stretch alone is the one pass, which has not begun.
    if (!findPlainStretches() || starts_.size() < 2) return scan;
  }
  scan.used = true;
  InOrderWork<StretchResult> work(stretchCount(), workers_ + 1);
  std::vector<std::thread> threads = startWorkers(workers_, [this, &work] {
    work.work([this](std::size_t stretch, StretchResult& result) {
      try {
        if (path_ != nullptr) {
          scanPlainStretch(stretch, result);
        } else {
          scanStretch(stretch, stretchStart(stretch, result), firstDays_[stretch], result);
        }
      } catch (const std::bad_alloc&) {
        return false;
      }
      return true;
    });
  });
  OnePass pass;
  pass.at.kind = Handover::Kind::searching;
  bool going = !threads.empty();
  if (!going) scan.result = ScanResult::cannotStore;
  for (std::size_t stretch = 0; going && stretch < stretchCount(); ++stretch) {
    std::unique_ptr<StretchResult> result = work.take(stretch);
    try {
      going = result != nullptr;
      // A read that failed ends the run, wherever the one pass stood.
      if (going && !result->readFailure.empty()) {
        scan.readFailure = result->readFailure;
        going = false;
      }
      if (going && result->result == ScanResult::cannotStore) going = false;
      const bool inThisStretch =
          pass.at.kind == Handover::Kind::day && holds(stretch, *result, pass.at.place);
      const bool searching = pass.at.kind == Handover::Kind::searching;
      // Where the one pass begins a day in the stretch, the stretch's scan
      // holds from where it began that day at the same separator.
      std::size_t from = 0;
      while (inThisStretch && from < result->begun.size() &&
             !(result->begun[from].at.day == pass.at.day &&
               result->begun[from].at.place == pass.at.place)) {
        ++from;
      }
      if (going && ((inThisStretch && from == result->begun.size()) ||
                    (searching && result->earlierDay))) {
        // The one pass begins a day where the stretch's scan did not, or
        // it looks for its first day where the scan missed one.
        auto again = std::make_unique<StretchResult>();
        again->plainStart = result->plainStart;
        again->plainEnd = result->plainEnd;
        scanStretch(stretch, searching ? stretchStart(stretch, *result) : pass.at.place,
                    searching ? 0 : pass.at.day, *again);
        result = std::move(again);
        from = 0;
        if (!result->readFailure.empty()) {
          scan.readFailure = result->readFailure;
          going = false;
        }
        if (going && result->result == ScanResult::cannotStore) going = false;
      }
      const bool onePassIsHere = searching || inThisStretch;
      if (going && onePassIsHere) going = takeStretch(*result, from, pass, scan);
    } catch (const std::bad_alloc&) {
      going = false;
    }
    if (!going && scan.readFailure.empty()) scan.result = ScanResult::cannotStore;
    result.reset();
    work.handedOver(stretch, !going);
  }
  for (std::thread& thread : threads) thread.join();
  if (scan.readFailure.empty() && scan.result == ScanResult::done) {
    markMissing(pass, period_.days.size());
  }
  return scan;
}

// The stretches a plain file is cut into for the workers.
constexpr std::int64_t kStretchesPerWorker = 4;
constexpr std::int64_t kLeastStretchBytes = std::int64_t{4} << 20;

// Where the stretches of the file begin: at the first line start at or
// after each multiple of the stretch size, which QUILLMET_STRETCH_BYTES
// sets (down to a line); else a few stretches for each worker, none
// shorter than kLeastStretchBytes. False when the file cannot be read.
bool plainStretchStarts(const char* path, int workers, std::vector<std::int64_t>& starts) {
  std::FILE* file = openInputFile(path);
  if (file == nullptr) return false;
  const std::int64_t length = fileLength(file);
  const int chosen = countFromEnvironment("QUILLMET_STRETCH_BYTES", INT32_MAX);
  const std::int64_t size =
      chosen > 0 ? chosen
                 : std::max(kLeastStretchBytes, length / (kStretchesPerWorker * workers) + 1);
  starts.push_back(0);
  char block[4096];
  bool readable = true;
  for (std::int64_t at = size; readable && at < length;) {
    // The line feed before the next line start.
    std::int64_t from = at - 1;
    std::int64_t lineStart = -1;
    while (lineStart < 0 && setFilePosition(file, from)) {
      const std::size_t got = std::fread(block, 1, sizeof block, file);
      if (got == 0) {
        readable = std::ferror(file) == 0;
        break;
      }
      const void* lineFeed = std::memchr(block, '\n', got);
      if (lineFeed != nullptr) lineStart = from + (static_cast<const char*>(lineFeed) - block) + 1;
      from += static_cast<std::int64_t>(got);
    }
    if (lineStart < 0 || lineStart >= length) break;
    starts.push_back(lineStart);
    at = std::max(at + size, lineStart + 1);
  }
  std::fclose(file);
  return readable;
}

// A period over several logs read as one, their stretches side by side.
ParallelScan scanChainInParallel(ScanContext& context, int dayWorkers) {
  LogReader& reader = context.in.reader;
  ParallelScan scan;
  try {
    StretchScanner scanner(context, reader.chain()->parts(), dayWorkers);
    scan = scanner.run();
  } catch (const std::bad_alloc&) {
    scan.used = true;
    scan.result = ScanResult::cannotStore;
  }
  // Every file has been read; nothing is left for the reader.
  reader.close();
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
      reader.showsProgress()) {
    return {};
  }
  if (reader.chain() != nullptr) return scanChainInParallel(context, dayWorkers);
  if (!reader.readsPlainFile()) return {};
  ParallelScan scan;
  try {
    std::vector<std::int64_t> starts;
    // A stretch alone is the one pass.
    if (!plainStretchStarts(reader.path(), dayWorkers, starts) || starts.size() < 2) return {};
    StretchScanner scanner(context, reader.path(), std::move(starts), dayWorkers);
    scan = scanner.run();
  } catch (const std::bad_alloc&) {
    scan.used = true;
    scan.result = ScanResult::cannotStore;
  }
  return scan;
}

}  // namespace quillmet
