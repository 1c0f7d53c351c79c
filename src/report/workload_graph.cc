#include <cstdint>

#include "report/reports.h"

namespace quillmet {

namespace {

constexpr int kHourSeconds = 3600;
constexpr int kTopRow = 12;
// One cell of a column stands for 276 seconds; a category needs half of
// that to take a cell of its own.
constexpr int kCellSeconds = 276;
constexpr int kHalfCellSeconds = 138;

constexpr const char* kEmptyCell = "  ";
constexpr const char* kOutgoingCallCell = "\xDB\xDB";

// The categories stacked above the outgoing call, from the top of a column
// down.
struct GraphLayer {
  HourCounter counter;
  const char* cell;
};
constexpr GraphLayer kLayersFromTop[] = {
    {&HourSlot::offline, "\xFA\xFA"},
    {&HourSlot::spawn, "::"},
    {&HourSlot::incomingSession, "\xB0\xB0"},
    {&HourSlot::outgoingSession, "\xB2\xB2"},
};

std::int16_t clampToHour(std::int16_t seconds) {
  if (seconds > kHourSeconds) return kHourSeconds;
  if (seconds < 0) return 0;
  return seconds;
}

int slotSum(const HourSlot& slot) {
  return slot.outgoingCall + slot.outgoingSession + slot.incomingSession +
         slot.spawn + slot.offline;
}

// The cell of one column in the row above `threshold` seconds. A layer
// takes the cell when it and the layers above it fill half a cell, or when
// nothing is left below it; it then loses a whole cell's seconds, and the
// next row's normalisation takes back any overdraw.
const char* drawCell(HourSlot& slot, int threshold) {
  int below = slotSum(slot);
  if (below <= threshold) return kEmptyCell;
  int fromTop = 0;
  for (const GraphLayer& layer : kLayersFromTop) {
    const int seconds = slot.*layer.counter;
    fromTop += seconds;
    below -= seconds;
    if (fromTop > 0 && (fromTop >= kHalfCellSeconds || below == 0)) {
      slot.*layer.counter = static_cast<std::int16_t>(seconds - kCellSeconds);
      return layer.cell;
    }
  }
  return kOutgoingCallCell;
}

void addSlotSeconds(WorkloadTotals& seconds, const HourSlot& slot) {
  seconds.outgoingCall += slot.outgoingCall;
  seconds.outgoingSession += slot.outgoingSession;
  seconds.incomingSession += slot.incomingSession;
  seconds.spawn += slot.spawn;
  seconds.offline += slot.offline;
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
                   int startHour) {
  switch (row) {
    case 12: out.print("  %s statistics", startDateText); break;
    case 11: out.print("  (24 hours from %d:00)", startHour); break;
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

WorkloadTotals printWorkloadGraph(ReportOutput& out, HourTable& hours,
                                  const char* startDateText, int startHour,
                                  bool showGraph) {
  WorkloadTotals seconds;
  if (showGraph) out.print("Busy\n");
  for (int row = kTopRow; row >= 0; --row) {
    if (showGraph) printRowLabel(out, row);
    for (HourSlot& slot : hours.slots) {
      // Again at every row: it also undoes what the row above overdrew.
      normaliseSlot(slot);
      if (row == kTopRow) addSlotSeconds(seconds, slot);
      if (showGraph) out.write(drawCell(slot, kCellSeconds * row));
    }
    if (showGraph) {
      printSideText(out, row, startDateText, startHour);
      writeNewline(out);
    }
  }
  if (showGraph) printAxis(out);
  return toMinutes(seconds);
}

}  // namespace quillmet
