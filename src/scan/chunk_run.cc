/*
 * Updates the scan's session in place from a run's, judging each value by its own origin.
 */
#include "scan/chunk_run.h"

#include <cstring>

namespace quillmet {

void mergeSession(CurrentSession& scan, const CurrentSession& run, const SessionOrigins& origins,
                  std::int64_t point) {
  // An inherited origin, -1, never exceeds a point of 0 or more.
  if (origins.connectSpeed > point) scan.connectSpeed = run.connectSpeed;
  // At point 500, a zone set at 480 stays the scan's while a node set at 620 comes from the run.
  if (origins.zone > point) scan.remoteAddress.zone = run.remoteAddress.zone;
  if (origins.net > point) scan.remoteAddress.net = run.remoteAddress.net;
  if (origins.node > point) scan.remoteAddress.node = run.remoteAddress.node;
  if (origins.point > point) scan.remoteAddress.point = run.remoteAddress.point;
  if (origins.mailer > point) {
    scan.mailer = run.mailer;
  }
  if (origins.transferSeconds > point) scan.transferSeconds = run.transferSeconds;
  if (origins.onlineSeconds > point) scan.onlineSeconds = run.onlineSeconds;
}

}  // namespace quillmet
