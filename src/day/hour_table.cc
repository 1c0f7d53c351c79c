#include "day/hour_table.h"

namespace quillmet {

namespace {

// Counters are 16-bit and wrap; offsets from garbled time fields may be far
// out of range, so the sum is formed wide enough not to overflow first.
void addTo(std::int16_t& counter, std::int64_t seconds) {
  counter = static_cast<std::int16_t>(static_cast<std::uint16_t>(counter + seconds));
}

}  // namespace

void HourTable::markAllOffline() {
  for (HourSlot& slot : slots) slot.offline = 3600;
}

void HourTable::spreadOverHours(HourCounter counter, ClockTime start, ClockTime end,
                                SameHourRule sameHourRule) {
  if (start.hour == end.hour) {
    const std::int64_t seconds = std::int64_t{end.offset} - start.offset;
    if (sameHourRule == SameHourRule::asIs || seconds > 0) addTo(slots[start.hour].*counter, seconds);
    return;
  }
  addTo(slots[start.hour].*counter, 3600 - std::int64_t{start.offset});
  // Step forward on the 24-hour dial: an end hour below the start hour means
  // the stretch crossed midnight.
  for (int hour = (start.hour + 1) % 24; hour != end.hour; hour = (hour + 1) % 24) {
    slots[hour].*counter = 3600;
  }
  addTo(slots[end.hour].*counter, end.offset);
}

}  // namespace quillmet
