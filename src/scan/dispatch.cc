// The day window and the hour timeline: finding the analysed day's first
// line, then dispatching each line of the day by its message category. The
// days of a period are found and dispatched one after the other, in one
// pass over the log.
#include <new>

#include "scan/link_tracking.h"
#include "scan/scan.h"

namespace quillmet {

namespace {

constexpr std::size_t kTimeFieldLength = 8;  // "hh:mm:ss"

int dayCount(const ScanContext& context) {
  return context.period != nullptr ? static_cast<int>(context.period->days.size()) : 1;
}

const DayWindow& windowOfDay(const ScanContext& context, int day) {
  return context.period != nullptr ? context.period->days[static_cast<std::size_t>(day)].window
                                   : *context.window;
}

// The later day whose separator the line is, where that matters while a
// day is open: with a date any later day's, the one after the period
// included (a run of one day ends at the next day's); without a date a
// later day's of the period. -1 for any other line.
int laterDayOf(const ScanContext& context, std::string_view line) {
  if (line.empty() || line.front() != kDaySeparatorMark.front()) return -1;
  const bool explicitDate = context.window->explicitDate;
  if (!explicitDate && context.period == nullptr) return -1;
  const int day = separatorDay(context, line, context.day + 1);
  if (!explicitDate && day == dayCount(context)) return -1;
  return day;
}

// The steps of the dispatch loop, named by where each one goes on.
enum class Step { read, dispatch, connectTest, end, finished };

// Reads the next line; a failed read ends the window as the end of the log.
Step readStep(ScanContext& context) {
  // Lines the dispatch would examine and leave are passed over together:
  // those without a time that cannot end the window, and, with no offline
  // stretch open, timed lines of no category the dispatch tests.
  LogReader& reader = context.reader;
  std::uint16_t tested = 1u << kCategorySpawn | 1u << kCategoryOutgoingCall |
                         1u << kCategoryOffline;
  if (context.session.connectSpeed != 0) tested |= 1u << kCategorySessionTraffic;
  std::uint8_t flags = LineRecord::kConnect;
  if (context.window->explicitDate || context.period != nullptr) flags |= LineRecord::kMark;
  if (context.offlineState != OfflineState::none || context.nextDayBegun ||
      context.heldSeparator >= 0) {
    flags |= LineRecord::kTimeLine;
  }
  reader.passOver(tested, flags, true);
  context.afterOutgoingCall = false;
  if (context.reader.atEnd()) return Step::end;
  return readWindowLine(context) ? Step::dispatch : Step::end;
}

// Closes an open offline stretch at the time; true when that was the last
// thing the scan had to do.
bool closeOfflineStretch(ScanContext& context, ClockTime until) {
  context.hours->spreadOverHours(&HourSlot::offline, context.offlineSince, until,
                                 SameHourRule::asIs);
  if (context.offlineState == OfflineState::closing) return true;
  context.offlineState = OfflineState::none;
  return false;
}

// Ends the open window; an open offline stretch ends with it, at the time.
Step endWindow(ScanContext& context, ClockTime at) {
  if (context.offlineState == OfflineState::none) return Step::finished;
  context.offlineState = OfflineState::closing;
  closeOfflineStretch(context, at);
  return Step::finished;
}

// Where a window that a later day's separator ends stops: with a date at
// midnight, without one at the next day's start hour.
ClockTime windowEndTime(const ScanContext& context) {
  if (context.window->explicitDate) return ClockTime{0, 0};
  return ClockTime{windowOfDay(context, context.day + 1).startHour, 0};
}

// The separator of a later day: true when it ends the open window. Without
// a date the next day's only begins it; its first hours are still the
// open day's.
bool endsWindowAt(ScanContext& context, int laterDay) {
  if (!context.window->explicitDate && laterDay == context.day + 1) {
    if (!context.nextDayBegun) {
      context.nextDayBegun = true;
      context.nextDayFirstHour = -1;
    }
    return false;
  }
  context.windowEndDay = laterDay;
  return true;
}

// Without a date, after the next day's separator: true for the time line
// that opens the next day's window, as a run of that day alone finds it:
// at its start hour, or where the clock passed midnight without reaching it.
bool opensNextDay(ScanContext& context, int hour) {
  if (hour >= windowOfDay(context, context.day + 1).startHour) return true;
  if (hour < context.nextDayFirstHour) return true;
  if (context.nextDayFirstHour == -1) context.nextDayFirstHour = hour;
  return false;
}

Step endForNextDay(ScanContext& context) {
  context.nextDayOpened = true;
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
  const int laterDay = context.heldSeparator;
  context.heldSeparator = -1;
  if (!endsWindowAt(context, laterDay)) return false;
  context.resumeWithLine = true;
  endWindow(context, windowEndTime(context));
  return true;
}

enum class LookAhead { failed, withoutTime, timed };

// Reads the line after a call or spawn line and counts the seconds up to it
// when it carries a time.
LookAhead lookAhead(ScanContext& context, HourCounter counter) {
  const ClockTime start = context.reader.record().time();
  if (!readWindowLine(context)) return LookAhead::failed;
  const LineRecord& next = context.reader.record();
  if (!next.isTimeLine()) return LookAhead::withoutTime;
  context.hours->spreadOverHours(counter, start, next.time(), SameHourRule::positiveOnly);
  return LookAhead::timed;
}

// The CONNECT test and the offline test, which the line after a call line
// enters directly.
Step connectStep(ScanContext& context) {
  const LineRecord& line = context.reader.record();
  if (line.isConnect()) {
    runSession(context);
    return Step::dispatch;
  }
  if (context.afterOutgoingCall && line.matches(kCategoryOutgoingCall)) noteCallLine(context);
  if (line.matches(kCategoryOffline)) {
    context.offlineState = OfflineState::open;
    // The stretch begins at the line's "hh:mm:ss" field alone, not at the
    // line's own time: where digits run on past the field's eight columns
    // (10:00:123456), the line's time reads them and the stretch does not.
    const LineTime since = readLineTime(context.reader.line().substr(0, kTimeFieldLength));
    context.offlineSince = ClockTime{since.hour, since.offset};
  }
  return Step::read;
}

Step dispatchStep(ScanContext& context) {
  LogReader& reader = context.reader;
  if (reader.atEnd()) return Step::end;
  reader.showProgress();
  const int laterDay = laterDayOf(context, reader.line());
  if (laterDay >= 0 && endsWindowAt(context, laterDay)) {
    return endWindow(context, windowEndTime(context));
  }
  context.afterOutgoingCall = false;
  const LineRecord& line = reader.record();
  if (!line.isTimeLine()) return Step::read;
  if (context.heldSeparator >= 0 && !belongsToTheSession(context, line) &&
      takeHeldSeparator(context)) {
    return Step::finished;
  }
  if (context.nextDayBegun && opensNextDay(context, line.hour)) return endForNextDay(context);
  if (context.offlineState != OfflineState::none) closeOfflineStretch(context, line.time());
  if (context.session.connectSpeed != 0 && line.matches(kCategorySessionTraffic)) {
    handleTrafficLine(context);
    if (context.storeFailed) return Step::finished;
  }
  if (line.matches(kCategorySpawn)) {
    return lookAhead(context, &HourSlot::spawn) == LookAhead::failed ? Step::end
                                                                     : Step::dispatch;
  }
  if (line.matches(kCategoryOutgoingCall)) {
    noteCallLine(context);
    ++context.activity.outgoingCalls;
    switch (lookAhead(context, &HourSlot::outgoingCall)) {
      case LookAhead::failed: return Step::end;
      case LookAhead::withoutTime: return Step::dispatch;
      case LookAhead::timed: break;
    }
    if (context.nextDayBegun && opensNextDay(context, reader.record().hour)) {
      return endForNextDay(context);
    }
    // Only the CONNECT and offline tests see the line after a call.
    context.afterOutgoingCall = true;
    return Step::connectTest;
  }
  return connectStep(context);
}

// At the end of the log an open offline stretch runs up to the window's
// start hour.
Step endStep(ScanContext& context) {
  if (context.offlineState != OfflineState::open) return Step::finished;
  context.offlineState = OfflineState::closing;
  closeOfflineStretch(context, ClockTime{context.window->startHour, 0});
  return Step::finished;
}

// Sets the offline time of the hours from the window's start up to its
// first line, which has been read.
void openWindow(ScanContext& context) {
  const std::string_view line = context.reader.line();
  const int firstHour = lineHour(line);
  int hour = context.window->startHour;
  for (;;) {
    if (hour >= 24) hour = 0;
    if (hour == firstHour) break;
    context.hours->slots[static_cast<std::size_t>(hour)].offline = 3600;
    ++hour;
  }
  context.hours->slots[static_cast<std::size_t>(firstHour)].offline =
      static_cast<std::int16_t>(lineOffset(line));
}

// Looks for the separator of the current day's first date, or of a later
// day's. Returns the day whose start hour is to be sought next, or -1 when
// nothing of the period is left in the log.
int findStartSeparator(ScanContext& context) {
  LogReader& reader = context.reader;
  const int days = dayCount(context);
  while (!reader.atEnd()) {
    // Only a day separator matters here; the lines between are passed over.
    if (!reader.readLineStartingWith(kDaySeparatorMark)) return -1;
    const int day = separatorDay(context, reader.line(), context.day);
    if (day < 0) continue;
    if (day < days) {
      context.startSeparatorFound = true;
      return day;
    }
    // The date after the last day. Without a date the last window holds
    // that day's first hours; a run of that window alone looks there.
    return context.window->explicitDate ? -1 : days - 1;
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
  LogReader& reader = context.reader;
  if (reader.atEnd()) return {StartHour::logEnded, context.day};
  int firstHourSeen = -1;
  bool nextDayBegun = false;
  int opens = context.day;
  for (bool examine = examineCurrent; !reader.atEnd() && (examine || reader.readLine());
       examine = false) {
    const std::string_view line = reader.line();
    const int laterDay = laterDayOf(context, line);
    if (laterDay >= 0) {
      if (context.window->explicitDate || laterDay > context.day + 1 || nextDayBegun) {
        return {StartHour::laterSeparator, laterDay};
      }
      nextDayBegun = true;
      continue;
    }
    if (!isTimeLine(line)) continue;
    const int hour = lineHour(line);
    if (nextDayBegun) {
      if (hour >= windowOfDay(context, context.day + 1).startHour) opens = context.day + 1;
      break;
    }
    if (hour >= context.window->startHour) break;
    // The clock passed midnight without reaching the start hour.
    if (hour < firstHourSeen) break;
    if (firstHourSeen == -1) firstHourSeen = hour;
  }
  if (reader.atEnd()) return {StartHour::logEnded, context.day};
  return {StartHour::opens, opens, nextDayBegun && opens == context.day};
}

// Dispatches the lines of the open window, from its first line on, until
// the window or the log ends.
void dispatchWindow(ScanContext& context) {
  if (!context.matcher) {
    context.matcher.emplace(context.categories, context.links != nullptr ? kLinkCategories : 0);
    context.reader.classifyLines(*context.matcher, context.prefetch);
  }
  if (context.reader.record().categories != 0) context.anyLineMatched = true;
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
  if (context.reader.passedOverCategories() != 0) context.anyLineMatched = true;
}

// The days from `from` up to `to` (not included) hold no line: all their
// hours are offline.
void markMissingDays(ScanContext& context, int from, int to) {
  if (context.period == nullptr) {
    if (from < to) context.hours->markAllOffline();
    return;
  }
  for (int day = from; day < to && day < dayCount(context); ++day) {
    context.period->days[static_cast<std::size_t>(day)].hours.markAllOffline();
  }
}

// Makes the day the one the scan fills. Each day of a period starts as a
// run of that day alone does: no session, no offline stretch.
void selectDay(ScanContext& context, int day) {
  if (context.period != nullptr) {
    PeriodDay& selected = context.period->days[static_cast<std::size_t>(day)];
    context.window = &selected.window;
    context.hours = &selected.hours;
    if (day != context.day) {
      context.session = CurrentSession();
      context.offlineState = OfflineState::none;
      context.afterOutgoingCall = false;
    }
  }
  context.day = day;
  context.activity = DayActivity();
  context.nextDayBegun = false;
  context.nextDayFirstHour = -1;
  context.heldSeparator = -1;
  context.windowEndDay = -1;
  context.nextDayOpened = false;
  context.resumeWithLine = false;
}

// The day's window is open: its first line is in the reader.
void scanOpenDay(ScanContext& context) {
  if (context.windowFirstLine == 0) context.windowFirstLine = context.reader.lineCount();
  openWindow(context);
  dispatchWindow(context);
  if (context.period != nullptr) {
    PeriodDay& day = context.period->days[static_cast<std::size_t>(context.day)];
    day.found = true;
    day.activity = context.activity;
  }
}

void scanDays(ScanContext& context) {
  const int days = dayCount(context);
  selectDay(context, 0);
  // The day whose start hour is sought next, and the first of the days
  // before it that hold no line.
  int next = findStartSeparator(context);
  int firstMissing = 0;
  bool examineCurrent = false;
  while (next >= 0 && next < days) {
    markMissingDays(context, firstMissing, next);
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
    context.nextDayBegun = start.nextDayBegun;
    // Without a date a day may end with the next one's first line.
    for (;;) {
      scanOpenDay(context);
      if (context.storeFailed) return;
      if (!context.nextDayOpened) break;
      selectDay(context, context.day + 1);
    }
    firstMissing = context.day + 1;
    next = context.windowEndDay;  // -1: the log ended
    examineCurrent = context.resumeWithLine;
  }
  markMissingDays(context, firstMissing, days);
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

ScanResult scanLog(ScanContext& context) {
  // The matcher's tables, the read-ahead buffers and the records are the
  // memory the scan takes; when there is no more, the run cannot store
  // what it finds.
  try {
    scanDays(context);
  } catch (const std::bad_alloc&) {
    return ScanResult::cannotStore;
  }
  return context.storeFailed ? ScanResult::cannotStore : ScanResult::done;
}

}  // namespace quillmet
