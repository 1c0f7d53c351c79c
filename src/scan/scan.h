// One pass over the log: finding the analysed day, then turning its lines
// into seconds per hour and traffic per address.
#ifndef QUILLMET_SCAN_SCAN_H_
#define QUILLMET_SCAN_SCAN_H_

#include <optional>
#include <string_view>

#include "day/current_session.h"
#include "day/day_window.h"
#include "day/hour_table.h"
#include "day/period.h"
#include "day/traffic_records.h"
#include "lang/language_file.h"
#include "lang/matcher.h"
#include "scan/line_prefetch.h"
#include "scan/log_reader.h"

namespace quillmet {

enum class OfflineState { none, open, closing };

struct LinkTracking;

// Told of each day of a period once it has been scanned and added to the
// period's sums, in day order, before its records go: the day, and whether
// the log went on past its end (a later day's separator ended it). False
// stops the scan, which then fails as for want of memory; stopped() says
// whether it was the hook's doing.
class DayScannedHook {
 public:
  virtual bool dayScanned(int day, const PeriodDay& scanned, bool logShowedTheEnd) = 0;
  virtual bool stopped() const = 0;

 protected:
  ~DayScannedHook() = default;
};

struct ScanContext;

// Told each time the scan of a period is about to begin a day at the
// day's separator, the line just read (or, read again from there, the
// first line kept), and, while it looks for the first day, of every
// separator of no day of the period it passes. False stops the scan there:
// nothing after it is scanned, and no day after it is marked missing.
class SeparatorHook {
 public:
  // The day about to begin; -1 for a separator of no day of the period.
  virtual bool goOn(int day, const ScanContext& context) = 0;

 protected:
  ~SeparatorHook() = default;
};

// What the run gives the scan, fixed from its start to its end.
struct ScanInputs {
  LogReader& reader;
  const CategoryTable& categories;
  // The run's one day, or the last day of the period.
  const DayWindow& window;
  // A period's days, which the scan fills one after the other in one pass
  // over the log; null for a run of one day. Each day is scanned as a run
  // of that day alone scans it: its first line found by its separator and
  // start hour, its hour table, sessions and offline stretches its own. A
  // separator of a later day of the period ends a day, also one that
  // comes inside a session (the session stays the day's it began in).
  Period* period = nullptr;
  // How the lines of the window are read ahead.
  PrefetchOptions prefetch;
  // Calls and sessions for the link records, when they are kept.
  LinkTracking* links = nullptr;
  // Whether a period's days keep their own traffic and link records once
  // they are summed; the days scanned side by side drop them otherwise, so
  // that a long period takes no more memory than a short one.
  bool keepDayRecords = true;
  // Told of each day of a period as it is done; none when null.
  DayScannedHook* dayScanned = nullptr;
  // Told of the separators at which a period's scan goes on; none when null.
  SeparatorHook* separators = nullptr;
  // The categories made ready for classifying, when scans side by side
  // share them; null: the scan makes its own (ScanContext::matcher).
  const CategoryMatcher* sharedMatcher = nullptr;
};

// The day being scanned and where the walk over the days stands in it. A
// new day replaces it whole.
struct DayCursor {
  int day = 0;  // the period's day being scanned
  // The run's one day, or the current day of the period, and what it fills.
  const DayWindow* window = nullptr;
  HourTable* hours = nullptr;
  TrafficRecordList* traffic = nullptr;
  DayActivity activity;

  // Without a date: the next day's separator came while the day was open,
  // and the hour of the first time line after it.
  bool nextDayBegun = false;
  int nextDayFirstHour = -1;
  // A separator of a later day that came inside a session: its day.
  int heldSeparator = -1;
  // With a date, the first later day of the period whose separator came
  // inside a session: the reader keeps the lines from that separator on,
  // and once the day has ended that later day is scanned from there, as a
  // run of it alone scans it. -1: none.
  int rescanDay = -1;
  // The reader's line count at that separator: the lines from there to the
  // day's end are read twice.
  std::uint64_t rescanLine = 0;
  // How the day's window ended: at the separator of this later day (-1:
  // at the log's end), or with the line in the reader opening the next
  // day's; resumeWithLine: the separator came before that line, which the
  // later day's search for its start hour examines first.
  int windowEndDay = -1;
  bool nextDayOpened = false;
  bool resumeWithLine = false;

