// The day's reports as one self-contained HTML5 page: charts drawn as inline
// SVG, the tables as HTML tables, no file, font or script from elsewhere.
#ifndef QUILLMET_REPORT_HTML_REPORT_H_
#define QUILLMET_REPORT_HTML_REPORT_H_

#include <string_view>

#include "report/day_report.h"
#include "report/report_output.h"

namespace quillmet {

// The sections of the show-list: the work-load graph with a table of the
// hours (g), the overall work-load with its day bar (w), the traffic table
// in the order of the sort key (t), the mailer usage as a bar chart (m); and
// when the day has link records, the link table with a chart of the failed
// calls per address. The
// page is complete without JavaScript; a small inline script only lets the
// traffic table be sorted by a click on a column. `out` must pass bytes
// through unchanged.
void writeHtmlReport(ReportOutput& out, const DayReport& day);

// Code page 437 text as HTML text in UTF-8: &, <, >, " and ' escaped, and
// the control bytes shown as the pictures a PC console shows for them, so
// that the text can change nothing on the page.
void writeHtmlText(ReportOutput& out, std::string_view text);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_HTML_REPORT_H_
