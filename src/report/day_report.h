// What the JSON, CSV and HTML reports read: the day's stores, as the scan
// left them and the traffic table's order sorted them, and the run's
// choices. The writers never change them.
#ifndef QUILLMET_REPORT_DAY_REPORT_H_
#define QUILLMET_REPORT_DAY_REPORT_H_

#include <cstddef>
#include <cstdint>

#include "day/day_window.h"
#include "day/hour_table.h"
#include "day/show_options.h"
#include "day/traffic_records.h"

namespace quillmet {

struct LinkFigures;

struct DayReport {
  const DayWindow& window;
  const ShowOptions& options;  // the sections shown and the sort key
  const HourTable& hours;
  const TrafficRecordList& records;  // in the order of the sort key
  const char* programVersion;
  const LinkFigures* links = nullptr;  // the link report's figures, when asked for
};

// Room for "2000-03-05T00:00:00+05:30:15" and its terminator.
inline constexpr std::size_t kIsoTimeSize = 32;

// The local time of a calendar time in ISO 8601 form with its offset from
// universal time, "2026-12-20T00:00:00+01:00". An offset with seconds
// (local mean time, before time zones) shows them: "+00:19:32".
void formatIsoLocalTime(std::int64_t time, char (&text)[kIsoTimeSize]);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_DAY_REPORT_H_
