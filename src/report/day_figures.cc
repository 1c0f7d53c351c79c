#include "report/day_figures.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace quillmet {

namespace {

constexpr int kHourSeconds = 3600;
constexpr std::int32_t kDayMinutes = 1440;
// With less than ten minutes of work time its shares mean nothing.
constexpr std::int32_t kMostOfflineForShares = 1430;

std::int16_t clampToHour(std::int16_t seconds) {
  if (seconds > kHourSeconds) return kHourSeconds;
  if (seconds < 0) return 0;
  return seconds;
}

// Whole minutes; half a minute exactly still rounds down.
std::int32_t roundToMinutes(std::int32_t seconds) {
  return seconds / 60 + (seconds % 60 > 30 ? 1 : 0);
}

std::int32_t dayShare(std::int32_t minutes) { return minutes * 100 / kDayMinutes; }

std::string_view nameOf(const TrafficRecord& record) { return mailerText(record.mailer.name); }
std::string_view nameOf(const MailerCount& count) { return mailerText(count.name); }

// std::string_view compares as unsigned bytes; a prefix goes first.
bool nameGoesBefore(std::string_view a, std::string_view b) { return a.compare(b) < 0; }

bool mostUsedFirst(const MailerCount& a, const MailerCount& b) {
  if (a.addresses != b.addresses) return a.addresses > b.addresses;
  return nameGoesBefore(nameOf(a), nameOf(b));
}

}  // namespace

void normaliseSlot(HourSlot& slot) {
  slot.outgoingCall = clampToHour(slot.outgoingCall);
  slot.outgoingSession = clampToHour(slot.outgoingSession);
  slot.incomingSession = clampToHour(slot.incomingSession);
  slot.spawn = clampToHour(slot.spawn);
  const int room = kHourSeconds - slot.spawn - slot.outgoingCall -
                   slot.outgoingSession - slot.incomingSession;
  if (slot.offline > room) slot.offline = static_cast<std::int16_t>(room);
  slot.offline = clampToHour(slot.offline);
}

HourSlots normalisedSlots(const HourTable& hours) {
  HourSlots slots = hours.slots;
  for (HourSlot& slot : slots) normaliseSlot(slot);
  return slots;
}

std::int32_t freeSeconds(const HourSlot& normalised) {
  const std::int32_t taken = normalised.outgoingCall + normalised.outgoingSession +
                             normalised.incomingSession + normalised.spawn + normalised.offline;
  return taken < kHourSeconds ? kHourSeconds - taken : 0;
}

WorkloadTotals computeWorkloadTotals(const HourTable& hours) {
  WorkloadTotals seconds;
  for (const HourSlot& slot : normalisedSlots(hours)) {
    seconds.outgoingCall += slot.outgoingCall;
    seconds.outgoingSession += slot.outgoingSession;
    seconds.incomingSession += slot.incomingSession;
    seconds.spawn += slot.spawn;
    seconds.offline += slot.offline;
  }
  return WorkloadTotals{roundToMinutes(seconds.outgoingCall),
                        roundToMinutes(seconds.outgoingSession),
                        roundToMinutes(seconds.incomingSession),
                        roundToMinutes(seconds.spawn),
                        roundToMinutes(seconds.offline)};
}

WorkloadTable computeWorkloadTable(const WorkloadTotals& totals) {
  const std::int32_t active = totals.outgoingCall + totals.outgoingSession +
                              totals.incomingSession + totals.spawn;
  const std::int32_t busy = active + totals.offline;
  const std::int32_t workTime = kDayMinutes - totals.offline;
  // The shares of the work time are fixed when the station was offline
  // almost all day.
  const bool sharesOfWork = totals.offline <= kMostOfflineForShares;
  const auto activityRow = [&](std::int32_t minutes) {
    return WorkloadRow{minutes, sharesOfWork ? minutes * 100 / workTime : 0, dayShare(minutes)};
  };

  WorkloadTable table;
  table.outgoingCall = activityRow(totals.outgoingCall);
  table.outgoingSession = activityRow(totals.outgoingSession);
  table.incomingSession = activityRow(totals.incomingSession);
  table.spawn = activityRow(totals.spawn);
  table.offline = WorkloadRow{totals.offline, 0, dayShare(totals.offline)};
  const std::int32_t busyWorkShare = sharesOfWork ? active * 100 / workTime : 100;
  table.busy = WorkloadRow{busy, busyWorkShare, dayShare(busy)};
  table.free = WorkloadRow{kDayMinutes - busy, 100 - busyWorkShare, 100 - dayShare(busy)};
  return table;
}

MailerUsage computeMailerUsage(const TrafficRecordList& records) {
  // The records in the order of their mailer names, by index, so that the
  // list itself keeps its order.
  std::array<std::uint16_t, TrafficRecordList::kMaxRecords> byName;
  const std::size_t counted = std::min<std::size_t>(records.records.size(), byName.size());
  for (std::size_t i = 0; i < counted; ++i) byName[i] = static_cast<std::uint16_t>(i);
  std::sort(byName.begin(), byName.begin() + counted, [&](std::uint16_t a, std::uint16_t b) {
    return nameGoesBefore(nameOf(records.records[a]), nameOf(records.records[b]));
  });

  MailerUsage usage;
  for (std::size_t i = 0; i < counted; ++i) {
    const std::string_view name = nameOf(records.records[byName[i]]);
    if (usage.count > 0 && nameOf(usage.entries[usage.count - 1]) == name) {
      MailerCount& last = usage.entries[usage.count - 1];
      last.addresses = static_cast<std::int16_t>(last.addresses + 1);
      continue;
    }
    MailerCount& entry = usage.entries[usage.count++];
    std::memcpy(entry.name, name.data(), name.size());
    entry.addresses = 1;
  }
  std::sort(usage.entries.begin(), usage.entries.begin() + static_cast<std::ptrdiff_t>(usage.count),
            mostUsedFirst);
  return usage;
}

}  // namespace quillmet
