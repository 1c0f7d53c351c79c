// A period's days scanned side by side. Each day of a period is what a run
// of that day alone finds, so the days can be scanned apart: a search that
// threads share finds each day's first separator, one scan per day starts
// there, with its own reader and stores, and ends where it ends by itself
// (past the next day's separator when a session was open at midnight), and
// the days' records are summed in day order as the scans complete.
//
// Thread-safety contract and invariants:
//
// - The day scans share only what they read and never change: the
//   category table, the period's day windows, the log file's path. Each
//   has its own reader, matcher, session and stores.
// - A day's result is written by the one worker that scanned it and read
//   by the reducing thread once it has been handed over under the turn's
//   mutex (ready), which publishes it.
// - Workers take days in day order; no worker takes a day more than a fixed
//   number of days ahead of the first one not yet reduced, so the scans'
//   readers and matchers held at once do not grow with the period.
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

// Scans the context's period with up to dayWorkers day scans side by side,
// where that gives exactly what the one pass gives: a period with a date,
// a log that is a regular file without compression, read without progress
// on the terminal, and separators of the period's days that come in the
// order of the days. Fills the period's days, the context's findings (line
// counts as the one pass counts them) and the summed records, as scanLog
// does.
ParallelScan scanPeriodInParallel(ScanContext& context, int dayWorkers);

}  // namespace quillmet

#endif  // QUILLMET_SCAN_PERIOD_SCAN_H_
