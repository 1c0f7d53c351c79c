#include "scan/link_tracking.h"

#include "scan/scan.h"

namespace quillmet {

namespace {

// A record that cannot be stored fails the scan, as a traffic record does.
void keep(ScanContext& context, bool stored) {
  if (!stored) context.storeFailed = true;
}

}  // namespace

void noteCallLine(ScanContext& context) {
  LinkTracking* tracking = context.links;
  if (tracking == nullptr) return;
  tracking->callLine = context.reader.lineCount();
  tracking->calledAddress = context.reader.values().calledAddress;
  keep(context, tracking->dayLinks->countCall(tracking->calledAddress));
}

void noteConnectLine(ScanContext& context) {
  LinkTracking* tracking = context.links;
  if (tracking == nullptr) return;
  if (tracking->callLine != 0 && context.reader.lineCount() == tracking->callLine + 1) {
    keep(context, tracking->dayLinks->countAnsweredCall(tracking->calledAddress));
  }
}

void noteAbandonedSession(ScanContext& context) {
  if (context.links == nullptr) return;
  keep(context, context.links->dayLinks->countAbandonedSession(context.session.remoteAddress));
}

void noteSessionEnd(ScanContext& context, bool outgoing) {
  if (context.links == nullptr) return;
  keep(context, context.links->dayLinks->countSession(context.session.remoteAddress, outgoing,
                                                   context.reader.values().sessionEnd));
}

}  // namespace quillmet
