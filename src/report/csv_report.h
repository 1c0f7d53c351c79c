// The traffic table as CSV (RFC 4180, UTF-8), for spreadsheets and scripts.
#ifndef QUILLMET_REPORT_CSV_REPORT_H_
#define QUILLMET_REPORT_CSV_REPORT_H_

#include <string_view>

#include "report/day_report.h"
#include "report/report_output.h"

namespace quillmet {

// A header row, then one row per traffic record in the order of the sort
// key, with the stores' own numbers; lines end in CR LF. Each row begins
// with the local date the window starts on (yyyy-mm-dd), so that the rows
// of days appended to one file stay apart. The show-list's letters choose
// nothing here: the table is always written. `out` must pass bytes through
// unchanged.
void writeCsvReport(ReportOutput& out, const DayReport& day);

// Code page 437 text as one quoted CSV cell in UTF-8, the control bytes
// shown as the pictures a PC console shows for them. The text comes from
// remote systems: one that begins with =, +, - or @ gets an apostrophe
// before it, so that no spreadsheet takes it for a formula; a tab or a
// carriage return cannot begin a cell, as it shows as its picture.
void writeCsvText(ReportOutput& out, std::string_view text);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_CSV_REPORT_H_
