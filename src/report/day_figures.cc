/*
 * Turns hour tables and traffic records into the figures of the reports. Hour figures are first
 * bounded, so that offline time gets only what the activities leave of the hour, then summed in
 * seconds, rounded to minutes and turned into percentages. Several days take the same path through
 * columns, each an hour of the day summed over the period and bounded by that many hours. Mailer
 * counts and traffic totals come from the record list alone. Both freeSeconds() functions expect
 * figures that have been normalised.
 */
#include "report/day_figures.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "day/sort_order.h"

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
  // 90 seconds give 1 minute, 91 give 2.
  return seconds / 60 + (seconds % 60 > 30 ? 1 : 0);
}


std::string_view nameOf(const TrafficRecord& record) { return mailerText(record.mailer.name); }
std::string_view nameOf(const MailerCount& count) { return mailerText(count.name); }

// std::string_view compares as unsigned bytes; a prefix goes first.
bool nameGoesBefore(std::string_view a, std::string_view b) { return a.compare(b) < 0; }

// The names in the entries are distinct, so the tie on the name leaves no two entries equal, and
// the result does not depend on std::sort(), which is not stable.
bool mostUsedFirst(const MailerCount& a, const MailerCount& b) {
  if (a.addresses != b.addresses) return a.addresses > b.addresses;
  return nameGoesBefore(nameOf(a), nameOf(b));
}

}  // namespace

