// The state the scan carries from one line to the next, and what a run of
// the dispatch over one chunk of the log, made ahead of the scan by a worker
// thread, leaves for the scan to take over.
#ifndef QUILLMET_SCAN_CHUNK_RUN_H_
#define QUILLMET_SCAN_CHUNK_RUN_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "day/hour_table.h"
#include "day/current_session.h"
#include "day/traffic_records.h"

namespace quillmet {

// Where in a chunk each value of the current session was last set: the
// offset just after the line that set it, or kInherited for a value from
// before the chunk.
struct SessionOrigins {
  static constexpr std::int32_t kInherited = -1;
  std::int32_t connectSpeed = kInherited;
  std::int32_t zone = kInherited;
  std::int32_t net = kInherited;
  std::int32_t node = kInherited;
  std::int32_t point = kInherited;
  std::int32_t mailer = kInherited;
  std::int32_t transferSeconds = kInherited;
  std::int32_t onlineSeconds = kInherited;
};

// The values of the session from a run where they were set after a point
// of it, and the scan's own where they were set at or before it.
void mergeSession(CurrentSession& scan, const CurrentSession& run, const SessionOrigins& origins,
                  std::int64_t point);

// A point of the run at which the dispatch waits for its next line between
// sessions with no offline stretch open: from there on, the run goes as
// the scan's own goes from the same point in the same state.
struct RunPoint {
  std::int64_t offset = 0;     // in the chunk, just after the line before
  std::size_t records = 0;     // pieces read from the chunk's records
  std::size_t trafficLines = 0;
  std::size_t steps = 0;
  std::uint32_t hourFills = 0;  // HourTable::fills
  bool speedKnown = false;      // connectSpeed != 0, which the dispatch tests
  HourTable hours;
};

// A traffic line of the run, with the session values it was counted with.
struct RunTrafficLine {
  std::int64_t offset = 0;
  CurrentSession session;
  SessionOrigins origins;
  std::int64_t bytesSent = 0;
  std::int64_t bytesReceived = 0;
};

struct ChunkRun {
  static constexpr std::size_t kEarlyPoints = 8;

  // The first points of the run, where the scan can take it over, and the
  // last, where the scan goes on by itself.
  RunPoint early[kEarlyPoints];
  std::size_t earlyCount = 0;
  RunPoint last;
  bool hasLast = false;
  CurrentSession sessionAtLast;
  SessionOrigins originsAtLast;

  std::unique_ptr<RunTrafficLine[]> trafficLines;
  std::size_t trafficCapacity = 0;
  std::size_t trafficCount = 0;
  // The offsets after the lines at which the dispatch steps began, where
  // the progress on a terminal would be shown.
  std::unique_ptr<std::uint32_t[]> steps;
  std::size_t stepCapacity = 0;
  std::size_t stepCount = 0;
  bool full = false;  // a traffic line or a step found no room: the run takes no more points

  // Notes a dispatch step that begins after the line ending at the offset.
  void noteStep(std::size_t offset) {
    if (stepCount == stepCapacity) {
      full = true;
      return;
    }
    steps[stepCount++] = static_cast<std::uint32_t>(offset);
  }

  SessionOrigins origins;  // of the run's current session

  void clear() {
    earlyCount = 0;
    hasLast = false;
    trafficCount = 0;
    stepCount = 0;
    full = false;
    origins = SessionOrigins();
  }
};

}  // namespace quillmet

#endif  // QUILLMET_SCAN_CHUNK_RUN_H_
