// The orders of the traffic table.
#ifndef QUILLMET_DAY_SORT_ORDER_H_
#define QUILLMET_DAY_SORT_ORDER_H_

#include <cstdint>

#include "day/traffic_records.h"

namespace quillmet {

// Each returns a negative number when a goes before b, a positive one when
// it goes after, 0 when both are the same address. Every order is
// ascending, with the address deciding between equal values.
using RecordComparator = int (*)(const TrafficRecord& a, const TrafficRecord& b);

int compareAddress(const TrafficRecord& a, const TrafficRecord& b);
int compareTraffic(const TrafficRecord& a, const TrafficRecord& b);
int compareCps(const TrafficRecord& a, const TrafficRecord& b);
int compareOnlineTime(const TrafficRecord& a, const TrafficRecord& b);
int compareSessions(const TrafficRecord& a, const TrafficRecord& b);
int compareEfficiency(const TrafficRecord& a, const TrafficRecord& b);

// Bytes per second, truncated toward zero; 0 without transfer time. In 64
// bits like the bytes, so a rate never wraps into a smaller or negative one.
std::int64_t bytesPerSecond(std::int64_t bytes, std::int32_t transferSeconds);
// The record's bytes per second of transfer time.
std::int64_t recordCps(const TrafficRecord& record);

struct SortOrder {
  char key;
  const char* name;  // printed in the traffic table's title
  RecordComparator compare;
};

// The order of a sort key letter of "atcose"; any other letter gives the
// address order.
const SortOrder& sortOrderFor(char key);

// Sorts the records in place.
void sortRecords(TrafficRecordList& records, RecordComparator compare);

}  // namespace quillmet

#endif  // QUILLMET_DAY_SORT_ORDER_H_
