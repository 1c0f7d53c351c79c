// Session accounting: following a session from the modem's CONNECT line to
// the mailer's end-of-session line, and folding the traffic line that the
// mailer writes after it into the traffic records.
#include "scan/link_tracking.h"
#include "scan/scan.h"

namespace quillmet {

namespace {

enum class SessionPhase { awaitingStart, awaitingAddress, addressKnown };

struct SessionBlock {
  SessionPhase phase = SessionPhase::awaitingStart;
  ClockTime connectTime;
  ClockTime timingMark;  // transfer time is measured from here
  bool outgoing = false;
};

// Seconds from start to end on the 24-hour dial; an end in the same clock
// hour is always taken as lying in that hour.
std::int32_t elapsed(ClockTime start, ClockTime end) {
  const int hours = ((end.hour - start.hour) % 24 + 24) % 24;
  const std::int64_t seconds =
      std::int64_t{3600} * hours + (std::int64_t{end.offset} - start.offset);
  return static_cast<std::int32_t>(seconds);
}

// The tests on a line of a running session; true at its end line.
bool examineSessionLine(ScanContext& context, SessionBlock& block) {
  const LogReader& reader = context.in.reader;
  const LineRecord& line = reader.record();
  if (block.phase == SessionPhase::awaitingAddress && line.matches(kCategoryRemoteAddress)) {
    reader.values().address.applyTo(context.session.remoteAddress);
    block.phase = SessionPhase::addressKnown;
  }
  if (line.matches(kCategoryRemoteMailer)) {
    context.session.mailer = reader.mailer();
    block.timingMark = line.time();
  }
  if (line.matches(kCategoryTransferMark)) block.timingMark = line.time();
  return line.matches(kCategorySessionEnd);
}

void countSession(ScanContext& context, const SessionBlock& block) {
  const ClockTime endTime = context.in.reader.record().time();
  CurrentSession& session = context.session;
  session.transferSeconds = elapsed(block.timingMark, endTime);
  const HourCounter counter =
      block.outgoing ? &HourSlot::outgoingSession : &HourSlot::incomingSession;
  context.cursor.hours->spreadOverHours(counter, block.connectTime, endTime, SameHourRule::asIs);
  session.onlineSeconds = elapsed(block.connectTime, endTime);
  ++(block.outgoing ? context.cursor.activity.outgoingSessions
                    : context.cursor.activity.incomingSessions);
}

// A later day's separator inside a session ends the day once the session
// is over (with a date), or begins the next (without one).
void holdSeparator(ScanContext& context) {
  const int day = laterDayOf(context, context.in.reader.line());
  if (day < 0) return;
  // The later day begins at its separator: it is scanned again from there.
  if (context.cursor.window->explicitDate && context.in.period != nullptr &&
      context.cursor.rescanDay < 0 && day < static_cast<int>(context.in.period->days.size())) {
    context.cursor.rescanDay = day;
    context.cursor.rescanLine = context.in.reader.lineCount();
    context.in.reader.keepFromCurrentLine();
  }
  if (day > context.cursor.heldSeparator) context.cursor.heldSeparator = day;
}

}  // namespace

void runSession(ScanContext& context) {
  LogReader& reader = context.in.reader;
  SessionBlock block;
  // Inside a session every line is read for its time, with or without one.
  block.connectTime = reader.record().time();
  block.timingMark = block.connectTime;
  block.outgoing = context.cursor.afterOutgoingCall;
  // A new session is held with a system not yet named: until its lines
  // say otherwise, its traffic is that of 0:0/0, without a mailer.
  CurrentSession& session = context.session;
  session = CurrentSession();
  session.connectSpeed = reader.values().connectSpeed;
  noteConnectLine(context);

  const std::uint8_t separators = separatorsMatter(context) ? LineRecord::kMark : 0;
  for (;;) {
    if (block.phase != SessionPhase::awaitingStart) {
      // Lines that none of the tests would pick are passed over.
      std::uint16_t tested = 1u << kCategoryRemoteMailer | 1u << kCategoryTransferMark |
                             1u << kCategorySessionEnd;
      if (block.phase == SessionPhase::awaitingAddress) tested |= 1u << kCategoryRemoteAddress;
      reader.passOver(tested, separators, false);
    }
    // A session that the log ends in is dropped.
    if (reader.atEnd() || !readWindowLine(context)) return;
    holdSeparator(context);
    if (block.phase == SessionPhase::awaitingStart) {
      // Without the handshake line right after it the CONNECT was abandoned,
      // and the line is the dispatch's to examine.
      if (!reader.record().matches(kCategorySessionStart)) return noteAbandonedSession(context);
      block.phase = SessionPhase::awaitingAddress;
    }
    if (examineSessionLine(context, block)) break;
  }
  // The end line was the last line of the log and had no line end.
  if (reader.atEnd()) return;
  countSession(context, block);
  noteSessionEnd(context, block.outgoing);
}

void handleTrafficLine(ScanContext& context) {
  const LineValues& values = context.in.reader.values();
  const CurrentSession& session = context.session;
  TrafficLine traffic;
  traffic.address = session.remoteAddress;
  traffic.bytesSent = values.bytesSent;
  traffic.bytesReceived = values.bytesReceived;
  traffic.transferSeconds = session.transferSeconds;
  traffic.onlineSeconds = session.onlineSeconds;
  traffic.connectSpeed = session.connectSpeed;
  traffic.mailer = session.mailer;
  if (!context.cursor.traffic->recordTraffic(traffic)) context.found.storeFailed = true;
  DayActivity& activity = context.cursor.activity;
  activity.bytesReceived = addWrapping(activity.bytesReceived, traffic.bytesReceived);
  activity.bytesSent = addWrapping(activity.bytesSent, traffic.bytesSent);
  activity.onlineSeconds = addWrapping(activity.onlineSeconds, traffic.onlineSeconds);
}

}  // namespace quillmet
