#include <cstdint>

#include "report/reports.h"

namespace quillmet {

namespace {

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

void printWorkloadGraph(ReportOutput& out, const HourTable& hours, const char* startDateText,
                        int startHour) {
  // Drawing takes its cells' seconds out of the slots: it works on a copy.
  HourSlots slots = normalisedSlots(hours);
  out.print("Busy\n");
  for (int row = kTopRow; row >= 0; --row) {
    printRowLabel(out, row);
    for (HourSlot& slot : slots) {
      // Again at every row: it undoes what the row above overdrew.
      normaliseSlot(slot);
      out.write(drawCell(slot, kCellSeconds * row));
    }
    printSideText(out, row, startDateText, startHour);
    writeNewline(out);
  }
  printAxis(out);
}

}  // namespace quillmet
