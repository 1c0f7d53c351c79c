#include <cinttypes>
#include <cstdint>

#include "report/reports.h"

namespace quillmet {

namespace {

constexpr std::int32_t kDayMinutes = 1440;

// The columns: date, outgoing calls, incoming and outgoing sessions, bytes
// received and sent, online time, busy and offline shares, and the mark
// of a day without a line in the log.
constexpr int kColumnWidths[] = {11, 7, 6, 6, 7, 7, 9, 4, 4, 6};
constexpr int kBusyColumn = 7;
constexpr int kOfflineColumn = 8;

constexpr const char kNoLog[] = "no log";

// A rule across the table; under the two shares it reads "%".
void printRule(ReportOutput& out, const char* left, const char* join, const char* right,
               bool markShares) {
  out.print("%s", left);
  for (int column = 0; column < static_cast<int>(std::size(kColumnWidths)); ++column) {
    if (column > 0) out.print("%s", join);
    const bool share = markShares && (column == kBusyColumn || column == kOfflineColumn);
    for (int i = 0; i < kColumnWidths[column]; ++i) out.write(share && i == 1 ? "%" : "\xC4");
  }
  out.print("%s", right);
  writeNewline(out);
}

// The figures of a row: one day's, or the period's.
struct SummaryRow {
  std::int64_t outgoingCalls = 0;
  std::int64_t incomingSessions = 0;
  std::int64_t outgoingSessions = 0;
  std::int64_t bytesReceived = 0;
  std::int64_t bytesSent = 0;
  std::int64_t onlineSeconds = 0;
  std::int32_t busyShare = 0;
  std::int32_t offlineShare = 0;

  void add(const DayActivity& activity) {
    outgoingCalls += activity.outgoingCalls;
    incomingSessions += activity.incomingSessions;
    outgoingSessions += activity.outgoingSessions;
    bytesReceived = addWrapping(bytesReceived, activity.bytesReceived);
    bytesSent = addWrapping(bytesSent, activity.bytesSent);
    onlineSeconds += activity.onlineSeconds;
  }
};

// Busy and offline as the work-load table of the days shows them, in per
// cent of all their hours; busy time holds the offline time.
void setShares(SummaryRow& row, const WorkloadTotals& totals, int days) {
  const std::int32_t busy = totals.outgoingCall + totals.outgoingSession +
                            totals.incomingSession + totals.spawn + totals.offline;
  row.busyShare = busy * 100 / (kDayMinutes * days);
  row.offlineShare = totals.offline * 100 / (kDayMinutes * days);
}

void printRow(ReportOutput& out, const char* label, const SummaryRow& row, const char* note) {
  const std::int64_t online = row.onlineSeconds;
  out.print("\xB3%-11s\xB3%7" PRId64 "\xB3%6" PRId64 "\xB3%6" PRId64
            "\xB3%7s\xB3%7s\xB3%3.2" PRId64 ":%02" PRId64 ":%02" PRId64
            "\xB3%4ld\xB3%4ld\xB3%-6s\xB3",
            label, row.outgoingCalls, row.incomingSessions, row.outgoingSessions,
            formatByteCount(row.bytesReceived, 0), formatByteCount(row.bytesSent, 1),
            online / 3600, online % 3600 / 60, online % 60, static_cast<long>(row.busyShare),
            static_cast<long>(row.offlineShare), note);
  writeNewline(out);
}

}  // namespace

void printDailySummary(ReportOutput& out, const Period& period) {
  out.print("Daily summary for %s\n", period.title);
  printRule(out, "\xDA", "\xC2", "\xBF", false);
  out.print("\xB3%-11s\xB3%-7s\xB3%-6s\xB3%-6s\xB3%-7s\xB3%-7s\xB3%-9s\xB3%-4s\xB3%-4s\xB3%-6s\xB3",
            "Date", "OutCall", "InSes", "OutSes", "Recv", "Sent", "Online", "Busy", "Offl", "");
  writeNewline(out);
  printRule(out, "\xC3", "\xC5", "\xB4", true);
  SummaryRow total;
  for (const PeriodDay& day : period.days) {
    SummaryRow row;
    row.add(day.activity);
    setShares(row, sumColumns(dayColumns(day.hours), 1), 1);
    total.add(day.activity);
    printRow(out, day.window.startDateText, row, day.found ? "" : kNoLog);
  }
  const int days = static_cast<int>(period.days.size());
  setShares(total, sumColumns(periodColumns(period), days), days);
  printRule(out, "\xC3", "\xC5", "\xB4", false);
  printRow(out, "Total:", total, "");
  printRule(out, "\xC0", "\xC1", "\xD9", false);
  writeNewline(out);
}

}  // namespace quillmet