  // Dispatch state.
  OfflineState offlineState = OfflineState::none;
  ClockTime offlineSince;
  bool afterOutgoingCall = false;
};

// What the scan found over the whole run.
struct ScanFindings {
  // The run's traffic records: those of its one day, or the sums of the
  // period's days, which each fill their own.
  TrafficRecordList& traffic;
  bool storeFailed = false;  // a new record could not be stored

  // For the warnings about an empty report.
  bool startSeparatorFound = false;  // the separator of the window's first date
  // The reader's line count at the window's first time line; 0 when the
  // window holds none.
  std::uint64_t windowFirstLine = 0;
  // The count at the window's last line (of the period's last day scanned):
  // the line that ends a window early is the next day's.
  std::uint64_t windowLastLine = 0;
  bool anyLineMatched = false;  // some line of the window matched a template
};

// Everything the scan reads and fills.
struct ScanContext {
  ScanContext(LogReader& logReader, const CategoryTable& categoryTable, const DayWindow& dayWindow,
              HourTable& hourTable, TrafficRecordList& records, CurrentSession& currentSession)
      : in{logReader, categoryTable, dayWindow}, found{records}, session(currentSession) {
    cursor.window = &dayWindow;
    cursor.hours = &hourTable;
    cursor.traffic = &records;
  }

  ScanInputs in;
  DayCursor cursor;
  ScanFindings found;
  // What a session leaves for the traffic line after it; a period's day
  // starts with none, a run of one day with what it is given.
  CurrentSession& session;
  // The categories made ready for classifying the window's lines, unless
  // the inputs share theirs.
  std::optional<CategoryMatcher> matcher;
};

// cannotStore: a new traffic record, or other memory the scan needs, could
// not be had.
enum class ScanResult { done, cannotStore };

// The whole scan: the window's first line is found, the time before it is
// marked offline, and every line of the window is dispatched by its
// message category until the window or the log ends. Without addDaysToSums
// a period's days keep their records and are not added to the sums
// (dayScanned is told of each all the same): for a stretch of the log
// scanned on its own, whose days are summed by its caller.
ScanResult scanLog(ScanContext& context, bool addDaysToSums = true);


// The day of the period (or the run's one day), from `from` on, whose first
// date the separator line names; the count of days for the date after the
// last day; -1 for any other line. The first dates are compared first.
int separatorDay(const ScanContext& context, std::string_view line, int from);

// The later day whose separator the line is, where that matters while a
// day is open: with a date any later day's, the one after the period
// included (a run of one day ends at the next day's); without a date a
// later day's of the period. -1 for any other line.
int laterDayOf(const ScanContext& context, std::string_view line);

// Whether a separator can end or begin a day while one is open: not in a
// run of one day without a date, whose window runs to the end of the log.
inline bool separatorsMatter(const ScanContext& context) {
  return context.in.window.explicitDate || context.in.period != nullptr;
}

// Reads the next line of the window, classified; false when nothing more
// could be read.
inline bool readWindowLine(ScanContext& context) {
  if (!context.in.reader.readLine()) return false;
  if (context.in.reader.record().categories != 0) context.found.anyLineMatched = true;
  return true;
}

// The session block, entered with a CONNECT line read; returns with the
// line the dispatch examines next.
void runSession(ScanContext& context);

// Folds the traffic line just read into the traffic records.
void handleTrafficLine(ScanContext& context);

}  // namespace quillmet

#endif  // QUILLMET_SCAN_SCAN_H_
