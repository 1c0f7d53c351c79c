// The four reports and the routine that prints them in their fixed order,
// with the pauses between screenfuls on a terminal.
#ifndef QUILLMET_REPORT_REPORTS_H_
#define QUILLMET_REPORT_REPORTS_H_

#include <cstdint>

#include "day/day_window.h"
#include "day/show_options.h"
#include "day/hour_table.h"
#include "day/traffic_records.h"
#include "platform/platform.h"
#include "report/day_figures.h"
#include "report/report_output.h"
#include "report/text_table.h"

namespace quillmet {

struct LinkFigures;

struct ReportContext {
  ReportOutput& out;
  Console& console;
  const ShowOptions& options;
  // The link report's figures when it is asked for; it comes after the
  // reports of the show-list.
  const LinkFigures* links = nullptr;
};

// Prints the chosen reports: graph, work-load table, traffic table, mailer
// table and, when there is one, the link report, from figures computed from
// the hour table and the records, which stay as they are.
void printReports(ReportContext& context, const HourTable& hours,
                  const TrafficRecordList& records, const char* startDateText, int startHour,
                  const char* sortKeyName);

// Waits for a key under "Press any key to continue..." when standard
// output and standard input are both terminals; otherwise does nothing.
void pauseForKey(Console& console);

void writeNewline(ReportOutput& out);

// True when standard output and standard input are both terminals: the
// only case in which the reports pause or ask the screen for its size.
bool bothAreTerminals(Console& console);

// The hour histogram of the normalised slots.
void printWorkloadGraph(ReportOutput& out, const HourTable& hours, const char* startDateText,
                        int startHour);
// The histogram of the columns of `days` days: a column's cells and its
// percentages are taken of that many hours. The title of several days
// names the first and the last.
void printWorkloadGraph(ReportOutput& out, const HourColumns& columns, int days,
                        const char* firstDateText, const char* lastDateText, int startHour);

void printWorkloadTable(ReportOutput& out, const WorkloadTotals& totals,
                        const char* startDateText);
// The time budget of `days` days: the shares of the last column are of all
// their hours.
void printWorkloadTable(ReportOutput& out, const WorkloadTotals& totals,
                        const char* startDateText, int days);

// Byte counts in at most 7 characters, scaled to K, M, G, T or P when
// large. The text lives in the chosen slot (0 or 1) until that slot is used
// again.
const char* formatByteCount(std::int64_t value, int slot);

// The traffic table of a day: a figure too wide for its column pushes the
// rest of its line out.
void printTrafficTable(ReportOutput& out, Console& console, const TrafficRecordList& records,
                       const char* startDateText, const char* sortKeyName);
// With ColumnWidths::fitFigures every column is as wide as its figures
// need, and the mailer column gives up room for them while the lines would
// pass the screen's width.
void printTrafficTable(ReportOutput& out, Console& console, const TrafficRecordList& records,
                       const char* startDateText, const char* sortKeyName, ColumnWidths widths);

void printMailerTable(ReportOutput& out, const MailerUsage& usage, const char* startDateText);

// The daily summary: a row for each day of the period, with its outgoing
// calls, incoming and outgoing sessions, bytes received and sent, online
// time and the busy and offline shares of its work-load table, and a row
// of the period's totals.
void printDailySummary(ReportOutput& out, const DailySummary& summary, const char* periodText);

// The reports of a period of days: graph, work-load table, traffic table,
// mailer table and daily summary, as chosen; the graph and the work-load
// table sum the days' hours, the tables of traffic and mailers are those
// of the period's records.
void printPeriodReports(ReportContext& context, const Period& period,
                        const TrafficRecordList& records, const char* sortKeyName);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_REPORTS_H_
