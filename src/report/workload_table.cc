#include <array>
#include <cstdint>
#include <cstdio>

#include "report/reports.h"

namespace quillmet {

namespace {

constexpr std::int32_t kDayMinutes = 1440;

// The bar's categories from the left, offline last.
constexpr std::array<char, 5> kBarBytes = {'\xDB', '\xB2', '\xB0', ':', '\xFA'};
constexpr std::size_t kOfflineIndex = 4;

constexpr int kLabelWidth = 21;
constexpr int kShareWidth = 8;

// The table of one day, or of a period of days. A period's totals may pass
// 99 hours: its Total column has room for four digits of hours, and its bar
// two more cells, each of them the period's fiftieth.
struct TableLayout {
  int days;
  int hourDigits;
  int barCells;
  std::int32_t minutes() const { return kDayMinutes * days; }
  int totalWidth() const { return hourDigits + 6; }  // " %2ldh %02ld'"
};

TableLayout layoutFor(int days) {
  if (days == 1) return TableLayout{1, 2, 48};
  return TableLayout{days, 4, 50};
}

// One cell of the bar. An activity takes the cell when it, with what the
// activities before it carry over, completes half a cell, or when nothing is
// left after it; its surplus or shortfall goes on to the next activity.
// Offline takes its cells from offline alone. In seconds, so that a
// period's cells need not be whole minutes.
char barCell(std::array<std::int32_t, 5>& left, std::int32_t cellSeconds) {
  std::int32_t after = 0;
  for (std::int32_t seconds : left) after += seconds;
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
    if (carried >= cellSeconds / 2 || after <= 0) {
      for (std::size_t j = 0; j < i; ++j) left[j] = 0;
      left[i] = carried - cellSeconds;
      return kBarBytes[i];
    }
  }
  left[kOfflineIndex] -= cellSeconds;
  return kBarBytes[kOfflineIndex];
}

void printBar(ReportOutput& out, const WorkloadTotals& totals, const TableLayout& layout,
              const char* sideText) {
  std::array<std::int32_t, 5> left = {totals.outgoingCall * 60, totals.outgoingSession * 60,
                                      totals.incomingSession * 60, totals.spawn * 60,
                                      totals.offline * 60};
  const std::int32_t cellSeconds = layout.minutes() * 60 / layout.barCells;
  char cells[64];
  for (int cell = 0; cell < layout.barCells; ++cell) cells[cell] = barCell(left, cellSeconds);
  out.print("    \xB3");
  out.write(std::string_view(cells, static_cast<std::size_t>(layout.barCells)));
  out.print("\xB3 %s\n", sideText);
}

void printHorizontal(ReportOutput& out, int width) {
  for (int i = 0; i < width; ++i) out.write("\xC4");
}

// A rule across the table: its corners or joins, and the lines between.
void printRule(ReportOutput& out, const TableLayout& layout, const char* left,
               const char* join, const char* right) {
  out.print("    %s", left);
  printHorizontal(out, kLabelWidth);
  out.print("%s", join);
  printHorizontal(out, layout.totalWidth());
  out.print("%s", join);
  printHorizontal(out, kShareWidth);
  out.print("%s", join);
  printHorizontal(out, kShareWidth);
  out.print("%s", right);
}

void printHeading(ReportOutput& out, const char* startDateText, const TableLayout& layout) {
  out.print("    \xDA");
  printHorizontal(out, layout.barCells);
  out.print("\xBF %s\n", startDateText);
}

void printColumnHeads(ReportOutput& out, const TableLayout& layout) {
  printRule(out, layout, "\xC3", "\xC2", "\xB4");
  if (layout.days == 1) {
    out.print(" Overall day statistics\n");
    out.print("    \xB3                     \xB3 Total  \xB3 %%(Work \xB3  %%(24  \xB3\n");
    out.print("    \xB3                     \xB3 (hour) \xB3  time) \xB3  hour) \xB3\n");
    return;
  }
  // The last column's shares are of all the period's hours. The side
  // texts take a line each, so that no line is wider than the screen.
  out.print(" Station work-load\n");
  out.print("    \xB3                     \xB3 %-*s\xB3 %%(Work \xB3 %%(%-5d\xB3 Overall period\n",
            layout.totalWidth() - 1, "Total", layout.days * 24);
  out.print("    \xB3                     \xB3 %-*s\xB3  time) \xB3 hours) \xB3 statistics\n",
            layout.totalWidth() - 1, "(hour)");
}

void printSeparator(ReportOutput& out, const TableLayout& layout) {
  printRule(out, layout, "\xC3", "\xC5", "\xB4");
  out.print("\n");
}

void printBottom(ReportOutput& out, const TableLayout& layout) {
  printRule(out, layout, "\xC0", "\xC1", "\xD9");
  out.print("\n\n");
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

void printRows(ReportOutput& out, const WorkloadTable& table, const TableLayout& layout) {
  const int digits = layout.hourDigits;
  const RowFigures a[4] = {rowFigures(table.outgoingCall), rowFigures(table.outgoingSession),
                           rowFigures(table.incomingSession), rowFigures(table.spawn)};
  const RowFigures offline = rowFigures(table.offline);
  const RowFigures busy = rowFigures(table.busy);
  const RowFigures free = rowFigures(table.free);
  out.print("    \xB3Outgoing call     \xDB\xDB \xB3 %*ldh %02ld'\xB3  %3ld%%  \xB3  %3ld%%  \xB3\n",
            digits, a[0].hours, a[0].minutes, a[0].workShare, a[0].dayShare);
  out.print("    \xB3Outgoing session  \xB2\xB2 \xB3 %*ldh %02ld'\xB3  %3ld%%  \xB3  %3ld%%  \xB3\n",
            digits, a[1].hours, a[1].minutes, a[1].workShare, a[1].dayShare);
  out.print("    \xB3Incoming session  \xB0\xB0 \xB3 %*ldh %02ld'\xB3  %3ld%%  \xB3  %3ld%%  \xB3\n",
            digits, a[2].hours, a[2].minutes, a[2].workShare, a[2].dayShare);
  out.print("    \xB3Spawn             :: \xB3 %*ldh %02ld'\xB3  %3ld%%  \xB3  %3ld%%  \xB3\n",
            digits, a[3].hours, a[3].minutes, a[3].workShare, a[3].dayShare);
  out.print("    \xB3Offline           \xFA\xFA \xB3 %*ldh %02ld'\xB3   \xC4\xC4   \xB3  %3ld%%  \xB3\n",
            digits, offline.hours, offline.minutes, offline.dayShare);
  printSeparator(out, layout);
  out.print("    \xB3" "Busy                 \xB3 %*ldh %02ld'\xB3  %3ld%%  \xB3  %3ld%%  \xB3\n",
            digits, busy.hours, busy.minutes, busy.workShare, busy.dayShare);
  out.print("    \xB3" "Free                 \xB3 %*ldh %02ld'\xB3  %3ld%%  \xB3  %3ld%%  \xB3\n",
            digits, free.hours, free.minutes, free.workShare, free.dayShare);
}

}  // namespace

void printWorkloadTable(ReportOutput& out, const WorkloadTotals& totals,
                        const char* firstDateText, const char* lastDateText, int days) {
  const TableLayout layout = layoutFor(days);
  if (days == 1) {
    printHeading(out, firstDateText, layout);
    printBar(out, totals, layout, "Station work-load");
  } else {
    // The first and the last date on lines of their own, as the period's
    // graph names them.
    char firstText[kDateTextSize + 2];
    std::snprintf(firstText, sizeof firstText, "%s -", firstDateText);
    printHeading(out, firstText, layout);
    printBar(out, totals, layout, lastDateText);
  }
  printColumnHeads(out, layout);
  printSeparator(out, layout);
  printRows(out, computeWorkloadTable(totals, days), layout);
  printBottom(out, layout);
}

void printWorkloadTable(ReportOutput& out, const WorkloadTotals& totals,
                        const char* startDateText) {
  printWorkloadTable(out, totals, startDateText, startDateText, 1);
}

}  // namespace quillmet
