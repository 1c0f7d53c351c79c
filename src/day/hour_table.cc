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

void HourTable::spreadUpToHour(HourCounter counter, ClockTime start, int endHour) {
  const std::int64_t rest = 3600 - std::int64_t{start.offset};
  addTo(slots[start.hour].*counter, rest > 0 ? rest : 0);
  for (int hour = (start.hour + 1) % 24; hour != endHour; hour = (hour + 1) % 24) {
    slots[hour].*counter = 3600;
  }
}

void HourTable::fitIntoOneHour(int hour) {
  if (hour < 0 || hour >= static_cast<int>(slots.size())) return;
  HourSlot& slot = slots[static_cast<std::size_t>(hour)];
  const HourCounter activities[] = {&HourSlot::outgoingCall, &HourSlot::outgoingSession,
                                    &HourSlot::incomingSession, &HourSlot::spawn};
  // Negative counters count as nothing, as the reports count them.
  std::int32_t busy = 0;
  for (HourCounter counter : activities) {
    if (slot.*counter > 0) busy += slot.*counter;
  }
  if (busy <= 3600) return;
  for (HourCounter counter : activities) {
    if (slot.*counter > 0) {
      slot.*counter = static_cast<std::int16_t>(std::int32_t{slot.*counter} * 3600 / busy);
    }
  }
}

}  // namespace quillmet
