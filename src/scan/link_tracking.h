// Following the calls and sessions of the window for the link records.
//
// A call is answered when the line right after it is the CONNECT that the
// dispatch hands to the session block, as a session counts as outgoing
// only when its CONNECT is that line; every other call failed. A CONNECT
// not followed by the session-start line is an abandoned session, and a
// session counts when the session accounting counts its time, under the
// address it was held with (0:0/0 for one that never named it), with the
// session-end message its end line matched.
#ifndef QUILLMET_SCAN_LINK_TRACKING_H_
#define QUILLMET_SCAN_LINK_TRACKING_H_

#include <cstdint>

#include "day/ftn_address.h"
#include "day/link_records.h"

namespace quillmet {

struct ScanContext;

struct LinkTracking {
  explicit LinkTracking(LinkRecordList& records) : links(records), dayLinks(&records) {}

  // The run's link records: those of its one day, or the sums of the
  // period's days, which each fill their own (dayLinks).
  LinkRecordList& links;
  LinkRecordList* dayLinks;
  // The latest call: its line number (0: none yet) and the address it named.
  std::uint64_t callLine = 0;
  FtnAddress calledAddress;
  // The address's last failed call before the latest call, which its
  // answer restores.
  std::int64_t failedCallTimeBefore = 0;
  // The CONNECT being handled answered the latest call: a session abandoned
  // there is a failed contact with the system called.
  bool callAnswered = false;
  // The time of the session's CONNECT line.
  std::int64_t connectTime = 0;
};

// Each with the line in question read; nothing without link tracking.
// An outgoing-call line the dispatch reached.
void noteCallLine(ScanContext& context);
// A CONNECT line, entering the session block.
void noteConnectLine(ScanContext& context);
// The line after the CONNECT is not the session-start line.
void noteAbandonedSession(ScanContext& context);
// The session's end line, after its time was counted.
void noteSessionEnd(ScanContext& context, bool outgoing);

}  // namespace quillmet

#endif  // QUILLMET_SCAN_LINK_TRACKING_H_
