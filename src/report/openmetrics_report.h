// The day's or the period's figures in the OpenMetrics text format, for a
// metrics collector that reads them from a file (the node exporter's
// textfile collector): per remote address its sessions, failed calls,
// bytes and online time and the age of its last session, and for the
// station the seconds of each activity and the window's bounds. Every
// family is a gauge: each run gives the figures of its own window.
#ifndef QUILLMET_REPORT_OPENMETRICS_REPORT_H_
#define QUILLMET_REPORT_OPENMETRICS_REPORT_H_

#include <cstdint>
#include <string_view>

#include "report/day_report.h"
#include "report/link_report.h"
#include "report/report_output.h"

namespace quillmet {

// The text, ending with "# EOF". `now` is the time the ages of the last
// sessions are taken at. Takes no memory beyond a list of the addresses;
// throws std::bad_alloc when that cannot be had.
void writeOpenMetricsReport(ReportOutput& out, const DayReport& day, const LinkFigures& links,
                            std::int64_t now);

// A label value between its quotes: code page 437 text as UTF-8, its
// control bytes shown as their glyphs, backslash and quote escaped.
void writeLabelValue(ReportOutput& out, std::string_view text);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_OPENMETRICS_REPORT_H_
