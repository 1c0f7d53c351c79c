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

struct LinkReportData;

struct ReportContext {
  ReportOutput& out;
  Console& console;
  const ShowOptions& options;
  // The link report's figures when it is asked for; it comes after the
  // reports of the show-list.
  const LinkReportData* links = nullptr;
};

// Prints the chosen reports: graph, work-load table, traffic table, mailer
// table, and the link report when there is one. Alters the hour table and,
// for the mailer table, the session list.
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

// Brings one slot into range: each activity 0..3600, offline no more than
// the activities leave of the hour.
void normaliseSlot(HourSlot& slot);

void printWorkloadTable(ReportOutput& out, const WorkloadTotals& totals,
                        const char* startDateText);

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

}  // namespace quillmet

#endif  // QUILLMET_REPORT_REPORTS_H_
