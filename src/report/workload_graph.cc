#include <cstdint>

#include "report/reports.h"

namespace quillmet {

namespace {

constexpr int kTopRow = 12;
// One cell of a column stands for 276 seconds; a category needs half of
// that to take a cell of its own. A cell of a period's column stands for a
// cell of each of its days.
constexpr std::int32_t kCellSeconds = 276;
constexpr std::int32_t kHalfCellSeconds = 138;

constexpr const char* kEmptyCell = "  ";
constexpr const char* kOutgoingCallCell = "\xDB\xDB";

// The categories stacked above the outgoing call, from the top of a column
// down.
struct GraphLayer {
  std::int32_t HourColumn::*counter;
  const char* cell;
};
constexpr GraphLayer kLayersFromTop[] = {
    {&HourColumn::offline, "\xFA\xFA"},
    {&HourColumn::spawn, "::"},
    {&HourColumn::incomingSession, "\xB0\xB0"},
    {&HourColumn::outgoingSession, "\xB2\xB2"},
};

std::int32_t columnSum(const HourColumn& column) {
  return column.outgoingCall + column.outgoingSession + column.incomingSession + column.spawn +
         column.offline;
}

// The cell of one column of `days` days in the row above `threshold`
// seconds. A layer takes the cell when it and the layers above it fill half
// a cell, or when nothing is left below it; it then loses a whole cell's
// seconds, and the next row's normalisation takes back any overdraw.
const char* drawCell(HourColumn& column, std::int32_t threshold, int days) {
  std::int32_t below = columnSum(column);
  if (below <= threshold) return kEmptyCell;
  std::int32_t fromTop = 0;
  for (const GraphLayer& layer : kLayersFromTop) {
    const std::int32_t seconds = column.*layer.counter;
    fromTop += seconds;
    below -= seconds;
    if (fromTop > 0 && (fromTop >= kHalfCellSeconds * days || below == 0)) {
      column.*layer.counter = seconds - kCellSeconds * days;
      return layer.cell;
    }
  }
  return kOutgoingCallCell;
}

void printRowLabel(ReportOutput& out, int row) {
  switch (row) {
    case 12: out.print("100%%\xB3"); break;
    case 6: out.print("50%% \xB3"); break;
    case 0: out.print("0%%  \xB3"); break;
    default: out.print("    \xB3"); break;
  }
}

// What the rows' side texts name: the day, or the first and the last day
// of a period.
struct GraphTitle {
  const char* firstDateText;
  const char* lastDateText;
  int days;
  int startHour;
};

// The title takes the top five rows. A period's two dates take a line each,
// so that its lines stay within 79 columns; the rest of the title moves
// down into the row that a day leaves empty.
void printTitleLine(ReportOutput& out, int line, const GraphTitle& title) {
  const bool period = title.days > 1;
  if (period && line == 0) {
    out.print("  %s -", title.firstDateText);
    return;
  }
  switch (period ? line - 1 : line) {
    case 0: out.print("  %s statistics", period ? title.lastDateText : title.firstDateText); break;
    case 1:
      if (period) {
        out.print("  (%d days from %d:00)", title.days, title.startHour);
      } else {
        out.print("  (24 hours from %d:00)", title.startHour);
      }
      break;
    case 2: out.print("  Station work-load"); break;
    case 3: out.print("  Hour histogram"); break;
    default: break;
  }
}

void printSideText(ReportOutput& out, int row, const GraphTitle& title) {
  switch (row) {
    case 7: out.print("  Legend:"); break;
    case 6: out.print("  \xC4\xC4\xC4\xC4\xC4\xC4\xC4"); break;
    case 5: out.print("  \xDB\xDB - Outgoing call"); break;
    case 4: out.print("  \xB2\xB2 - Outgoing session"); break;
    case 3: out.print("  \xB0\xB0 - Incoming session"); break;
    case 2: out.print("  :: - Spawn"); break;
    case 1: out.print("  \xFA\xFA - Offline"); break;
    case 0: break;
    default: printTitleLine(out, kTopRow - row, title); break;
  }
}

void printAxis(ReportOutput& out) {
  out.print(
      "    \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\n");
  out.print("     0   2   4   6   8   10  12  14  16  18  20  22  Hour\n\n");
}

}  // namespace

void printWorkloadGraph(ReportOutput& out, const HourColumns& columns, int days,
                        const char* firstDateText, const char* lastDateText, int startHour) {
  const GraphTitle title{firstDateText, lastDateText, days, startHour};
  // Drawing takes its cells' seconds out of the columns: it works on a copy.
  HourColumns drawn = columns;
  out.print("Busy\n");
  for (int row = kTopRow; row >= 0; --row) {
    printRowLabel(out, row);
    for (HourColumn& column : drawn) {
      // Again at every row: it undoes what the row above overdrew.
      normaliseColumn(column, days);
      out.write(drawCell(column, kCellSeconds * days * row, days));
    }
    printSideText(out, row, title);
    writeNewline(out);
  }
  printAxis(out);
}

void printWorkloadGraph(ReportOutput& out, const HourTable& hours, const char* startDateText,
                        int startHour) {
  printWorkloadGraph(out, dayColumns(hours), 1, startDateText, startDateText, startHour);
}

}  // namespace quillmet
