// A period's days scanned side by side. Each day of a period is what a run
// of that day alone finds, so the log can be cut into stretches that are
// scanned apart: a plain file at a day's first separator after each of a
// few cuts per worker, several logs read as one at each file that begins
// with a day separator. Each stretch is scanned by a reader and stores of
// its own, over the days it begins (its last one ending where the one pass
// ends it, past the stretch when a session was open at midnight), and the
// stretches are added up in their order: a stretch's days are taken where
// the one pass begins a day at the separator where the stretch's scan
// began it, and the stretch is scanned again from the one pass's separator
// where not.
//
// Thread-safety contract and invariants:
//
// - The stretches' scans share only what they read and never change: the
//   category table, the period's day windows, the log's path or files.
//   Each has its own reader, matcher, session and stores.
// - A stretch's result is written by the one worker that scanned it and
//   read by the reducing thread once it has been handed over under the
//   work's mutex, which publishes it.
// - Workers take stretches in order, and none more than one stretch per
//   worker ahead of the first not yet added up, so that the results held
//   at once do not grow with the period.
// - The reducing thread adds the days' records in day order, each once,
//   and leaves them in their days, as the one pass does, only where the
//   run asks for them (keepDayRecords).
#ifndef QUILLMET_SCAN_PERIOD_SCAN_H_
#define QUILLMET_SCAN_PERIOD_SCAN_H_

#include <string>

#include "scan/scan.h"

namespace quillmet {

// The day scans that run side by side for a period of the given days:
// QUILLMET_DAY_WORKERS when set, none when QUILLMET_THREADS is 0 or the
// process may use one CPU only, else as many as the CPUs it may use; at
// most one a day. None: the period is scanned in one pass.
int defaultDayWorkers(int days);

struct ParallelScan {
  bool used = false;  // false: nothing has been read; scan the log in one pass
  ScanResult result = ScanResult::done;
  // The reason a read of the log failed; empty when none did.
  std::string readFailure;
};

// Scans the context's period with up to dayWorkers stretches side by
// side, where that gives exactly what the one pass gives: a period with a
// date, over a regular file without compression or several logs read as
// one, without progress on the terminal. Fills the period's days, the
// context's findings (the windows' line counts from the first window's
// separator on) and the summed records, as scanLog does.
ParallelScan scanPeriodInParallel(ScanContext& context, int dayWorkers);

}  // namespace quillmet

#endif  // QUILLMET_SCAN_PERIOD_SCAN_H_
