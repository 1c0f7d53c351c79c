/*
 * Orders traffic records by one figure at a time. sortOrderFor turns a key letter into a table
 * entry, whose comparison sortRecords applies to the list. Where two figures tie the address
 * decides, so with one record per address the result does not depend on the order before sorting.
 */
#include "day/sort_order.h"

#include <algorithm>
#include <iterator>

namespace quillmet {

namespace {

template <typename T>
int compareValues(T a, T b) {
  // A difference could overflow, as the highest value less -1 does; the two tests give 1, 0 or -1
  // instead.
  return (a > b) - (a < b);
}

int compareUnsigned(std::int16_t a, std::int16_t b) {
  // A number stored as -1 counts as 65535 and goes last.
  return compareValues(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b));
}

template <typename T>
int orderBy(T a, T b, const TrafficRecord& first, const TrafficRecord& second) {
  const int result = compareValues(a, b);
  return result != 0 ? result : compareAddress(first, second);
}

std::int64_t recordBytes(const TrafficRecord& record) {
  return addWrapping(record.bytesReceived, record.bytesSent);
}

// The address order has to stay first, as sortOrderFor falls back on the first entry.
constexpr SortOrder kSortOrders[] = {
    {'a', "address", compareAddress},
    {'t', "traffic", compareTraffic},
    {'c', "CPS", compareCps},
    {'o', "online time", compareOnlineTime},
    {'s', "number of sessions", compareSessions},
    {'e', "efficiency", compareEfficiency},
};

}  // namespace

std::int64_t bytesPerSecond(std::int64_t bytes, std::int32_t transferSeconds) {
  if (transferSeconds == 0) return 0;
  // The one quotient that does not fit, the lowest value over -1, wraps.
  if (transferSeconds == -1) return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(bytes));
  // 1000 and 1001 bytes in 3 seconds both give 333, so compareCps leaves them to the address.
  return bytes / transferSeconds;
}

std::int64_t recordCps(const TrafficRecord& record) {
  return bytesPerSecond(recordBytes(record), record.transferSeconds);
}

int compareAddress(const TrafficRecord& a, const TrafficRecord& b) {
  if (int result = compareUnsigned(a.address.zone, b.address.zone)) return result;
  if (int result = compareUnsigned(a.address.net, b.address.net)) return result;
  if (int result = compareUnsigned(a.address.node, b.address.node)) return result;
  return compareUnsigned(a.address.point, b.address.point);
}

int compareTraffic(const TrafficRecord& a, const TrafficRecord& b) {
  return orderBy(recordBytes(a), recordBytes(b), a, b);
}

int compareCps(const TrafficRecord& a, const TrafficRecord& b) {
  return orderBy(recordCps(a), recordCps(b), a, b);
}

int compareOnlineTime(const TrafficRecord& a, const TrafficRecord& b) {
  return orderBy(a.onlineSeconds, b.onlineSeconds, a, b);
}

int compareSessions(const TrafficRecord& a, const TrafficRecord& b) {
  return orderBy<std::int32_t>(a.sessions, b.sessions, a, b);
}

int compareEfficiency(const TrafficRecord& a, const TrafficRecord& b) {
  return orderBy<std::int16_t>(a.efficiency, b.efficiency, a, b);
}

const SortOrder& sortOrderFor(char key) {
  for (const SortOrder& order : kSortOrders) {
    if (order.key == key) return order;
  }
  return kSortOrders[0];
}

void sortRecords(TrafficRecordList& records, RecordComparator compare) {
  // Only a result below 0 means before: std::sort needs equal records to compare false both ways.
  // The records move, so indices found earlier may name other addresses.
  std::sort(records.records.begin(), records.records.end(),
            [compare](const TrafficRecord& a, const TrafficRecord& b) { return compare(a, b) < 0; });
}

}  // namespace quillmet
