// What the JSON, CSV and HTML reports read: the day's stores, as the scan
// left them and the traffic table's order sorted them, and the run's
// choices. The writers never change them.
#ifndef QUILLMET_REPORT_DAY_REPORT_H_
#define QUILLMET_REPORT_DAY_REPORT_H_

#include <cstddef>
#include <cstdint>

#include "day/day_window.h"
#include "day/hour_table.h"
#include "day/period.h"
#include "day/show_options.h"
#include "day/system_names.h"
#include "day/traffic_records.h"

namespace quillmet {

struct LinkFigures;

struct DayReport {
  const DayWindow& window;
  const ShowOptions& options;  // the sections shown and the sort key
  const HourTable& hours;
  const TrafficRecordList& records;  // in the order of the sort key
  const char* programVersion;
  // Of a period (--days): its days, whose hours the report sums instead of
  // the hour table's, and whose daily summary it holds when the show-list
  // asks for it; null for a run of one day.
  const Period* period = nullptr;
  const LinkFigures* links = nullptr;  // the link report's figures, when asked for
  // The names of the remote systems, beside their addresses: with a
  // nodelist only.
  const SystemNames* names = nullptr;

  int days() const { return period != nullptr ? static_cast<int>(period->days.size()) : 1; }
  // The first and the last day's windows: the run's one for a day.
  const DayWindow& firstWindow() const {
    return period != nullptr ? period->days.front().window : window;
  }
  const DayWindow& lastWindow() const {
    return period != nullptr ? period->days.back().window : window;
  }
  // The date, or the period's first and last dates.
  const char* title() const { return period != nullptr ? period->title : window.startDateText; }
};

// Room for "2000-03-05T00:00:00+05:30:15" and its terminator.
inline constexpr std::size_t kIsoTimeSize = 32;

// The local time of a calendar time in ISO 8601 form with its offset from
// universal time, "2026-12-20T00:00:00+01:00". An offset with seconds
// (local mean time, before time zones) shows them: "+00:19:32".
void formatIsoLocalTime(std::int64_t time, char (&text)[kIsoTimeSize]);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_DAY_REPORT_H_
