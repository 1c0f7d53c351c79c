#include "scan/link_tracking.h"

#include "scan/scan.h"

namespace quillmet {

namespace {

// A record that cannot be stored fails the scan, as a traffic record does.
void keep(ScanContext& context, bool stored) {
  if (!stored) context.found.storeFailed = true;
}

}  // namespace

void noteCallLine(ScanContext& context) {
  LinkTracking* tracking = context.in.links;
  if (tracking == nullptr) return;
  tracking->callLine = context.in.reader.lineCount();
  tracking->calledAddress = context.in.reader.values().calledAddress;
  keep(context, tracking->dayLinks->countCall(tracking->calledAddress));
}

void noteConnectLine(ScanContext& context) {
  LinkTracking* tracking = context.in.links;
  if (tracking == nullptr) return;
  if (tracking->callLine != 0 && context.in.reader.lineCount() == tracking->callLine + 1) {
    keep(context, tracking->dayLinks->countAnsweredCall(tracking->calledAddress));
  }
}

void noteAbandonedSession(ScanContext& context) {
  if (context.in.links == nullptr) return;
  keep(context, context.in.links->dayLinks->countAbandonedSession(context.session.remoteAddress));
}

void noteSessionEnd(ScanContext& context, bool outgoing) {
  if (context.in.links == nullptr) return;
  keep(context, context.in.links->dayLinks->countSession(context.session.remoteAddress, outgoing,
                                                         context.in.reader.values().sessionEnd));
}

}  // namespace quillmet
