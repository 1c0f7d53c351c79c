// The day window and the hour timeline: finding the analysed day's first
// line, then dispatching each line of the day by its message category. The
// days of a period are found and dispatched one after the other, in one
// pass over the log.
#include <algorithm>
#include <new>

#include "scan/link_tracking.h"
#include "scan/scan.h"

namespace quillmet {

namespace {

constexpr std::size_t kTimeFieldLength = 8;  // "hh:mm:ss"

int dayCount(const ScanContext& context) {
  return context.in.period != nullptr ? static_cast<int>(context.in.period->days.size()) : 1;
}

const DayWindow& windowOfDay(const ScanContext& context, int day) {
  return context.in.period != nullptr
             ? context.in.period->days[static_cast<std::size_t>(day)].window
             : *context.cursor.window;
}

}  // namespace

int laterDayOf(const ScanContext& context, std::string_view line) {
  if (line.empty() || line.front() != kDaySeparatorMark.front()) return -1;
  const bool explicitDate = context.cursor.window->explicitDate;
  if (!explicitDate && context.in.period == nullptr) return -1;
  const int day = separatorDay(context, line, context.cursor.day + 1);
  if (!explicitDate && day == dayCount(context)) return -1;
  return day;
}

namespace {

// The steps of the dispatch loop, named by where each one goes on.
enum class Step { read, dispatch, connectTest, end, finished };

// Reads the next line; a failed read ends the window as the end of the log.
Step readStep(ScanContext& context) {
  // Lines the dispatch would examine and leave are passed over together:
  // those without a time that cannot end the window, and, with no offline
  // stretch open, timed lines of no category the dispatch tests.
  LogReader& reader = context.in.reader;
  std::uint16_t tested = 1u << kCategorySpawn | 1u << kCategoryOutgoingCall |
                         1u << kCategoryOffline;
  if (context.session.connectSpeed != 0) tested |= 1u << kCategorySessionTraffic;
  std::uint8_t flags = LineRecord::kConnect;
  if (separatorsMatter(context)) flags |= LineRecord::kMark;
  if (context.cursor.offlineState != OfflineState::none || context.cursor.nextDayBegun ||
      context.cursor.heldSeparator >= 0) {
    flags |= LineRecord::kTimeLine;
  }
  reader.passOver(tested, flags, true);
  context.cursor.afterOutgoingCall = false;
  if (context.in.reader.atEnd()) return Step::end;
  return readWindowLine(context) ? Step::dispatch : Step::end;
}

// Closes an open offline stretch at the time line.
void closeOfflineStretch(ScanContext& context, ClockTime until) {
  context.cursor.hours->spreadOverHours(&HourSlot::offline, context.cursor.offlineSince, until,
                                        SameHourRule::asIs);
  context.cursor.offlineState = OfflineState::none;
}

// A later day whose separator came inside one of this day's sessions is
// the next to be scanned, from that separator on.
void rescanFromHeldSeparator(ScanContext& context) {
  if (context.cursor.rescanDay < 0) return;
  context.cursor.windowEndDay = context.cursor.rescanDay;
  context.cursor.resumeWithLine = false;
  context.in.reader.replayKeptLines();
}

// Ends the open window, whose end lies at the time. An offline stretch
// still open runs forward to it, also one that began in the window's
// first hour: the mailer stayed off to the end.
Step endWindow(ScanContext& context, ClockTime at) {
  context.found.windowLastLine = context.in.reader.lineCount() - 1;
  rescanFromHeldSeparator(context);
  if (context.cursor.offlineState == OfflineState::none) return Step::finished;
  context.cursor.offlineState = OfflineState::closing;
  context.cursor.hours->spreadUpToHour(&HourSlot::offline, context.cursor.offlineSince, at.hour);
  return Step::finished;
}

// Where a window that a later day's separator ends stops: with a date at
// midnight, without one at the next day's start hour.
ClockTime windowEndTime(const ScanContext& context) {
  if (context.cursor.window->explicitDate) return ClockTime{0, 0};
  return ClockTime{windowOfDay(context, context.cursor.day + 1).startHour, 0};
}

// The separator of a later day: true when it ends the open window. Without
// a date the next day's only begins it; its first hours are still the
// open day's.
bool endsWindowAt(ScanContext& context, int laterDay) {
  if (!context.cursor.window->explicitDate && laterDay == context.cursor.day + 1) {
    if (!context.cursor.nextDayBegun) {
      context.cursor.nextDayBegun = true;
      context.cursor.nextDayFirstHour = -1;
    }
    return false;
  }
  context.cursor.windowEndDay = laterDay;
  return true;
}

// Without a date, after the next day's separator: true for the time line
// that opens the next day's window, as a run of that day alone finds it:
// at its start hour, or where the clock passed midnight without reaching it.
bool opensNextDay(ScanContext& context, int hour) {
  if (hour >= windowOfDay(context, context.cursor.day + 1).startHour) return true;
  if (hour < context.cursor.nextDayFirstHour) return true;
  if (context.cursor.nextDayFirstHour == -1) context.cursor.nextDayFirstHour = hour;
  return false;
}

Step endForNextDay(ScanContext& context) {
  context.cursor.nextDayOpened = true;
  return endWindow(context, windowEndTime(context));
}

// The end line of the session just counted, and the traffic line after it,
// are the session's.
bool belongsToTheSession(const ScanContext& context, const LineRecord& line) {
  return line.matches(kCategorySessionEnd) ||
         (context.session.connectSpeed != 0 && line.matches(kCategorySessionTraffic));
}

// A later day's separator came inside the session that just ended: the day
// ends before the first time line after the session and its traffic line,
// or, without a date, the next day begins there. True when the window
// ended.
bool takeHeldSeparator(ScanContext& context) {
  const int laterDay = context.cursor.heldSeparator;
  context.cursor.heldSeparator = -1;
  if (!endsWindowAt(context, laterDay)) return false;
  // The later day's search for its start hour begins with this line,
  // unless the lines from its separator on were kept to be read again
  // (endWindow).
  context.cursor.resumeWithLine = true;
  endWindow(context, windowEndTime(context));
  return true;
}

enum class LookAhead { failed, withoutTime, timed };

// Reads the line after a call or spawn line and counts the seconds up to it
// when it carries a time.
LookAhead lookAhead(ScanContext& context, HourCounter counter) {
  const ClockTime start = context.in.reader.record().time();
  if (!readWindowLine(context)) return LookAhead::failed;
  const LineRecord& next = context.in.reader.record();
  if (!next.isTimeLine()) return LookAhead::withoutTime;
  context.cursor.hours->spreadOverHours(counter, start, next.time(), SameHourRule::positiveOnly);
  return LookAhead::timed;
}

// The CONNECT test and the offline test, which the line after a call line
// enters directly.
Step connectStep(ScanContext& context) {
  const LineRecord& line = context.in.reader.record();
  if (line.isConnect()) {
    runSession(context);
    return Step::dispatch;
  }
  if (context.cursor.afterOutgoingCall && line.matches(kCategoryOutgoingCall)) {
    noteCallLine(context);
  }
  if (line.matches(kCategoryOffline)) {
    context.cursor.offlineState = OfflineState::open;
    // The stretch begins at the line's "hh:mm:ss" field alone, not at the
    // line's own time: where digits run on past the field's eight columns
    // (10:00:123456), the line's time reads them and the stretch does not.
    const LineTime since = readLineTime(context.in.reader.line().substr(0, kTimeFieldLength));
    context.cursor.offlineSince = ClockTime{since.hour, since.offset};
  }
  return Step::read;
}

Step dispatchStep(ScanContext& context) {
  LogReader& reader = context.in.reader;
  if (reader.atEnd()) return Step::end;
  reader.showProgress();
  const int laterDay = laterDayOf(context, reader.line());
  if (laterDay >= 0 && endsWindowAt(context, laterDay)) {
    return endWindow(context, windowEndTime(context));
  }
  context.cursor.afterOutgoingCall = false;
  const LineRecord& line = reader.record();
  if (!line.isTimeLine()) return Step::read;
  if (context.cursor.heldSeparator >= 0 && !belongsToTheSession(context, line) &&
      takeHeldSeparator(context)) {
    return Step::finished;
  }
  if (context.cursor.nextDayBegun && opensNextDay(context, line.hour)) {
    return endForNextDay(context);
  }
  if (context.cursor.offlineState != OfflineState::none) closeOfflineStretch(context, line.time());
  if (context.session.connectSpeed != 0 && line.matches(kCategorySessionTraffic)) {
    handleTrafficLine(context);
    if (context.found.storeFailed) return Step::finished;
  }
  if (line.matches(kCategorySpawn)) {
    return lookAhead(context, &HourSlot::spawn) == LookAhead::failed ? Step::end
                                                                     : Step::dispatch;
  }
  if (line.matches(kCategoryOutgoingCall)) {
    noteCallLine(context);
    ++context.cursor.activity.outgoingCalls;
    switch (lookAhead(context, &HourSlot::outgoingCall)) {
      case LookAhead::failed: return Step::end;
      case LookAhead::withoutTime: return Step::dispatch;
      case LookAhead::timed: break;
    }
    if (context.cursor.nextDayBegun && opensNextDay(context, reader.record().hour)) {
      return endForNextDay(context);
    }
    // Only the CONNECT and offline tests see the line after a call.
    context.cursor.afterOutgoingCall = true;
    return Step::connectTest;
  }
  return connectStep(context);
}

// At the end of the log the window ends at the hour it began with, a day
// later.
Step endStep(ScanContext& context) {
  // The log's last line is the window's.
  const std::uint64_t lastLine = context.in.reader.lineCount();
  const Step step = endWindow(context, ClockTime{context.cursor.window->startHour, 0});
  context.found.windowLastLine = lastLine;
  return step;
}

// Sets the offline time of the hours from the window's start up to its
// first line, which has been read.
void openWindow(ScanContext& context) {
  const std::string_view line = context.in.reader.line();
  const int firstHour = lineHour(line);
  int hour = context.cursor.window->startHour;
  for (;;) {
    if (hour >= 24) hour = 0;
    if (hour == firstHour) break;
    context.cursor.hours->slots[static_cast<std::size_t>(hour)].offline = 3600;
    ++hour;
  }
  context.cursor.hours->slots[static_cast<std::size_t>(firstHour)].offline =
      static_cast<std::int16_t>(lineOffset(line));
}

// Looks for the separator of the current day's first date, or of a later
// day's. Returns the day whose start hour is to be sought next, or -1 when
// nothing of the period is left in the log.
int findStartSeparator(ScanContext& context) {
  LogReader& reader = context.in.reader;
  const int days = dayCount(context);
  while (!reader.atEnd()) {
    // Only a day separator matters here; the lines between are passed over.
    if (!reader.readLineStartingWith(kDaySeparatorMark)) return -1;
    const int day = separatorDay(context, reader.line(), context.cursor.day);
    if (day < 0) {
      SeparatorHook* hook = context.in.separators;
      if (hook != nullptr && !hook->goOn(-1, context)) return -1;
      continue;
    }
    if (day < days) {
      context.found.startSeparatorFound = true;
      return day;
    }
    // The date after the last day. Without a date the last window holds
    // that day's first hours; a run of that window alone looks there.
    return context.cursor.window->explicitDate ? -1 : days - 1;
  }
  return -1;
}

// What the search for a day's start hour found.
struct StartHour {
  enum Kind { opens, laterSeparator, logEnded } kind;
  int day;  // whose window the line in the reader opens, or whose separator came
  bool nextDayBegun = false;  // the day opens after the next day's separator
};

// Skips the lines before the current day's start hour: up to the line that
// opens its window, or, with a date, up to a later day's separator, which
// comes first when the day has no line. Without a date, a day whose
// separator came before any line of the day after that separator opens
// with the next day's first hours, or, with none, the next day opens.
StartHour skipToStartHour(ScanContext& context, bool examineCurrent) {
  LogReader& reader = context.in.reader;
  if (reader.atEnd()) return {StartHour::logEnded, context.cursor.day};
  int firstHourSeen = -1;
  bool nextDayBegun = false;
  int opens = context.cursor.day;
  for (bool examine = examineCurrent; !reader.atEnd() && (examine || reader.readLine());
       examine = false) {
    const std::string_view line = reader.line();
    const int laterDay = laterDayOf(context, line);
    if (laterDay >= 0) {
      if (context.cursor.window->explicitDate || laterDay > context.cursor.day + 1 ||
          nextDayBegun) {
        return {StartHour::laterSeparator, laterDay};
      }
      nextDayBegun = true;
      continue;
    }
    if (!isTimeLine(line)) continue;
    const int hour = lineHour(line);
    if (nextDayBegun) {
      if (hour >= windowOfDay(context, context.cursor.day + 1).startHour) {
        opens = context.cursor.day + 1;
      }
      break;
    }
    if (hour >= context.cursor.window->startHour) break;
    // The clock passed midnight without reaching the start hour.
    if (hour < firstHourSeen) break;
    if (firstHourSeen == -1) firstHourSeen = hour;
  }
  if (reader.atEnd()) return {StartHour::logEnded, context.cursor.day};
  return {StartHour::opens, opens, nextDayBegun && opens == context.cursor.day};
}

// Dispatches the lines of the open window, from its first line on, until
// the window or the log ends.
void dispatchWindow(ScanContext& context) {
  if (!context.in.reader.classifiesLines()) {
    const CategoryMatcher* matcher = context.in.sharedMatcher;
    if (matcher == nullptr) {
      matcher = &context.matcher.emplace(context.in.categories,
                                         context.in.links != nullptr ? kLinkCategories : 0);
    }
    context.in.reader.classifyLines(*matcher, context.in.prefetch);
  }
  if (context.in.reader.record().categories != 0) context.found.anyLineMatched = true;
  // The line that opened the window is dispatched like every other.
  Step step = Step::dispatch;
  while (step != Step::finished) {
    switch (step) {
      case Step::read: step = readStep(context); break;
      case Step::dispatch: step = dispatchStep(context); break;
      case Step::connectTest: step = connectStep(context); break;
      case Step::end: step = endStep(context); break;
      case Step::finished: break;
    }
  }
  if (context.in.reader.passedOverCategories() != 0) context.found.anyLineMatched = true;
}

// The days from `from` up to `to` (not included) hold no line: all their
// hours are offline.
void markMissingDays(ScanContext& context, int from, int to) {
  if (context.in.period == nullptr) {
    if (from < to) context.cursor.hours->markAllOffline();
    return;
  }
  for (int day = from; day < to && day < dayCount(context); ++day) {
    context.in.period->days[static_cast<std::size_t>(day)].hours.markAllOffline();
  }
}

// Makes the day the one the scan fills, with a cursor of its own. Each
// day of a period starts as a run of that day alone does: no session, no
// offline stretch. The same day found again goes on with what it carries.
void selectDay(ScanContext& context, int day) {
  const DayCursor& current = context.cursor;
  DayCursor next;
  next.day = day;
  next.window = current.window;
  next.hours = current.hours;
  next.traffic = current.traffic;
  if (day == current.day) {
    next.offlineState = current.offlineState;
    next.offlineSince = current.offlineSince;
    next.afterOutgoingCall = current.afterOutgoingCall;
  }
  if (Period* period = context.in.period) {
    PeriodDay& selected = period->days[static_cast<std::size_t>(day)];
    next.window = &selected.window;
    next.hours = &selected.hours;
    next.traffic = &selected.traffic;
    selected.traffic.oneDay = context.found.traffic.oneDay;
    if (context.in.links != nullptr) context.in.links->dayLinks = &selected.links;
    if (day != current.day) {
      context.session = CurrentSession();
      if (context.in.links != nullptr) context.in.links->callLine = 0;
    }
  }
  context.in.reader.dropKeptLines();
  context.cursor = next;
}

// The day's window is open: its first line is in the reader.
void scanOpenDay(ScanContext& context) {
  if (context.found.windowFirstLine == 0) {
    context.found.windowFirstLine = context.in.reader.lineCount();
  }
  openWindow(context);
  dispatchWindow(context);
  if (context.in.period != nullptr) {
    PeriodDay& day = context.in.period->days[static_cast<std::size_t>(context.cursor.day)];
    day.found = true;
    day.activity = context.cursor.activity;
  }
}

// Scans the days from firstDay up to `end` (not included); a later day's
// separator that ends the last of them ends the scan.
// Adds the day just scanned to the period's sums. A day is whole once its
// window has ended, so its records can go unless the run keeps each day's:
// the period's memory then stays that of one day and the sums.
// Without addToSums the day is only told of, for a caller that sums it.
bool foldScannedDay(ScanContext& context, bool addToSums) {
  Period* period = context.in.period;
  if (period == nullptr) return true;
  PeriodDay& day = period->days[static_cast<std::size_t>(context.cursor.day)];
  LinkRecordList* links = context.in.links != nullptr ? &context.in.links->links : nullptr;
  if (addToSums && !addPeriodDay(day, context.found.traffic, links)) return false;
  const DayCursor& cursor = context.cursor;
  if (context.in.dayScanned != nullptr &&
      !context.in.dayScanned->dayScanned(cursor.day, day,
                                         cursor.windowEndDay >= 0 || cursor.nextDayOpened)) {
    return false;
  }
  if (addToSums && !context.in.keepDayRecords) {
    day.traffic = TrafficRecordList();
    day.links = LinkRecordList();
  }
  return true;
}

// foldEachDay: the days are added to the period's sums as they are
// scanned; a scan of some days for a caller that sums them leaves them.
void scanDays(ScanContext& context, int firstDay, int end, bool foldEachDay) {
  selectDay(context, firstDay);
  // The day whose start hour is sought next, and the first of the days
  // before it that hold no line.
  int next = findStartSeparator(context);
  int firstMissing = firstDay;
  bool examineCurrent = false;
  while (next >= 0 && next < end) {
    SeparatorHook* hook = context.in.separators;
    if (hook != nullptr && !hook->goOn(next, context)) return;
    markMissingDays(context, firstMissing, std::min(next, end));
    firstMissing = next;
    selectDay(context, next);
    const StartHour start = skipToStartHour(context, examineCurrent);
    if (start.kind == StartHour::logEnded) break;
    if (start.kind == StartHour::laterSeparator) {
      next = start.day;
      examineCurrent = false;
      continue;
    }
    markMissingDays(context, next, start.day);
    selectDay(context, start.day);
    context.cursor.nextDayBegun = start.nextDayBegun;
    // Without a date a day may end with the next one's first line.
    for (;;) {
      scanOpenDay(context);
      if (context.found.storeFailed) return;
      if (!foldScannedDay(context, foldEachDay)) {
        context.found.storeFailed = true;
        return;
      }
      if (!context.cursor.nextDayOpened) break;
      selectDay(context, context.cursor.day + 1);
    }
    firstMissing = context.cursor.day + 1;
    next = context.cursor.windowEndDay;  // -1: the log ended
    examineCurrent = context.cursor.resumeWithLine;
  }
  markMissingDays(context, firstMissing, end);
}

}  // namespace

int separatorDay(const ScanContext& context, std::string_view line, int from) {
  const int days = dayCount(context);
  for (int day = from; day < days; ++day) {
    if (separatorDateIs(line, windowOfDay(context, day).startDateText)) return day;
  }
  if (separatorDateIs(line, windowOfDay(context, days - 1).endDateText)) return days;
  return -1;
}

ScanResult scanLog(ScanContext& context, bool addDaysToSums) {
  // The matcher's tables, the read-ahead buffers and the records are the
  // memory the scan takes; when there is no more, the run cannot store
  // what it finds.
  try {
    scanDays(context, 0, dayCount(context), addDaysToSums);
    context.in.reader.dropKeptLines();
  } catch (const std::bad_alloc&) {
    return ScanResult::cannotStore;
  }
  return context.found.storeFailed ? ScanResult::cannotStore : ScanResult::done;
}

}  // namespace quillmet