// The activities keep their time and offline gives way. With 1800 s of calls, 1500 s of incoming
// sessions and 900 s offline, the room is 300 s and offline becomes 300.
void normaliseSlot(HourSlot& slot) {
  slot.outgoingCall = clampToHour(slot.outgoingCall);
  slot.outgoingSession = clampToHour(slot.outgoingSession);
  slot.incomingSession = clampToHour(slot.incomingSession);
  slot.spawn = clampToHour(slot.spawn);
  // Taken from the clamped values: a negative figure left in would enlarge the room. The four
  // activities may together exceed the hour; the room is then negative, and the last clamp sets
  // offline to 0.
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

// Normalising bounds each activity alone, not their sum, so taken can still pass 3600; the hour
// then has no free time rather than a negative one.
std::int32_t freeSeconds(const HourSlot& normalised) {
  const std::int32_t taken = normalised.outgoingCall + normalised.outgoingSession +
                             normalised.incomingSession + normalised.spawn + normalised.offline;
  return taken < kHourSeconds ? kHourSeconds - taken : 0;
}

namespace {

// Adds the seconds of an hour, of the day or of a period's columns.
template <typename Hour>
void addSeconds(WorkloadTotals& seconds, const Hour& hour) {
  seconds.outgoingCall += hour.outgoingCall;
  seconds.outgoingSession += hour.outgoingSession;
  seconds.incomingSession += hour.incomingSession;
  seconds.spawn += hour.spawn;
  seconds.offline += hour.offline;
}

// Rounding comes after the summing, so that short times are not lost hour by hour: 20 s in each of
// 24 hours make 480 s, 8 minutes, where rounding each hour first would give 0.
WorkloadTotals inMinutes(const WorkloadTotals& seconds) {
  return WorkloadTotals{roundToMinutes(seconds.outgoingCall),
                        roundToMinutes(seconds.outgoingSession),
                        roundToMinutes(seconds.incomingSession),
                        roundToMinutes(seconds.spawn),
                        roundToMinutes(seconds.offline)};
}

}  // namespace

WorkloadTotals computeWorkloadTotals(const HourTable& hours) {
  WorkloadTotals seconds;
  for (const HourSlot& slot : normalisedSlots(hours)) addSeconds(seconds, slot);
  return inMinutes(seconds);
}

WorkloadTable computeWorkloadTable(const WorkloadTotals& totals) {
  return computeWorkloadTable(totals, 1);
}

// days must be at least 1, as the shares divide by the minutes of the period. Shares are whole
// percents, rounded down. For one day with 440 minutes offline and 250 of calls, the work time is
// 1000 minutes: the calls take 25 % of it and 17 % of the day, busy is 690 minutes or 47 % of the
// day, and free is 750 minutes, 75 % and 53 %.
WorkloadTable computeWorkloadTable(const WorkloadTotals& totals, int days) {
  const std::int32_t allMinutes = kDayMinutes * days;
  const auto dayShare = [allMinutes](std::int32_t minutes) { return minutes * 100 / allMinutes; };
  const std::int32_t active = totals.outgoingCall + totals.outgoingSession +
                              totals.incomingSession + totals.spawn;
  const std::int32_t busy = active + totals.offline;
  const std::int32_t workTime = allMinutes - totals.offline;
  // The shares of the work time are fixed when the station was offline
  // almost all the time.
  const bool sharesOfWork = totals.offline <= allMinutes - (kDayMinutes - kMostOfflineForShares);
  const auto activityRow = [&](std::int32_t minutes) {
    return WorkloadRow{minutes, sharesOfWork ? minutes * 100 / workTime : 0, dayShare(minutes)};
  };

  WorkloadTable table;
  table.outgoingCall = activityRow(totals.outgoingCall);
  table.outgoingSession = activityRow(totals.outgoingSession);
  table.incomingSession = activityRow(totals.incomingSession);
  table.spawn = activityRow(totals.spawn);
  table.offline = WorkloadRow{totals.offline, 0, dayShare(totals.offline)};
  // Without shares of the work time, busy stands at 100 and free at 0, while the activity rows
  // show 0.
  const std::int32_t busyWorkShare = sharesOfWork ? active * 100 / workTime : 100;
  table.busy = WorkloadRow{busy, busyWorkShare, dayShare(busy)};
  // Free is the complement of the rounded busy share, so that the two add up to 100; dividing on
  // its own could lose a percent.
  table.free = WorkloadRow{allMinutes - busy, 100 - busyWorkShare, 100 - dayShare(busy)};
  return table;
}

namespace {

// Counts the records by mailer name into the entries, with room for an
// index and an entry per record; returns the number of names.
template <typename Index>
std::size_t countMailers(const TrafficRecordList& records, Index* byName, MailerCount* entries) {
  // The records in the order of their mailer names, by index, so that the
  // list itself keeps its order.
  const std::size_t counted = records.records.size();
  for (std::size_t i = 0; i < counted; ++i) byName[i] = static_cast<Index>(i);
  // Sorting puts equal names side by side, so the loop below need only compare with the last
  // entry. Names B, A, B give A 1 and B 2, which the final sort turns into B, A.
  std::sort(byName, byName + counted, [&](Index a, Index b) {
    return nameGoesBefore(nameOf(records.records[a]), nameOf(records.records[b]));
  });
  std::size_t count = 0;
  for (std::size_t i = 0; i < counted; ++i) {
    const std::string_view name = nameOf(records.records[byName[i]]);
    if (count > 0 && nameOf(entries[count - 1]) == name) {
      ++entries[count - 1].addresses;
      continue;
    }
    MailerCount& entry = entries[count++];
    entry = MailerCount();
    // memcpy() adds no terminator and checks no size: what follows a shorter name is what the
    // fresh MailerCount holds there, and the entry's field must be as long as the longest name.
    std::memcpy(entry.name, name.data(), name.size());
    entry.addresses = 1;
  }
  std::sort(entries, entries + count, mostUsedFirst);
  return count;
}

}  // namespace

MailerUsage computeMailerUsage(const TrafficRecordList& records) {
  MailerUsage usage;
  const std::size_t addresses = records.records.size();
  // Up to kMaxRecords the fixed entries serve, with an index on the stack whose 16 bits must be
  // able to number that many records. A longer list goes to manyEntries instead, so a reader of
  // the result has to look in the right one.
  if (addresses <= TrafficRecordList::kMaxRecords) {
    std::array<std::uint16_t, TrafficRecordList::kMaxRecords> byName;
    usage.count = countMailers(records, byName.data(), usage.entries.data());
    return usage;
  }
  std::vector<std::uint32_t> byName(addresses);
  // countMailers() writes through a plain pointer, so the vector needs an entry per record before
  // the call; the surplus is cut off once the names are counted.
  usage.manyEntries.resize(addresses);
  usage.count = countMailers(records, byName.data(), usage.manyEntries.data());
  usage.manyEntries.resize(usage.count);
  return usage;
}

HourColumns dayColumns(const HourTable& hours) {
  HourColumns columns{};
  const HourSlots slots = normalisedSlots(hours);
  for (std::size_t hour = 0; hour < columns.size(); ++hour) {
    const HourSlot& slot = slots[hour];
    columns[hour] = HourColumn{slot.outgoingCall, slot.outgoingSession, slot.incomingSession,
                               slot.spawn, slot.offline};
  }
  return columns;
}

// Each day is normalised before it is added, so an excessive value in one day's hour counts for no
// more than 3600 s in the sum.
HourColumns periodColumns(const Period& period) {
  HourColumns sums{};
  for (const PeriodDay& day : period.days) {
    const HourColumns columns = dayColumns(day.hours);
    for (std::size_t hour = 0; hour < sums.size(); ++hour) {
      HourColumn& sum = sums[hour];
      sum.outgoingCall += columns[hour].outgoingCall;
      sum.outgoingSession += columns[hour].outgoingSession;
      sum.incomingSession += columns[hour].incomingSession;
      sum.spawn += columns[hour].spawn;
      sum.offline += columns[hour].offline;
    }
  }
  return sums;
}

// The rule of normaliseSlot() for an hour summed over several days. days must not be negative, as
// std::clamp() needs its lower bound at or below the upper one.
void normaliseColumn(HourColumn& column, int days) {
  const std::int32_t hours = kHourSeconds * days;
  const auto clamp = [hours](std::int32_t seconds) { return std::clamp(seconds, 0, hours); };
  column.outgoingCall = clamp(column.outgoingCall);
  column.outgoingSession = clamp(column.outgoingSession);
  column.incomingSession = clamp(column.incomingSession);
  column.spawn = clamp(column.spawn);
  const std::int32_t room = hours - column.spawn - column.outgoingCall - column.outgoingSession -
                            column.incomingSession;
  if (column.offline > room) column.offline = room;
  column.offline = clamp(column.offline);
}

std::int32_t freeSeconds(const HourColumn& normalised, int days) {
  const std::int32_t taken = normalised.outgoingCall + normalised.outgoingSession +
                             normalised.incomingSession + normalised.spawn + normalised.offline;
  const std::int32_t hours = kHourSeconds * days;
  return taken < hours ? hours - taken : 0;
}

WorkloadTotals computeWorkloadTotals(const HourColumns& columns, int days) {
  WorkloadTotals seconds;
  // A copy, so the caller's columns stay as they are. Sums of normalised days can still change
  // here: with 7200 s of activity in an hour of one day and 3600 s offline in that hour of the
  // next, two days leave no room and offline becomes 0.
  for (HourColumn column : columns) {
    normaliseColumn(column, days);
    addSeconds(seconds, column);
  }
  return inMinutes(seconds);
}

namespace {

// Both are shares of the whole day or period, not of the work time.
void setShares(DailyRow& row, const WorkloadTable& table) {
  row.busyShare = table.busy.dayShare;
  row.offlineShare = table.offline.dayShare;
}

}  // namespace

// The period must hold at least one day, since the shares of the total divide by its length.
DailySummary computeDailySummary(const Period& period) {
  DailySummary summary;
  summary.total.dateText = "Total:";
  for (const PeriodDay& day : period.days) {
    DailyRow row;
    // Only a pointer is kept, so the window's text must live as long as the summary is used.
    row.dateText = day.window.startDateText;
    row.startTime = day.window.startTime;
    row.noLog = !day.found;
    row.outgoingCalls = day.activity.outgoingCalls;
    row.incomingSessions = day.activity.incomingSessions;
    row.outgoingSessions = day.activity.outgoingSessions;
    row.bytesReceived = day.activity.bytesReceived;
    row.bytesSent = day.activity.bytesSent;
    row.onlineSeconds = day.activity.onlineSeconds;
    setShares(row, computeWorkloadTable(computeWorkloadTotals(day.hours)));
    summary.days.push_back(row);
    DailyRow& total = summary.total;
    total.outgoingCalls += row.outgoingCalls;
    total.incomingSessions += row.incomingSessions;
    total.outgoingSessions += row.outgoingSessions;
    total.bytesReceived = addWrapping(total.bytesReceived, row.bytesReceived);
    total.bytesSent = addWrapping(total.bytesSent, row.bytesSent);
    total.onlineSeconds += row.onlineSeconds;
  }
  const int days = static_cast<int>(period.days.size());
  // The shares of the total are worked out anew from the summed hours; adding or averaging the
  // days' percents would pile up their rounding.
  setShares(summary.total,
            computeWorkloadTable(computeWorkloadTotals(periodColumns(period), days), days));
  return summary;
}

std::int64_t TrafficTotals::bytes() const { return addWrapping(bytesReceived, bytesSent); }

// The rate of the summed bytes over the summed seconds, not the mean of the records' rates, so
// long transfers weigh more than short ones.
std::int64_t TrafficTotals::cps() const { return bytesPerSecond(bytes(), transferSeconds); }

TrafficTotals computeTrafficTotals(const TrafficRecordList& records) {
  TrafficTotals totals;
  totals.addresses = static_cast<std::int32_t>(records.count());
  for (const TrafficRecord& record : records.records) {
    totals.bytesReceived = addWrapping(totals.bytesReceived, record.bytesReceived);
    totals.bytesSent = addWrapping(totals.bytesSent, record.bytesSent);
    totals.onlineSeconds = addWrapping(totals.onlineSeconds, record.onlineSeconds);
    totals.transferSeconds = addWrapping(totals.transferSeconds, record.transferSeconds);
    totals.sessions = addWrapping(totals.sessions, record.sessions);
    if (record.maxSpeed > totals.highestSpeed) totals.highestSpeed = record.maxSpeed;
  }
  // The average is taken over as the record list holds it, not worked out from the sums above.
  totals.efficiency = records.averageEfficiency;
  return totals;
}

}  // namespace quillmet
