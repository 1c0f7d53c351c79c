// The day window and the hour timeline: finding the analysed day's first
// line, then dispatching each line of the day by its message category.
#include <cstdio>
#include <new>
#include <string>

#include "lang/matcher.h"
#include "scan/scan.h"

namespace quillmet {

namespace {

constexpr std::size_t kTimeFieldLength = 8;  // "hh:mm:ss"

ClockTime timeOf(std::string_view line) { return ClockTime{lineHour(line), lineOffset(line)}; }

bool currentIsConnectLine(const ScanContext& context) {
  const LogReader& reader = context.reader;
  if (reader.lineClassified()) return (reader.lineRecord().flags & LineRecord::kConnect) != 0;
  return isConnectLine(context.reader.line());
}

// The steps of the dispatch loop, named by where each one goes on.
enum class Step { read, dispatch, connectTest, end, finished };

// Reads the next line; a failed read ends the window as the end of the log.
Step readStep(ScanContext& context) {
  // Lines read ahead that the dispatch would examine and leave are passed
  // over together; a run ahead notes their steps, for the progress the
  // scan shows.
  const std::uint8_t passedOver =
      context.offlineState == OfflineState::none ? LineRecord::kQuiet : LineRecord::kSilent;
  context.reader.skipLines(passedOver, 0, true, context.run);
  context.afterOutgoingCall = false;
  if (context.reader.atEnd()) return Step::end;
  return context.reader.readLine() ? Step::dispatch : Step::end;
}

// Closes an open offline stretch at the time of the line in the buffer;
// true when that was the last thing the scan had to do.
bool closeOfflineStretch(ScanContext& context) {
  const ClockTime until = currentLineTime(context);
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
  const ClockTime start = currentLineTime(context);
  if (!context.reader.readLine()) return LookAhead::failed;
  if (!currentIsTimeLine(context)) return LookAhead::withoutTime;
  context.hours.spreadOverHours(counter, start, currentLineTime(context),
                                SameHourRule::positiveOnly);
  return LookAhead::timed;
}

// The CONNECT test and the offline test, which the line after a call line
// enters directly.
Step connectStep(ScanContext& context) {
  std::string_view& line = context.reader.line();
  if (currentIsConnectLine(context)) {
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
  if (context.run != nullptr) context.run->noteStep(reader.chunkOffset());
  std::string_view& line = reader.line();
  if (isWindowEnd(context, line)) {
    if (context.offlineState == OfflineState::none) return Step::finished;
    context.offlineState = OfflineState::closing;
    reader.replaceLine("00:00:00");
  }
  context.afterOutgoingCall = false;
  if (!currentIsTimeLine(context)) return Step::read;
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
  context.reader.replaceLine(context.replacementLine);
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

// Between sessions, with no offline stretch open, a run ahead notes where
// the scan could take it over.
void noteRunPoint(ScanContext& context) {
  ChunkRun& run = *context.run;
  // The scan reaches a chunk only by reading its first line, so its start
  // is no point to take over at.
  if (run.full || context.reader.chunkOffset() == 0) return;
  RunPoint& point = run.earlyCount < ChunkRun::kEarlyPoints ? run.early[run.earlyCount++] : run.last;
  point.offset = static_cast<std::int64_t>(context.reader.chunkOffset());
  point.records = context.reader.recordIndex();
  point.trafficLines = run.trafficCount;
  point.steps = run.stepCount;
  point.hourFills = context.hours.fills;
  point.speedKnown = context.session.connectSpeed != 0;
  point.hours = context.hours;
  if (&point != &run.last) run.last = point;
  run.hasLast = true;
  run.sessionAtLast = context.session;
  run.originsAtLast = run.origins;
}

void addHours(HourTable& hours, const HourTable& to, const HourTable& from) {
  constexpr HourCounter kCounters[] = {&HourSlot::outgoingCall, &HourSlot::outgoingSession,
                                       &HourSlot::incomingSession, &HourSlot::spawn,
                                       &HourSlot::offline};
  for (std::size_t hour = 0; hour < hours.slots.size(); ++hour) {
    for (const HourCounter counter : kCounters) {
      const auto added = static_cast<std::uint16_t>(to.slots[hour].*counter) -
                         static_cast<std::uint16_t>(from.slots[hour].*counter);
      std::int16_t& value = hours.slots[hour].*counter;
      value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value + added));
    }
  }
}

// Where the scan waits between sessions at a point of the chunk's run,
// in the same state, it takes the run over up to the run's last point:
// the seconds it added and the traffic lines it kept, with the values of
// the session from before the point put in. True when a traffic line could
// not be stored and the scan is over.
bool takeOverRun(ScanContext& context) {
  LogReader& reader = context.reader;
  const ChunkRun& run = *reader.chunkRun();
  const auto here = static_cast<std::int64_t>(reader.chunkOffset());
  if (!run.hasLast || here >= run.last.offset) return false;
  const RunPoint* from = nullptr;
  for (std::size_t i = 0; i < run.earlyCount && run.early[i].offset <= here; ++i) {
    if (run.early[i].offset == here) from = &run.early[i];
  }
  const RunPoint& to = run.last;
  if (from == nullptr || from->speedKnown != (context.session.connectSpeed != 0) ||
      from->hourFills != to.hourFills) {
    return false;
  }
  addHours(context.hours, to.hours, from->hours);
  // The progress is shown where the dispatch steps would show it, up to
  // each traffic line and after the last.
  std::size_t step = from->steps;
  const auto showProgressUpTo = [&](std::int64_t offset) {
    if (!reader.showsProgress()) return;
    for (; step < to.steps && run.steps[step] <= offset; ++step) {
      reader.showProgressAt(run.steps[step]);
    }
  };
  for (std::size_t i = from->trafficLines; i < to.trafficLines; ++i) {
    const RunTrafficLine& line = run.trafficLines[i];
    showProgressUpTo(line.offset);
    CurrentSession session = context.session;
    mergeSession(session, line.session, line.origins, here);
    if (!context.sessions.recordTraffic(
            trafficLineOf(session, line.bytesSent, line.bytesReceived))) {
      context.storeFailed = true;
      return true;
    }
  }
  showProgressUpTo(to.offset);
  mergeSession(context.session, run.sessionAtLast, run.originsAtLast, here);
  reader.jumpInChunk(static_cast<std::size_t>(to.offset), to.records);
  return false;
}

}  // namespace

bool testLineNow(ScanContext& context, int category) {
  return categoryMatcher(context).matches(context.reader.line(), category,
                                          context.reader.lineCount());
}

bool findWindowStart(ScanContext& context) {
  if (!findStartSeparator(context) || !skipToStartHour(context)) {
    context.hours.markAllOffline();
    return false;
  }
  context.windowFirstLine = context.reader.lineCount();
  openWindow(context);
  return true;
}

void dispatchWindow(ScanContext& context) {
  context.reader.prefetchLines(
      {&context.categories, &context.window, kTestedCategories, kDispatchedCategories},
      context.prefetch);
  Step step = Step::read;
  while (step != Step::finished) {
    switch (step) {
      case Step::read:
        if (context.offlineState == OfflineState::none) {
          if (context.run != nullptr) {
            noteRunPoint(context);
          } else if (context.reader.chunkRun() != nullptr && takeOverRun(context)) {
            step = Step::finished;
            break;
          }
        }
        step = readStep(context);
        break;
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
