// The day window and the hour timeline: finding the analysed day's first
// line, then dispatching each line of the day by its message category.
#include <cstdio>
#include <new>
#include <string>

#include "lang/matcher.h"
#include "scan/scan.h"

namespace quillmet {

namespace {

constexpr std::size_t kConnectColumn = 14;
constexpr std::string_view kConnect = "CONNECT";
constexpr std::size_t kTimeFieldLength = 8;  // "hh:mm:ss"

ClockTime timeOf(std::string_view line) { return ClockTime{lineHour(line), lineOffset(line)}; }

bool isConnectLine(std::string_view line) {
  return line.size() >= kConnectColumn + kConnect.size() &&
         line.substr(kConnectColumn, kConnect.size()) == kConnect;
}

// The steps of the dispatch loop, named by where each one goes on.
enum class Step { read, dispatch, connectTest, end, finished };

// Reads the next line; a failed read ends the window as the end of the log.
Step readStep(ScanContext& context) {
  if (context.reader.atEnd()) return Step::end;
  return context.reader.readLine() ? Step::dispatch : Step::end;
}

// Closes an open offline stretch at the time of the line in the buffer;
// true when that was the last thing the scan had to do.
bool closeOfflineStretch(ScanContext& context) {
  const ClockTime until = timeOf(context.reader.line());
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
  const ClockTime start = timeOf(context.reader.line());
  if (!context.reader.readLine()) return LookAhead::failed;
  const std::string_view next = context.reader.line();
  if (!isTimeLine(next)) return LookAhead::withoutTime;
  context.hours.spreadOverHours(counter, start, timeOf(next), SameHourRule::positiveOnly);
  return LookAhead::timed;
}

// The CONNECT test and the offline test, which the line after a call line
// enters directly.
Step connectStep(ScanContext& context) {
  std::string_view& line = context.reader.line();
  if (isConnectLine(line)) {
    runSession(context);
    return Step::dispatch;
  }
  if (lineMatchesCategory(context, kCategoryOffline)) {
    context.offlineState = OfflineState::open;
    context.offlineSince = timeOf(line.substr(0, kTimeFieldLength));
  }
  return Step::read;
}

Step dispatchStep(ScanContext& context) {
  LogReader& reader = context.reader;
  if (reader.atEnd()) return Step::end;
  reader.showProgress();
  std::string_view& line = reader.line();
  if (isWindowEnd(context, line)) {
    if (context.offlineState == OfflineState::none) return Step::finished;
    context.offlineState = OfflineState::closing;
    line = "00:00:00";
  }
  context.afterOutgoingCall = false;
  if (!isTimeLine(line)) return Step::read;
  if (context.offlineState != OfflineState::none && closeOfflineStretch(context)) {
    return Step::finished;
  }
  if (context.session.connectSpeed != 0 &&
      lineMatchesCategory(context, kCategorySessionTraffic)) {
    handleTrafficLine(context);
    if (context.storeFailed) return Step::finished;
  }
  if (lineMatchesCategory(context, kCategorySpawn)) {
    return lookAhead(context, &HourSlot::spawn) == LookAhead::failed ? Step::end
                                                                     : Step::dispatch;
  }
  if (lineMatchesCategory(context, kCategoryOutgoingCall)) {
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
  std::snprintf(context.replacementLine, sizeof context.replacementLine, "%02d:00:00",
                context.window.startHour);
  context.reader.line() = context.replacementLine;
  closeOfflineStretch(context);
  return Step::finished;
}

// Sets the offline time of the hours from the window's start up to its
// first line, which stands in the buffer.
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
    if (separatorDateIs(line, window.startDateText)) return true;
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

}  // namespace

bool isWindowEnd(const ScanContext& context, std::string_view line) {
  return context.window.explicitDate && separatorDateIs(line, context.window.endDateText);
}

bool findWindowStart(ScanContext& context) {
  if (!findStartSeparator(context) || !skipToStartHour(context)) {
    context.hours.markAllOffline();
    return false;
  }
  openWindow(context);
  return true;
}

void dispatchWindow(ScanContext& context) {
  Step step = Step::read;
  while (step != Step::finished) {
    switch (step) {
      case Step::read: step = readStep(context); break;
      case Step::dispatch: step = dispatchStep(context); break;
      case Step::connectTest: step = connectStep(context); break;
      case Step::end: step = endStep(context); break;
      case Step::finished: break;
    }
  }
}

ScanResult scanLog(ScanContext& context) {
  // The matcher's tables and the records are the memory the scan takes;
  // when there is no more, the run cannot store what it finds.
  try {
    if (findWindowStart(context)) dispatchWindow(context);
  } catch (const std::bad_alloc&) {
    return ScanResult::cannotStore;
  }
  return context.storeFailed ? ScanResult::cannotStore : ScanResult::done;
}

}  // namespace quillmet
