// Session accounting: following a session from the modem's CONNECT line to
// the mailer's end-of-session line, and folding the traffic line that the
// mailer writes after it into the session list.
#include <cstring>
#include <string>

#include "lang/matcher.h"
#include "scan/scan.h"

namespace quillmet {

namespace {


// What examineSessionLine tests once the session has begun, but for the
// address, which it looks for only until it has one.
constexpr std::uint32_t kSessionCategories =
    1u << kCategoryRemoteMailer | 1u << kCategoryTransferMark | 1u << kCategorySessionEnd;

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

// Values are always taken with the category's first template, whichever
// template the line matched.
std::string_view currentText(const ScanContext& context) {
  return messageText(context.reader.line());
}

// Notes, in a run ahead, which fields of the address a line set.
void noteAddressOrigins(ScanContext& context, std::uint8_t addressFields) {
  if ((addressFields & LineFields::kZone) != 0) noteOrigin(context, &SessionOrigins::zone);
  if ((addressFields & LineFields::kNet) != 0) noteOrigin(context, &SessionOrigins::net);
  if ((addressFields & LineFields::kNode) != 0) noteOrigin(context, &SessionOrigins::node);
  if ((addressFields & LineFields::kPoint) != 0) noteOrigin(context, &SessionOrigins::point);
}

void takeRemoteAddress(ScanContext& context) {
  if (const LineFields* fields = context.reader.lineFields()) {
    fields->updateAddress(context.session.remoteAddress);
    noteAddressOrigins(context, fields->addressFields);
    return;
  }
  char address[kAddressFieldSize] = {};
  takeAddressText(categoryMatcher(context), currentText(context), address, sizeof address);
  if (context.run != nullptr) {
    LineFields update;
    readAddressUpdate(address, update);
    update.updateAddress(context.session.remoteAddress);
    noteAddressOrigins(context, update.addressFields);
    return;
  }
  // An address with a domain suffix is stored in full although the parse
  // reports a mismatch at the suffix, so the result is not looked at.
  parseFtnAddress(address, context.session.remoteAddress);
}

void takeRemoteMailer(ScanContext& context) {
  CurrentSession& session = context.session;
  noteOrigin(context, &SessionOrigins::mailer);
  if (const MailerStrings* strings = context.reader.lineMailer()) {
    session.mailer = *strings;
    return;
  }
  // Zeros after each string keep the buffers whole to copy.
  session.mailer.clear();
  takeMailerStrings(categoryMatcher(context), currentText(context), session.mailer.name,
                    session.mailer.version, session.mailer.info);
}

// The tests on a line of a running session; true at its end line.
bool examineSessionLine(ScanContext& context, SessionBlock& block) {
  if (block.phase == SessionPhase::awaitingAddress &&
      lineMatchesCategory(context, kCategoryRemoteAddress)) {
    takeRemoteAddress(context);
    block.phase = SessionPhase::addressKnown;
  }
  if (lineMatchesCategory(context, kCategoryRemoteMailer)) {
    takeRemoteMailer(context);
    block.timingMark = currentLineTime(context);
  }
  if (lineMatchesCategory(context, kCategoryTransferMark)) {
    block.timingMark = currentLineTime(context);
  }
  return lineMatchesCategory(context, kCategorySessionEnd);
}

void countSession(ScanContext& context, const SessionBlock& block) {
  const ClockTime endTime = currentLineTime(context);
  CurrentSession& session = context.session;
  session.transferSeconds = elapsed(block.timingMark, endTime);
  noteOrigin(context, &SessionOrigins::transferSeconds);
  const HourCounter counter =
      block.outgoing ? &HourSlot::outgoingSession : &HourSlot::incomingSession;
  context.hours.spreadOverHours(counter, block.connectTime, endTime,
                                SameHourRule::asIs);
  session.onlineSeconds = elapsed(block.connectTime, endTime);
  noteOrigin(context, &SessionOrigins::onlineSeconds);
}

}  // namespace

void runSession(ScanContext& context) {
  LogReader& reader = context.reader;
  const std::string_view connectLine = reader.line();
  SessionBlock block;
  // Inside a session every line is read for its time, with or without one.
  block.connectTime = currentLineTime(context);
  block.timingMark = block.connectTime;
  block.outgoing = context.afterOutgoingCall;
  CurrentSession& session = context.session;
  const LineFields* fields = reader.lineFields();
  session.connectSpeed = fields != nullptr ? fields->connectSpeed : connectSpeedOf(connectLine);
  session.transferSeconds = 0;
  noteOrigin(context, &SessionOrigins::connectSpeed);
  noteOrigin(context, &SessionOrigins::transferSeconds);

  for (;;) {
    if (block.phase != SessionPhase::awaitingStart) {
      // Lines read ahead that none of the tests would pick are passed over.
      reader.skipLines(0, kSessionCategories |
                              (block.phase == SessionPhase::awaitingAddress
                                   ? 1u << kCategoryRemoteAddress
                                   : 0u), false);
    }
    // A session that the log ends in is dropped.
    if (reader.atEnd() || !reader.readLine()) return;
    if (block.phase == SessionPhase::awaitingStart) {
      // Without the handshake line right after it the CONNECT was abandoned,
      // and the line is the dispatch's to examine.
      if (!lineMatchesCategory(context, kCategorySessionStart)) return;
      block.phase = SessionPhase::awaitingAddress;
    }
    if (examineSessionLine(context, block)) break;
  }
  // The end line was the last line of the log and had no line end.
  if (reader.atEnd()) return;
  countSession(context, block);
}

TrafficLine trafficLineOf(const CurrentSession& session, std::int64_t bytesSent,
                          std::int64_t bytesReceived) {
  TrafficLine traffic;
  traffic.address = session.remoteAddress;
  traffic.bytesSent = bytesSent;
  traffic.bytesReceived = bytesReceived;
  traffic.transferSeconds = session.transferSeconds;
  traffic.onlineSeconds = session.onlineSeconds;
  traffic.connectSpeed = session.connectSpeed;
  traffic.mailer = session.mailer;
  return traffic;
}

void handleTrafficLine(ScanContext& context) {
  std::int64_t bytesSent = 0;
  std::int64_t bytesReceived = 0;
  if (const LineFields* fields = context.reader.lineFields()) {
    bytesSent = fields->bytesSent;
    bytesReceived = fields->bytesReceived;
  } else {
    takeByteCounts(categoryMatcher(context), currentText(context), bytesSent, bytesReceived);
  }
  if (ChunkRun* run = context.run) {
    // A run ahead keeps the line for the scan, which counts it in order.
    if (run->trafficCount == run->trafficCapacity) {
      run->full = true;
      return;
    }
    RunTrafficLine& line = run->trafficLines[run->trafficCount++];
    line.offset = static_cast<std::int64_t>(context.reader.chunkOffset());
    line.session = context.session;
    line.origins = run->origins;
    line.bytesSent = bytesSent;
    line.bytesReceived = bytesReceived;
    return;
  }
  if (!context.sessions.recordTraffic(trafficLineOf(context.session, bytesSent, bytesReceived))) {
    context.storeFailed = true;
  }
}

}  // namespace quillmet
