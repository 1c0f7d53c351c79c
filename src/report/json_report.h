// The day's figures as one JSON document (RFC 8259, UTF-8), for scripts and
// monitoring. doc/quillmet-report.schema.json describes it.
#ifndef QUILLMET_REPORT_JSON_REPORT_H_
#define QUILLMET_REPORT_JSON_REPORT_H_

#include <string_view>

#include "report/day_report.h"
#include "report/report_output.h"

namespace quillmet {

// The version of the document's layout, as its schema carries it. A new
// member leaves it; a member removed, renamed or changed in meaning raises it.
inline constexpr int kJsonSchemaVersion = 2;

// The program, the window, and the sections of the show-list: the hour
// table (g), the work-load table (w), the traffic records in the order of
// the sort key with the day's totals (t), the mailer usage (m); and the link
// records when the day has them. Numbers are the stores' own, never scaled.
// `out` must pass bytes through unchanged.
void writeJsonReport(ReportOutput& out, const DayReport& day);

// Code page 437 text as a JSON string: UTF-8, the control bytes shown as
// the pictures a PC console shows for them, quotes and backslashes
// escaped, and <, > and & too, so that the document can stand inside an
// HTML script element.
void writeJsonString(ReportOutput& out, std::string_view text);
// The same without the quotes, for a string written in parts.
void writeJsonStringPart(ReportOutput& out, std::string_view text);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_JSON_REPORT_H_
