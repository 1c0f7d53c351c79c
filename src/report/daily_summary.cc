#include <cinttypes>
#include <cstdint>

#include "report/reports.h"

namespace quillmet {

namespace {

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

void printRow(ReportOutput& out, const DailyRow& row) {
  const std::int64_t online = row.onlineSeconds;
  out.print("\xB3%-11s\xB3%7" PRId64 "\xB3%6" PRId64 "\xB3%6" PRId64
            "\xB3%7s\xB3%7s\xB3%3.2" PRId64 ":%02" PRId64 ":%02" PRId64
            "\xB3%4ld\xB3%4ld\xB3%-6s\xB3",
            row.dateText, row.outgoingCalls, row.incomingSessions, row.outgoingSessions,
            formatByteCount(row.bytesReceived, 0), formatByteCount(row.bytesSent, 1),
            online / 3600, online % 3600 / 60, online % 60, static_cast<long>(row.busyShare),
            static_cast<long>(row.offlineShare), row.noLog ? kNoLog : "");
  writeNewline(out);
}

}  // namespace

void printDailySummary(ReportOutput& out, const DailySummary& summary, const char* periodText) {
  out.print("Daily summary for %s\n", periodText);
  printRule(out, "\xDA", "\xC2", "\xBF", false);
  out.print("\xB3%-11s\xB3%-7s\xB3%-6s\xB3%-6s\xB3%-7s\xB3%-7s\xB3%-9s\xB3%-4s\xB3%-4s\xB3%-6s\xB3",
            "Date", "OutCall", "InSes", "OutSes", "Recv", "Sent", "Online", "Busy", "Offl", "");
  writeNewline(out);
  printRule(out, "\xC3", "\xC5", "\xB4", true);
  for (const DailyRow& row : summary.days) printRow(out, row);
  printRule(out, "\xC3", "\xC5", "\xB4", false);
  printRow(out, summary.total);
  printRule(out, "\xC0", "\xC1", "\xD9", false);
  writeNewline(out);
}

}  // namespace quillmet
