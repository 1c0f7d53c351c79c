/*
 * Books each call as failed as soon as its line is read, and withdraws that when the very next
 * line is its CONNECT. The LinkTracking fields carry the call's line, address and earlier failure
 * time to noteConnectLine, which leaves callAnswered and connectTime for the session's end or
 * abandonment. A session's CONNECT therefore has to be noted before either of these.
 */
#include "scan/link_tracking.h"

#include "platform/platform.h"
#include "scan/scan.h"

namespace quillmet {

namespace {

// A record that cannot be stored fails the scan, as a traffic record does.
void keep(ScanContext& context, bool stored) {
  if (!stored) context.found.storeFailed = true;
}

std::int64_t lineTime(const ScanContext& context) {
  const LineRecord& line = context.in.reader.record();
  return timeInWindow(*context.cursor.window, line.hour, line.offset);
}

}  // namespace

void noteCallLine(ScanContext& context) {
  LinkTracking* tracking = context.in.links;
  if (tracking == nullptr) return;
  tracking->callLine = context.in.reader.lineCount();
  tracking->calledAddress = context.in.reader.values().calledAddress;
  keep(context, tracking->dayLinks->countCall(tracking->calledAddress));
  const LinkRecord* record = tracking->dayLinks->recordFor(tracking->calledAddress);
  if (record == nullptr) return;
  // Read before noteFailedCall puts in this call's time, as an answer restores the earlier one.
  tracking->failedCallTimeBefore = record->lastFailedCallTime;
  keep(context, tracking->dayLinks->noteFailedCall(tracking->calledAddress, lineTime(context)));
}

void noteConnectLine(ScanContext& context) {
  LinkTracking* tracking = context.in.links;
  if (tracking == nullptr) return;
  tracking->connectTime = lineTime(context);
  tracking->callAnswered =
      tracking->callLine != 0 && context.in.reader.lineCount() == tracking->callLine + 1;
  if (tracking->callAnswered) {
    keep(context, tracking->dayLinks->countAnsweredCall(tracking->calledAddress));
    tracking->dayLinks->withdrawFailedCall(tracking->calledAddress, tracking->failedCallTimeBefore);
  }
}

void noteAbandonedSession(ScanContext& context) {
  LinkTracking* tracking = context.in.links;
  if (tracking == nullptr) return;
  keep(context, tracking->dayLinks->countAbandonedSession(context.session.remoteAddress));
  if (tracking->callAnswered) {
    keep(context, tracking->dayLinks->noteFailedContact(tracking->calledAddress));
  }
}

void noteSessionEnd(ScanContext& context, bool outgoing) {
  if (context.in.links == nullptr) return;
  keep(context, context.in.links->dayLinks->countSession(context.session.remoteAddress, outgoing,
                                                   context.in.reader.values().sessionEnd));
  // A session held across midnight ends on the next date, at the time its
  // end line reads.
  std::int64_t end = lineTime(context);
  // With a CONNECT at 23:50, an end line of 00:10 read on the same date comes out earlier, and is
  // moved one day on.
  if (end < context.in.links->connectTime) {
    std::tm nextDay = localTimeOf(end);
    nextDay.tm_mday += 1;
    nextDay.tm_isdst = -1;
    end = calendarTimeOf(nextDay);
  }
  keep(context, context.in.links->dayLinks->noteSessionHeld(context.session.remoteAddress, end));
}

}  // namespace quillmet
