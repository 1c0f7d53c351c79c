#include <cstdint>

#include "report/reports.h"

namespace quillmet {

namespace {

constexpr std::int32_t kHourSeconds = 3600;
constexpr int kTopRow = 12;
// One cell of a column stands for 276 seconds; a category needs half of
// that to take a cell of its own.
constexpr std::int32_t kCellSeconds = 276;
constexpr std::int32_t kHalfCellSeconds = 138;

constexpr const char* kEmptyCell = "  ";
constexpr const char* kOutgoingCallCell = "\xDB\xDB";

// The categories stacked above the outgoing call, from the top of a column
// down.
struct GraphLayer {
  std::int32_t GraphColumn::*counter;
  const char* cell;
};
constexpr GraphLayer kLayersFromTop[] = {
    {&GraphColumn::offline, "\xFA\xFA"},
    {&GraphColumn::spawn, "::"},
    {&GraphColumn::incomingSession, "\xB0\xB0"},
    {&GraphColumn::outgoingSession, "\xB2\xB2"},
};

std::int32_t clampTo(std::int32_t seconds, std::int32_t most) {
  if (seconds > most) return most;
  if (seconds < 0) return 0;
  return seconds;
}

std::int16_t clampToHour(std::int16_t seconds) {
  return static_cast<std::int16_t>(clampTo(seconds, kHourSeconds));
}

// Each activity within the column's hours, offline no more than the
// activities leave of them.
void normaliseColumn(GraphColumn& column, std::int32_t hourSeconds) {
  column.outgoingCall = clampTo(column.outgoingCall, hourSeconds);
  column.outgoingSession = clampTo(column.outgoingSession, hourSeconds);
  column.incomingSession = clampTo(column.incomingSession, hourSeconds);
  column.spawn = clampTo(column.spawn, hourSeconds);
  const std::int32_t room = hourSeconds - column.spawn - column.outgoingCall -
                            column.outgoingSession - column.incomingSession;
  if (column.offline > room) column.offline = room;
  column.offline = clampTo(column.offline, hourSeconds);
}

std::int32_t columnSum(const GraphColumn& column) {
  return column.outgoingCall + column.outgoingSession + column.incomingSession + column.spawn +
         column.offline;
}

// The cell of one column in the row above `threshold` seconds. A layer
// takes the cell when it and the layers above it fill half a cell, or when
// nothing is left below it; it then loses a whole cell's seconds, and the
// next row's normalisation takes back any overdraw. A cell of a period's
// column stands for a cell of each of its days.
const char* drawCell(GraphColumn& column, std::int32_t threshold, std::int32_t days) {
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

void addColumnSeconds(WorkloadTotals& seconds, const GraphColumn& column) {
  seconds.outgoingCall += column.outgoingCall;
  seconds.outgoingSession += column.outgoingSession;
  seconds.incomingSession += column.incomingSession;
  seconds.spawn += column.spawn;
  seconds.offline += column.offline;
}

// Whole minutes; half a minute exactly still rounds down.
std::int32_t roundToMinutes(std::int32_t seconds) {
  return seconds / 60 + (seconds % 60 > 30 ? 1 : 0);
}

WorkloadTotals toMinutes(const WorkloadTotals& seconds) {
  return WorkloadTotals{roundToMinutes(seconds.outgoingCall),
                        roundToMinutes(seconds.outgoingSession),
                        roundToMinutes(seconds.incomingSession),
                        roundToMinutes(seconds.spawn),
                        roundToMinutes(seconds.offline)};
}

void printRowLabel(ReportOutput& out, int row) {
  switch (row) {
    case 12: out.print("100%%\xB3"); break;
    case 6: out.print("50%% \xB3"); break;
    case 0: out.print("0%%  \xB3"); break;
    default: out.print("    \xB3"); break;
  }
}

void printSideText(ReportOutput& out, int row, const char* startDateText,
                   int startHour, int days) {
  switch (row) {
    case 12: out.print("  %s statistics", startDateText); break;
    case 11:
      if (days == 1) {
        out.print("  (24 hours from %d:00)", startHour);
      } else {
        out.print("  (%d days from %d:00)", days, startHour);
      }
      break;
    case 10: out.print("  Station work-load"); break;
    case 9: out.print("  Hour histogram"); break;
    case 7: out.print("  Legend:"); break;
    case 6: out.print("  \xC4\xC4\xC4\xC4\xC4\xC4\xC4"); break;
    case 5: out.print("  \xDB\xDB - Outgoing call"); break;
    case 4: out.print("  \xB2\xB2 - Outgoing session"); break;
    case 3: out.print("  \xB0\xB0 - Incoming session"); break;
    case 2: out.print("  :: - Spawn"); break;
    case 1: out.print("  \xFA\xFA - Offline"); break;
    default: break;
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

void normaliseSlot(HourSlot& slot) {
  slot.outgoingCall = clampToHour(slot.outgoingCall);
  slot.outgoingSession = clampToHour(slot.outgoingSession);
  slot.incomingSession = clampToHour(slot.incomingSession);
  slot.spawn = clampToHour(slot.spawn);
  const int room = kHourSeconds - slot.spawn - slot.outgoingCall -
                   slot.outgoingSession - slot.incomingSession;
  if (slot.offline > room) slot.offline = static_cast<std::int16_t>(room);
  slot.offline = clampToHour(slot.offline);
}

GraphColumns dayColumns(const HourTable& hours) {
  GraphColumns columns{};
  for (std::size_t hour = 0; hour < columns.size(); ++hour) {
    HourSlot slot = hours.slots[hour];
    normaliseSlot(slot);
    columns[hour] = GraphColumn{slot.outgoingCall, slot.outgoingSession, slot.incomingSession,
                                slot.spawn, slot.offline};
  }
  return columns;
}

GraphColumns periodColumns(const Period& period) {
  GraphColumns sums{};
  for (const PeriodDay& day : period.days) {
    const GraphColumns columns = dayColumns(day.hours);
    for (std::size_t hour = 0; hour < sums.size(); ++hour) {
      GraphColumn& sum = sums[hour];
      sum.outgoingCall += columns[hour].outgoingCall;
      sum.outgoingSession += columns[hour].outgoingSession;
      sum.incomingSession += columns[hour].incomingSession;
      sum.spawn += columns[hour].spawn;
      sum.offline += columns[hour].offline;
    }
  }
  return sums;
}

WorkloadTotals sumColumns(GraphColumns columns, int days) {
  WorkloadTotals seconds;
  for (GraphColumn& column : columns) {
    normaliseColumn(column, kHourSeconds * days);
    addColumnSeconds(seconds, column);
  }
  return toMinutes(seconds);
}

WorkloadTotals printWorkloadGraph(ReportOutput& out, GraphColumns columns, int days,
                                  const char* startDateText, int startHour, bool showGraph) {
  const std::int32_t hourSeconds = kHourSeconds * days;
  WorkloadTotals seconds;
  if (showGraph) out.print("Busy\n");
  for (int row = kTopRow; row >= 0; --row) {
    if (showGraph) printRowLabel(out, row);
    for (GraphColumn& column : columns) {
      // Again at every row: it also undoes what the row above overdrew.
      normaliseColumn(column, hourSeconds);
      if (row == kTopRow) addColumnSeconds(seconds, column);
      if (showGraph) out.write(drawCell(column, kCellSeconds * days * row, days));
    }
    if (showGraph) {
      printSideText(out, row, startDateText, startHour, days);
      writeNewline(out);
    }
  }
  if (showGraph) printAxis(out);
  return toMinutes(seconds);
}

WorkloadTotals printWorkloadGraph(ReportOutput& out, HourTable& hours,
                                  const char* startDateText, int startHour,
                                  bool showGraph) {
  // The day's table is left in range, as the reports after it may read it.
  for (HourSlot& slot : hours.slots) normaliseSlot(slot);
  return printWorkloadGraph(out, dayColumns(hours), 1, startDateText, startHour, showGraph);
}

}  // namespace quillmet
