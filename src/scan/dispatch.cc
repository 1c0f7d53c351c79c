// The day window and the hour timeline: finding the analysed day's first
// line, then dispatching each line of the day by its message category.
#include <new>

#include "scan/link_tracking.h"
#include "scan/scan.h"

namespace quillmet {

namespace {

constexpr std::size_t kTimeFieldLength = 8;  // "hh:mm:ss"

// With a date on the command line, true for the next day's separator.
bool isWindowEnd(const ScanContext& context, std::string_view line) {
  return context.window.explicitDate && !line.empty() &&
         line.front() == kDaySeparatorMark.front() &&
         separatorDateIs(line, context.window.endDateText);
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
  if (context.window.explicitDate) flags |= LineRecord::kMark;
  if (context.offlineState != OfflineState::none) flags |= LineRecord::kTimeLine;
  reader.passOver(tested, flags, true);
  context.afterOutgoingCall = false;
  if (context.reader.atEnd()) return Step::end;
  return readWindowLine(context) ? Step::dispatch : Step::end;
}

// Closes an open offline stretch at the time; true when that was the last
// thing the scan had to do.
bool closeOfflineStretch(ScanContext& context, ClockTime until) {
  context.hours.spreadOverHours(&HourSlot::offline, context.offlineSince, until,
                                SameHourRule::asIs);
  if (context.offlineState == OfflineState::closing) return true;
  context.offlineState = OfflineState::none;
  return false;
}

enum class LookAhead { failed, withoutTime, timed };

// Reads the line after a call or spawn line and counts the seconds up to it
// when it carries a time.
LookAhead lookAhead(ScanContext& context, HourCounter counter) {
  const ClockTime start = context.reader.record().time();
  if (!readWindowLine(context)) return LookAhead::failed;
  const LineRecord& next = context.reader.record();
  if (!next.isTimeLine()) return LookAhead::withoutTime;
  context.hours.spreadOverHours(counter, start, next.time(), SameHourRule::positiveOnly);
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
    const std::string_view since = context.reader.line().substr(0, kTimeFieldLength);
    context.offlineSince = ClockTime{lineHour(since), lineOffset(since)};
  }
  return Step::read;
}

Step dispatchStep(ScanContext& context) {
  LogReader& reader = context.reader;
  if (reader.atEnd()) return Step::end;
  reader.showProgress();
  if (isWindowEnd(context, reader.line())) {
    if (context.offlineState == OfflineState::none) return Step::finished;
    // The stretch ends at midnight, and with it the scan.
    context.offlineState = OfflineState::closing;
    closeOfflineStretch(context, ClockTime{0, 0});
    return Step::finished;
  }
  context.afterOutgoingCall = false;
  const LineRecord& line = reader.record();
  if (!line.isTimeLine()) return Step::read;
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
    switch (lookAhead(context, &HourSlot::outgoingCall)) {
      case LookAhead::failed: return Step::end;
      case LookAhead::withoutTime: return Step::dispatch;
      case LookAhead::timed: break;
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
  closeOfflineStretch(context, ClockTime{context.window.startHour, 0});
  return Step::finished;
}

// Sets the offline time of the hours from the window's start up to its
// first line, which has been read.
void openWindow(ScanContext& context) {
  const std::string_view line = context.reader.line();
  const int firstHour = lineHour(line);
  int hour = context.window.startHour;
  for (;;) {
    if (hour >= 24) hour = 0;
    if (hour == firstHour) break;
    context.hours.slots[static_cast<std::size_t>(hour)].offline = 3600;
    ++hour;
  }
  context.hours.slots[static_cast<std::size_t>(firstHour)].offline =
      static_cast<std::int16_t>(lineOffset(line));
}

// Looks for the separator of the window's first date. False when the scan
// is over before the window opened.
bool findStartSeparator(ScanContext& context) {
  LogReader& reader = context.reader;
  const DayWindow& window = context.window;
  while (!reader.atEnd()) {
    // Only a day separator matters here; the lines between are passed over.
    if (!reader.readLineStartingWith(kDaySeparatorMark)) return false;
    const std::string_view line = reader.line();
    if (separatorDateIs(line, window.startDateText)) {
      context.startSeparatorFound = true;
      return true;
    }
    if (separatorDateIs(line, window.endDateText)) return !window.explicitDate;
  }
  return true;
}

// Skips the lines before the window's start hour; false when the log ends
// first, or, with a date, the following day begins first.
bool skipToStartHour(ScanContext& context) {
  LogReader& reader = context.reader;
  if (reader.atEnd()) return false;
  int firstHourSeen = -1;
  while (!reader.atEnd() && reader.readLine()) {
    const std::string_view line = reader.line();
    if (isWindowEnd(context, line)) return false;
    if (!isTimeLine(line)) continue;
    const int hour = lineHour(line);
    if (hour >= context.window.startHour) break;
    // The clock passed midnight without reaching the start hour.
    if (hour < firstHourSeen) break;
    if (firstHourSeen == -1) firstHourSeen = hour;
  }
  return !reader.atEnd();
}

// Dispatches the lines of the open window, from its first line on, until
// the window or the log ends.
void dispatchWindow(ScanContext& context) {
  context.matcher.emplace(context.categories, context.links != nullptr ? kLinkCategories : 0);
  context.reader.classifyLines(*context.matcher, context.prefetch);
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

}  // namespace

ScanResult scanLog(ScanContext& context) {
  // The matcher's tables, the read-ahead buffers and the records are the
  // memory the scan takes; when there is no more, the run cannot store
  // what it finds.
  try {
    if (!findStartSeparator(context) || !skipToStartHour(context)) {
      context.hours.markAllOffline();
    } else {
      context.windowFirstLine = context.reader.lineCount();
      openWindow(context);
      dispatchWindow(context);
    }
  } catch (const std::bad_alloc&) {
    return ScanResult::cannotStore;
  }
  return context.storeFailed ? ScanResult::cannotStore : ScanResult::done;
}

}  // namespace quillmet
