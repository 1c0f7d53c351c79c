#include <array>
#include <cstdint>

#include "report/reports.h"

namespace quillmet {

namespace {

constexpr int kBarCells = 48;
constexpr std::int32_t kBarCellMinutes = 30;
constexpr std::int32_t kHalfBarCellMinutes = 15;

// The bar's categories from the left, offline last.
constexpr std::array<char, 5> kBarBytes = {'\xDB', '\xB2', '\xB0', ':', '\xFA'};
constexpr std::size_t kOfflineIndex = 4;

// One cell of the day bar. An activity takes the cell when it, with what the
// activities before it carry over, completes half a cell, or when nothing is
// left after it; its surplus or shortfall goes on to the next activity.
// Offline takes its cells from offline alone.
char barCell(std::array<std::int32_t, 5>& left) {
  std::int32_t after = 0;
  for (std::int32_t minutes : left) after += minutes;
  if (after <= 0) return ' ';
  std::size_t first = 0;
  while (first < kOfflineIndex && left[first] <= 0) ++first;
  std::int32_t carried = 0;
  for (std::size_t i = 0; i < first; ++i) {
    carried += left[i];
    after -= left[i];
  }
  for (std::size_t i = first; i < kOfflineIndex; ++i) {
    carried += left[i];
    after -= left[i];
    if (carried >= kHalfBarCellMinutes || after <= 0) {
      for (std::size_t j = 0; j < i; ++j) left[j] = 0;
      left[i] = carried - kBarCellMinutes;
      return kBarBytes[i];
    }
  }
  left[kOfflineIndex] -= kBarCellMinutes;
  return kBarBytes[kOfflineIndex];
}

void printBar(ReportOutput& out, const WorkloadTotals& totals) {
  std::array<std::int32_t, 5> left = {totals.outgoingCall, totals.outgoingSession,
                                      totals.incomingSession, totals.spawn,
                                      totals.offline};
  char cells[kBarCells];
  for (char& cell : cells) cell = barCell(left);
  out.print("    \xB3");
  out.write(std::string_view(cells, kBarCells));
  out.print("\xB3 Station work-load\n");
}

void printHeading(ReportOutput& out, const char* startDateText) {
  out.print(
      "    \xDA"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xBF %s\n",
      startDateText);
}

void printColumnHeads(ReportOutput& out) {
  out.print(
      "    \xC3"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xB4 Overall day statistics\n");
  out.print("    \xB3                     \xB3 Total  \xB3 %%(Work \xB3  %%(24  \xB3\n");
  out.print("    \xB3                     \xB3 (hour) \xB3  time) \xB3  hour) \xB3\n");
}

void printSeparator(ReportOutput& out) {
  out.print(
      "    \xC3"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xB4\n");
}

void printBottom(ReportOutput& out) {
  out.print(
      "    \xC0"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xD9\n\n");
}

// The printed figures of one row.
struct RowFigures {
  long hours;
  long minutes;
  long workShare;
  long dayShare;
};

RowFigures rowFigures(const WorkloadRow& row) {
  return RowFigures{static_cast<long>(row.minutes / 60), static_cast<long>(row.minutes % 60),
                    static_cast<long>(row.workShare), static_cast<long>(row.dayShare)};
}

void printRows(ReportOutput& out, const WorkloadTable& table) {
  const RowFigures a[4] = {rowFigures(table.outgoingCall), rowFigures(table.outgoingSession),
                           rowFigures(table.incomingSession), rowFigures(table.spawn)};
  const RowFigures offline = rowFigures(table.offline);
  const RowFigures busy = rowFigures(table.busy);
  const RowFigures free = rowFigures(table.free);
  out.print("    \xB3Outgoing call     \xDB\xDB \xB3 %2ldh %02ld'\xB3  %3ld%%  \xB3  %3ld%%  \xB3\n",
            a[0].hours, a[0].minutes, a[0].workShare, a[0].dayShare);
  out.print("    \xB3Outgoing session  \xB2\xB2 \xB3 %2ldh %02ld'\xB3  %3ld%%  \xB3  %3ld%%  \xB3\n",
            a[1].hours, a[1].minutes, a[1].workShare, a[1].dayShare);
  out.print("    \xB3Incoming session  \xB0\xB0 \xB3 %2ldh %02ld'\xB3  %3ld%%  \xB3  %3ld%%  \xB3\n",
            a[2].hours, a[2].minutes, a[2].workShare, a[2].dayShare);
  out.print("    \xB3Spawn             :: \xB3 %2ldh %02ld'\xB3  %3ld%%  \xB3  %3ld%%  \xB3\n",
            a[3].hours, a[3].minutes, a[3].workShare, a[3].dayShare);
  out.print("    \xB3Offline           \xFA\xFA \xB3 %2ldh %02ld'\xB3   \xC4\xC4   \xB3  %3ld%%  \xB3\n",
            offline.hours, offline.minutes, offline.dayShare);
  printSeparator(out);
  out.print("    \xB3" "Busy                 \xB3 %2ldh %02ld'\xB3  %3ld%%  \xB3  %3ld%%  \xB3\n",
            busy.hours, busy.minutes, busy.workShare, busy.dayShare);
  out.print("    \xB3" "Free                 \xB3 %2ldh %02ld'\xB3  %3ld%%  \xB3  %3ld%%  \xB3\n",
            free.hours, free.minutes, free.workShare, free.dayShare);
}

}  // namespace

void printWorkloadTable(ReportOutput& out, const WorkloadTotals& totals,
                        const char* startDateText) {
  printHeading(out, startDateText);
  printBar(out, totals);
  printColumnHeads(out);
  printSeparator(out);
  printRows(out, computeWorkloadTable(totals));
  printBottom(out);
}

}  // namespace quillmet
