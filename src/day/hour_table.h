// Seconds per clock hour of the analysed day, by what the station did.
#ifndef QUILLMET_DAY_HOUR_TABLE_H_
#define QUILLMET_DAY_HOUR_TABLE_H_

#include <array>
#include <cstdint>

namespace quillmet {

// Seconds within one clock hour (h:00:00 to h:59:59). The counters may run
// above 3600 or below 0 during the scan; the reports clamp them.
struct HourSlot {
  std::int16_t outgoingCall = 0;
  std::int16_t outgoingSession = 0;
  std::int16_t incomingSession = 0;
  std::int16_t spawn = 0;
  std::int16_t offline = 0;
};

// Selects one counter of every slot.
using HourCounter = std::int16_t HourSlot::*;

// What spreadOverHours does with a stretch that starts and ends in the same
// clock hour.
enum class SameHourRule { positiveOnly, asIs };

// A time of day read from a log line: the clock hour (0..23) and the offset
// within it, minutes * 60 + seconds.
struct ClockTime {
  int hour = 0;
  std::int32_t offset = 0;
};

struct HourTable {
  std::array<HourSlot, 24> slots{};

  // Every slot's offline counter becomes 3600; nothing else changes.
  void markAllOffline();

  // Adds the stretch from start to end to one counter of the hours it
  // covers. Hours strictly between are set to 3600, not added to. Both hours
  // must lie in 0..23.
  void spreadOverHours(HourCounter counter, ClockTime start, ClockTime end,
                       SameHourRule sameHourRule);

  // Adds a stretch that runs forward from start to the whole hour endHour,
  // where the window ends: one that starts in that hour runs the whole way
  // round the dial to it. No slot gains a negative amount.
  void spreadUpToHour(HourCounter counter, ClockTime start, int endHour);

  // The clock hour that came twice in a day when daylight saving time
  // ended holds the time of both its comings in one slot. Where its four
  // activities add up to more than an hour, they are scaled down in
  // proportion to one hour, so that the hour's column, and with it the
  // day, never shows more than 100 %.
  void fitIntoOneHour(int hour);
};

}  // namespace quillmet

#endif  // QUILLMET_DAY_HOUR_TABLE_H_
