/*
 * Prints the daily summary as a text table: one row for each day, then a separator and the row of
 * the total. RowCells turns a row into its texts twice, first so that the table can fit its column
 * widths, then to print them. The widths are settled before the first line goes out, so the days
 * and the total must be complete in the DailySummary beforehand.
 */
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "report/reports.h"
#include "report/text_table.h"

namespace quillmet {

namespace {

// The values index both kColumns and RowCells::text, so a new column needs the same place in this
// enum and in kColumns, and a text in the RowCells constructor.
enum DailyColumn : std::size_t {
  kDateColumn,
  kOutgoingCallsColumn,
  kIncomingSessionsColumn,
  kOutgoingSessionsColumn,
  kReceivedColumn,
  kSentColumn,
  kOnlineColumn,
  kBusyColumn,
  kOfflineColumn,
  kNoLogColumn,  // the mark of a day without a line in the log
  kDailyColumns
};

constexpr TableColumn kColumns[kDailyColumns] = {
    {"Date", 11, CellAlign::left},
    {"OutCall", 7},
    {"InSes", 6},
    {"OutSes", 6},
    {"Recv", 7},
    {"Sent", 7},
    {"Online", 9},
    {"Busy", 4, CellAlign::right, "%"},
    {"Offl", 4, CellAlign::right, "%"},
    {"", 6, CellAlign::left},
};

constexpr const char kNoLog[] = "no log";

// The texts of a row's cells.
struct RowCells {
  // Nothing clears the cells beforehand, so the constructor must fill each column: fitRow()
  // measures them with strlen(). snprintf() cuts a longer text to 63 characters and a NUL.
  char text[kDailyColumns][64];

  explicit RowCells(const DailyRow& row) {
    std::snprintf(text[kDateColumn], sizeof text[kDateColumn], "%s", row.dateText);
    setNumber(kOutgoingCallsColumn, row.outgoingCalls);
    setNumber(kIncomingSessionsColumn, row.incomingSessions);
    setNumber(kOutgoingSessionsColumn, row.outgoingSessions);
    std::snprintf(text[kReceivedColumn], sizeof text[kReceivedColumn], "%s",
                  formatByteCount(row.bytesReceived, 0));
    std::snprintf(text[kSentColumn], sizeof text[kSentColumn], "%s",
                  formatByteCount(row.bytesSent, 1));
    // The hours are not carried into days, so they can pass 24, above all in the total: 93784
    // seconds give 26:03:04.
    const std::int64_t online = row.onlineSeconds;
    std::snprintf(text[kOnlineColumn], sizeof text[kOnlineColumn],
                  "%.2" PRId64 ":%02" PRId64 ":%02" PRId64, online / 3600, online % 3600 / 60,
                  online % 60);
    setNumber(kBusyColumn, row.busyShare);
    setNumber(kOfflineColumn, row.offlineShare);
    std::snprintf(text[kNoLogColumn], sizeof text[kNoLogColumn], "%s", row.noLog ? kNoLog : "");
  }

  void setNumber(std::size_t column, std::int64_t value) {
    std::snprintf(text[column], sizeof text[column], "%" PRId64, value);
  }
};

void fitRow(TextTable& table, const DailyRow& row) {
  const RowCells cells(row);
  for (std::size_t column = 0; column < kDailyColumns; ++column) {
    table.fit(column, std::strlen(cells.text[column]));
  }
}

// Every column as wide as the figures of the days and of the total need.
TextTable summaryLayout(const DailySummary& summary) {
  TextTable table(kColumns);
  for (const DailyRow& row : summary.days) fitRow(table, row);
  // The total can need more room than any single day: 60 and 50 calls make 110, a digit more.
  fitRow(table, summary.total);
  return table;
}

void printRow(ReportOutput& out, const TextTable& table, const DailyRow& row) {
  const RowCells cells(row);
  table.printRowStart(out);
  for (std::size_t column = 0; column < kDailyColumns; ++column) {
    table.printCell(out, column, cells.text[column]);
  }
  writeNewline(out);
}

}  // namespace

void printDailySummary(ReportOutput& out, const DailySummary& summary, const char* periodText) {
  const TextTable table = summaryLayout(summary);
  out.print("Daily summary for %s\n", periodText);
  table.printTop(out);
  table.printHeadings(out);
  table.printHeadingRule(out);
  for (const DailyRow& row : summary.days) printRow(out, table, row);
  table.printSeparator(out);
  printRow(out, table, summary.total);
  table.printBottom(out);
  writeNewline(out);
}

}  // namespace quillmet
