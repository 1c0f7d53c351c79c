// The four reports and the routine that prints them in their fixed order,
// with the pauses between screenfuls on a terminal.
#ifndef QUILLMET_REPORT_REPORTS_H_
#define QUILLMET_REPORT_REPORTS_H_

#include <cstdint>

#include <array>

#include "day/day_window.h"
#include "day/period.h"
#include "day/show_options.h"
#include "day/hour_table.h"
#include "day/traffic_records.h"
#include "platform/platform.h"
#include "report/report_output.h"

namespace quillmet {

// The day's time per category, in whole minutes.
struct WorkloadTotals {
  std::int32_t outgoingCall = 0;
  std::int32_t outgoingSession = 0;
  std::int32_t incomingSession = 0;
  std::int32_t spawn = 0;
  std::int32_t offline = 0;
};

struct ReportContext {
  ReportOutput& out;
  Console& console;
  const ShowOptions& options;
};

// Prints the chosen reports: graph, work-load table, traffic table, mailer
// table. Alters the hour table and, for the mailer table, the session list.
void printReports(ReportContext& context, HourTable& hours, TrafficRecordList& sessions,
                  const char* startDateText, int startHour, const char* sortKeyName);

// Waits for a key under "Press any key to continue..." when standard
// output and standard input are both terminals; otherwise does nothing.
void pauseForKey(Console& console);

void writeNewline(ReportOutput& out);

// True when standard output and standard input are both terminals: the
// only case in which the reports pause or ask the screen for its size.
bool bothAreTerminals(Console& console);

// Normalises every slot, sums the day and, when showGraph is set, prints the
// hour histogram.
WorkloadTotals printWorkloadGraph(ReportOutput& out, HourTable& hours,
                                  const char* startDateText, int startHour,
                                  bool showGraph);

// The seconds of one clock hour: of one day, or summed over the days of a
// period, each day's slot brought into range before it is added.
struct GraphColumn {
  std::int32_t outgoingCall = 0;
  std::int32_t outgoingSession = 0;
  std::int32_t incomingSession = 0;
  std::int32_t spawn = 0;
  std::int32_t offline = 0;
};
using GraphColumns = std::array<GraphColumn, 24>;

GraphColumns dayColumns(const HourTable& hours);
GraphColumns periodColumns(const Period& period);

// The histogram of the columns of `days` days: a column's cells and its
// percentages are taken of that many hours. Sums the columns as
// printWorkloadGraph of a day's table does.
WorkloadTotals printWorkloadGraph(ReportOutput& out, GraphColumns columns, int days,
                                  const char* startDateText, int startHour, bool showGraph);
// The totals that printWorkloadGraph forms of the columns of `days` days.
WorkloadTotals sumColumns(GraphColumns columns, int days);

// Brings one slot into range: each activity 0..3600, offline no more than
// the activities leave of the hour.
void normaliseSlot(HourSlot& slot);

void printWorkloadTable(ReportOutput& out, const WorkloadTotals& totals,
                        const char* startDateText);
// The time budget of `days` days: the shares of the last column are of
// all their hours.
void printWorkloadTable(ReportOutput& out, const WorkloadTotals& totals,
                        const char* startDateText, int days);

// Byte counts in at most 7 characters, scaled to K, M, G, T or P when
// large. The text lives in the chosen slot (0 or 1) until that slot is used
// again.
const char* formatByteCount(std::int64_t value, int slot);

void printTrafficTable(ReportOutput& out, Console& console,
                       const TrafficRecordList& sessions, const char* startDateText,
                       const char* sortKeyName);

int compareMailerName(const TrafficRecord& a, const TrafficRecord& b);
int compareMailerCount(const TrafficRecord& a, const TrafficRecord& b);
// One record per mailer name, with sessions counting its addresses, sorted
// by that count, most first.
void mergeMailers(TrafficRecordList& sessions);

void printMailerTable(ReportOutput& out, TrafficRecordList& sessions,
                      const char* startDateText);

// The daily summary: a row for each day of the period, with its outgoing
// calls, incoming and outgoing sessions, bytes received and sent, online
// time and the busy and offline shares of its work-load table, and a row
// of the period's totals.
void printDailySummary(ReportOutput& out, const Period& period);

// The reports of a period of days: graph, work-load table, traffic table,
// mailer table and daily summary, as chosen; the graph and the work-load
// table sum the days' hours, the tables of traffic and mailers are those
// of the period's records.
void printPeriodReports(ReportContext& context, const Period& period,
                        TrafficRecordList& sessions, const char* sortKeyName);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_REPORTS_H_
