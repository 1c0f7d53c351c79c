// One pass over the log: finding the analysed day, then turning its lines
// into seconds per hour and traffic per address.
#ifndef QUILLMET_SCAN_SCAN_H_
#define QUILLMET_SCAN_SCAN_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "day/day_window.h"
#include "day/hour_table.h"
#include "day/traffic_records.h"
#include "lang/language_file.h"
#include "lang/matcher.h"
#include "scan/chunk_run.h"
#include "scan/log_reader.h"

namespace quillmet {

enum class OfflineState { none, open, closing };

// Everything the scan reads and fills.
struct ScanContext {
  LogReader& reader;
  const CategoryTable& categories;
  const DayWindow& window;
  HourTable& hours;
  TrafficRecordList& sessions;
  CurrentSession& session;

  // Dispatch state.
  OfflineState offlineState = OfflineState::none;
  ClockTime offlineSince;
  bool afterOutgoingCall = false;
  bool storeFailed = false;  // a new traffic record could not be stored

  // What the scan found, for the warnings about an empty report.
  bool startSeparatorFound = false;  // the separator of the window's first date
  bool anyLineMatched = false;       // some line of the window matched a template

  // The categories made ready for testing lines, on the first test.
  std::optional<CategoryMatcher> matcher;
  // Set for a run of the dispatch over one chunk ahead of the scan: it
  // notes its points and its traffic lines there instead of counting them.
  ChunkRun* run = nullptr;
  // How the lines of the window are read ahead.
  PrefetchOptions prefetch;
  char replacementLine[16] = {};  // the text that closes an offline stretch at the end
};

// cannotStore: a new traffic record, or other memory the scan needs, could
// not be had.
enum class ScanResult { done, cannotStore };

// The categories the dispatch and the sessions test lines against.
inline constexpr std::uint32_t kTestedCategories =
    1u << kCategoryOutgoingCall | 1u << kCategorySessionStart | 1u << kCategorySessionEnd |
    1u << kCategorySpawn | 1u << kCategoryOffline | 1u << kCategorySessionTraffic |
    1u << kCategoryRemoteMailer | 1u << kCategoryRemoteAddress | 1u << kCategoryTransferMark;
// Those the dispatch tests between sessions.
inline constexpr std::uint32_t kDispatchedCategories =
    1u << kCategorySessionTraffic | 1u << kCategorySpawn | 1u << kCategoryOutgoingCall |
    1u << kCategoryOffline;

// The category test of the line in the reader's buffer: true when its
// message text matches a template of the category. The first test cuts the
// line end off.
[[gnu::always_inline]] inline bool lineMatchesCategory(ScanContext& context, int category);

// The context's categories made ready for matching, on first use.
inline const CategoryMatcher& categoryMatcher(ScanContext& context) {
  if (!context.matcher) context.matcher.emplace(context.categories);
  return *context.matcher;
}

bool testLineNow(ScanContext& context, int category);

inline bool lineMatchesCategory(ScanContext& context, int category) {
  LogReader& reader = context.reader;
  if (((kTestedCategories >> category) & 1u) != 0 && reader.lineClassified()) {
    // The answers were found ahead, and the line end is off already.
    const bool matched = ((reader.lineRecord().categories >> category) & 1u) != 0;
    context.anyLineMatched = context.anyLineMatched || matched;
    return matched;
  }
  const bool matched = testLineNow(context, category);
  context.anyLineMatched = context.anyLineMatched || matched;
  return matched;
}

// The time fields of the line in the reader's buffer.
[[gnu::always_inline]] inline ClockTime currentLineTime(const ScanContext& context) {
  LogReader& reader = context.reader;
  if (reader.lineClassified() && (reader.lineRecord().flags & LineRecord::kTimeKnown) != 0) {
    return ClockTime{reader.lineRecord().hour, reader.lineRecord().offset};
  }
  const std::string_view line = reader.line();
  return ClockTime{lineHour(line), lineOffset(line)};
}

// Whether the line in the reader's buffer carries a time.
inline bool currentIsTimeLine(const ScanContext& context) {
  LogReader& reader = context.reader;
  if (reader.lineClassified()) return (reader.lineRecord().flags & LineRecord::kTimeLine) != 0;
  return isTimeLine(reader.line());
}

// Finds the window's first line and marks the time before it offline.
// Returns true when the dispatch is to go on with the next line; false when
// the window holds no time line (every hour has been marked offline).
bool findWindowStart(ScanContext& context);

// With a date on the command line, true for the next day's separator.
inline bool isWindowEnd(const ScanContext& context, std::string_view line) {
  return context.window.explicitDate && !line.empty() &&
         line.front() == kDaySeparatorMark.front() &&
         separatorDateIs(line, context.window.endDateText);
}

// Dispatches the lines of the open window until the window or the log ends.
void dispatchWindow(ScanContext& context);

// Notes where a value of the current session was set, in a run ahead.
inline void noteOrigin(ScanContext& context, std::int32_t SessionOrigins::*value) {
  if (context.run != nullptr) {
    context.run->origins.*value = static_cast<std::int32_t>(context.reader.chunkOffset());
  }
}

// The session block, entered with a CONNECT line in the buffer; returns
// with the line the dispatch examines next.
void runSession(ScanContext& context);

// Folds the category-7 line in the buffer into the session list.
void handleTrafficLine(ScanContext& context);
// What a traffic line with the byte counts tells after the session.
TrafficLine trafficLineOf(const CurrentSession& session, std::int64_t bytesSent,
                          std::int64_t bytesReceived);

// The whole scan: findWindowStart, then dispatchWindow.
ScanResult scanLog(ScanContext& context);

}  // namespace quillmet

#endif  // QUILLMET_SCAN_SCAN_H_
