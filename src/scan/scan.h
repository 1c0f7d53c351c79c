// One pass over the log: finding the analysed day, then turning its lines
// into seconds per hour and traffic per address.
#ifndef QUILLMET_SCAN_SCAN_H_
#define QUILLMET_SCAN_SCAN_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "driver/day_window.h"
#include "driver/hour_table.h"
#include "driver/traffic_records.h"
#include "lang/language_file.h"
#include "lang/matcher.h"
#include "scan/log_reader.h"

namespace quillmet {

// What one session leaves for the traffic line that follows it.
struct CurrentSession {
  std::int32_t connectSpeed = 0;
  FtnAddress remoteAddress;
  char mailerName[kMailerStringSize] = {};
  char mailerVersion[kMailerStringSize] = {};
  char mailerInfo[kMailerStringSize] = {};
  std::int32_t transferSeconds = 0;
  std::int32_t onlineSeconds = 0;
};

enum class OfflineState { none, open, closing };

// Everything the scan reads and fills.
struct ScanContext {
  LogReader& reader;
  const CategoryTable& categories;
  const DayWindow& window;
  HourTable& hours;
  SessionList& sessions;
  CurrentSession& session;

  // Dispatch state.
  OfflineState offlineState = OfflineState::none;
  ClockTime offlineSince;
  bool afterOutgoingCall = false;
  bool storeFailed = false;  // a new traffic record could not be stored

  // The categories made ready for testing lines, on the first test.
  std::optional<CategoryMatcher> matcher;
  char replacementLine[16] = {};  // the text that closes an offline stretch at the end
};

// cannotStore: a new traffic record, or other memory the scan needs, could
// not be had.
enum class ScanResult { done, cannotStore };

// The category test of the line in the reader's buffer: true when its
// message text matches a template of the category. The first test cuts the
// line end off.
inline bool lineMatchesCategory(ScanContext& context, int category);

// The context's categories made ready for matching, on first use.
inline const CategoryMatcher& categoryMatcher(ScanContext& context) {
  if (!context.matcher) context.matcher.emplace(context.categories);
  return *context.matcher;
}

inline bool lineMatchesCategory(ScanContext& context, int category) {
  return categoryMatcher(context).matches(context.reader.line(), category,
                                          context.reader.lineCount());
}

// Finds the window's first line and marks the time before it offline.
// Returns true when the dispatch is to go on with the next line; false when
// the window holds no time line (every hour has been marked offline).
bool findWindowStart(ScanContext& context);

// With a date on the command line, true for the next day's separator.
bool isWindowEnd(const ScanContext& context, std::string_view line);

// Dispatches the lines of the open window until the window or the log ends.
void dispatchWindow(ScanContext& context);

// The session block, entered with a CONNECT line in the buffer; returns
// with the line the dispatch examines next.
void runSession(ScanContext& context);

// Folds the category-7 line in the buffer into the session list.
void handleTrafficLine(ScanContext& context);

// The whole scan: findWindowStart, then dispatchWindow.
ScanResult scanLog(ScanContext& context);

}  // namespace quillmet

#endif  // QUILLMET_SCAN_SCAN_H_
