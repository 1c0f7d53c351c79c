/*
 * Checks the hour graph and the minute totals worked out from a table of 24 hour slots. A test
 * fills slots, prints the graph into a captured report and compares whole lines or one hour's
 * column, which graphColumn turns into 13 letters from top to bottom. Other tests call
 * computeWorkloadTotals, normalisedSlots, normaliseSlot and freeSeconds directly. One rule runs
 * through the expected figures: counters are first brought into the range of an hour, and offline
 * time gets what the activities leave.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/reports.h"
#include "support/captured_report.h"

namespace quillmet {
namespace {

using testing::CapturedReport;
using testing::splitLines;

// One letter per cell kind, so a column reads as a short string from the
// top row down.
char cellLetter(const std::string& cell) {
  if (cell == "  ") return ' ';
  if (cell == "\xFA\xFA") return '.';
  if (cell == "::") return ':';
  if (cell == "\xB0\xB0") return 'i';
  if (cell == "\xB2\xB2") return 'o';
  if (cell == "\xDB\xDB") return '#';
  // An unknown cell becomes a letter that stands in no expected column, so the comparison fails
  // and shows where.
  return '?';
}

std::string graphColumn(const std::string& graph, int hour) {
  const std::vector<std::string> lines = splitLines(graph);
  std::string column;
  for (int row = 1; row <= 13; ++row) {
    column += cellLetter(lines.at(row).substr(5 + 2 * hour, 2));
  }
  return column;
}

struct CellCase {
  const char* name;
  HourSlot slot;
  const char* column;  // rows 12 down to 0
};

// HourSlot fields: outgoingCall, outgoingSession, incomingSession, spawn, offline.
const CellCase kCellCases[] = {
    {"nothing", {0, 0, 0, 0, 0}, "             "},
    {"whole hour offline", {0, 0, 0, 0, 3600}, "............."},
    {"whole hour calling", {3600, 0, 0, 0, 0}, "#############"},
    {"half call half offline", {1800, 0, 0, 0, 1800}, ".......######"},
    {"call under a little offline", {1000, 0, 0, 0, 200}, "        .####"},
    {"short call under long offline", {10, 0, 0, 0, 3590}, "............."},
    {"every category", {600, 600, 600, 600, 1200}, "....:::iiiooo"},
    {"less than a cell of spawn", {0, 0, 0, 100, 0}, "            :"},
    {"exactly one cell", {0, 0, 276, 0, 0}, "            i"},
    {"exactly two cells", {552, 0, 0, 0, 0}, "           ##"},
    {"offline cut to the room left", {3000, 0, 0, 0, 3600}, "..###########"},
    {"negative call", {-500, 0, 0, 0, 3600}, "............."},
    {"spawn above an hour", {0, 0, 0, 5000, 100}, ":::::::::::::"},
    {"incoming takes the top cell", {0, 2000, 300, 0, 0}, "    ioooooooo"},
};

TEST(WorkloadGraph, CellRuleDrawsEachColumn) {
  // With 13 rows to the hour a cell stands for 3600 / 13 = 276 seconds. A rest still takes a cell:
  // 100 seconds of spawn show one, and 1000 calling with 200 offline, 1200 / 276 = 4.3, show five.
  // The column ends at 13 cells, so 10 seconds of calling under 3590 offline stay unseen. Counters
  // are limited first: 3000 calling leaves 600 of the 3600 offline, drawn as two cells over
  // eleven.
  for (const CellCase& testCase : kCellCases) {
    SCOPED_TRACE(testCase.name);
    HourTable hours;
    hours.slots[5] = testCase.slot;
    CapturedReport report;
    printWorkloadGraph(report.out, hours, "1 Jan 2001", 0);
    const std::string graph = report.text();
    EXPECT_EQ(graphColumn(graph, 5), testCase.column);
    // The neighbouring hours hold nothing, so a mark there would mean that the column was drawn
    // out of its place.
    EXPECT_EQ(graphColumn(graph, 4), "             ");
    EXPECT_EQ(graphColumn(graph, 6), "             ");
  }
}

TEST(WorkloadGraph, PrintsLabelsSideTextsAxisAndHours) {
  HourTable hours;
  hours.slots[0].offline = 3600;
  hours.slots[2] = HourSlot{1800, 0, 0, 0, 1800};
  hours.slots[23] = HourSlot{600, 600, 600, 600, 1200};
  CapturedReport report(true);
  // The start hour 7 shows in the side text alone; the columns and the axis still begin with slot
  // 0.
  printWorkloadGraph(report.out, hours, "14 Mar 2000", 7);
  EXPECT_EQ(report.text(),
            "Busy\n"
            "100%│··  ··                                        ··  14 Mar 2000 statistics\n"
            "    │··  ··                                        ··  (24 hours from 7:00)\n"
            "    │··  ··                                        ··  Station work-load\n"
            "    │··  ··                                        ··  Hour histogram\n"
            "    │··  ··                                        ::\n"
            "    │··  ··                                        ::  Legend:\n"
            "50% │··  ··                                        ::  ───────\n"
            "    │··  ██                                        ░░  ██ - Outgoing call\n"
            "    │··  ██                                        ░░  ▓▓ - Outgoing session\n"
            "    │··  ██                                        ░░  ░░ - Incoming session\n"
            "    │··  ██                                        ▓▓  :: - Spawn\n"
            "    │··  ██                                        ▓▓  ·· - Offline\n"
            "0%  │··  ██                                        ▓▓\n"
            "    └────────────────────────────────────────────────\n"
            "     0   2   4   6   8   10  12  14  16  18  20  22  Hour\n"
            "\n");
}

// A period's title names its first and last day on lines of their own,
// so that no line of the graph passes 79 columns; a period of one day is
// titled as that day's graph is.
TEST(WorkloadGraph, APeriodsTitleNamesItsDaysOnLinesOfTheirOwn) {
  const struct {
    int days;
    const char* first;
    const char* last;
    int startHour;
    std::vector<std::string> title;  // the side texts of rows 12 down to 7
  } cases[] = {
      {30, "1 Nov 2026", "30 Nov 2026", 0,
       {"  1 Nov 2026 -", "  30 Nov 2026 statistics", "  (30 days from 0:00)",
        "  Station work-load", "  Hour histogram", "  Legend:"}},
      {366, "30 Dec 2026", "30 Dec 2027", 23,
       {"  30 Dec 2026 -", "  30 Dec 2027 statistics", "  (366 days from 23:00)",
        "  Station work-load", "  Hour histogram", "  Legend:"}},
      {1, "14 Mar 2000", "14 Mar 2000", 7,
       {"  14 Mar 2000 statistics", "  (24 hours from 7:00)", "  Station work-load",
        "  Hour histogram", "", "  Legend:"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.days);
    HourColumns columns{};
    // Makes the hour offline on each day of the period. For 366 days this is 1317600 seconds, far
    // more than a 16-bit counter could hold.
    for (HourColumn& column : columns) column.offline = 3600 * testCase.days;
    CapturedReport report;
    printWorkloadGraph(report.out, columns, testCase.days, testCase.first, testCase.last,
                       testCase.startHour);
    const std::vector<std::string> lines = splitLines(report.text());
    ASSERT_EQ(lines.size(), 17u);
    std::vector<std::string> title;
    // Byte 53 is the first after 5 of label and frame and 48 of columns. substr throws when a line
    // is shorter than that, so even a row without side text must keep its blanks.
    for (std::size_t row = 1; row <= 6; ++row) title.push_back(lines[row].substr(53));
    EXPECT_EQ(title, testCase.title);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(lines[7].substr(53), "  \xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  }
}

TEST(WorkloadGraph, EmptyDayKeepsTheBlanksOfItsRows) {
  HourTable hours;
  CapturedReport report;
  printWorkloadGraph(report.out, hours, "2 Feb 2002", 0);
  const WorkloadTotals totals = computeWorkloadTotals(hours);
  const std::vector<std::string> lines = splitLines(report.text());
  // The 17 lines are the heading, 13 rows, the axis, the hour labels and the blank line that ends
  // the graph.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[2], "    \xB3" + std::string(48, ' ') + "  (24 hours from 0:00)");
  EXPECT_EQ(lines[5], "    \xB3" + std::string(48, ' '));  // row 8: no side text
  EXPECT_EQ(lines[13], "0%  \xB3" + std::string(48, ' '));
  EXPECT_EQ(lines[16], "");
  EXPECT_EQ(totals.outgoingCall + totals.outgoingSession + totals.incomingSession +
                totals.spawn + totals.offline,
            0);
}

TEST(WorkloadGraph, WholeDayOfflineFillsEveryColumn) {
  HourTable hours;
  hours.markAllOffline();
  CapturedReport report;
  printWorkloadGraph(report.out, hours, "2 Feb 2002", 0);
  const WorkloadTotals totals = computeWorkloadTotals(hours);
  const std::string graph = report.text();
  for (int hour = 0; hour < 24; ++hour) EXPECT_EQ(graphColumn(graph, hour), ".............");
  // 24 hours of 3600 seconds are 86400 seconds, or 1440 minutes.
  EXPECT_EQ(totals.offline, 1440);
  EXPECT_EQ(totals.outgoingCall, 0);
}

struct RoundingCase {
  std::int32_t seconds;
  std::int32_t minutes;
};

// Spreads a day's seconds of one counter over hours of its own, at most a
// full hour each.
void fillSeconds(HourTable& hours, HourCounter counter, int firstHour, std::int32_t seconds) {
  for (int hour = firstHour; seconds > 0; ++hour) {
    // The limit of one hour also keeps the part within 16 bits: 7111 seconds become 3600 and 3511.
    const std::int32_t part = seconds > 3600 ? 3600 : seconds;
    hours.slots[static_cast<std::size_t>(hour)].*counter = static_cast<std::int16_t>(part);
    seconds -= part;
  }
}

TEST(WorkloadGraph, DayTotalsRoundToWholeMinutes) {
  // An exact half minute is rounded down and one second more goes up: 7110 is 118 minutes and 30
  // seconds and gives 118, while 7111 gives 119.
  const RoundingCase cases[] = {{7110, 118}, {7111, 119}, {30, 0}, {31, 1},
                                {90, 1},     {91, 2},     {59, 1}, {0, 0}};
  for (const RoundingCase& testCase : cases) {
    SCOPED_TRACE(testCase.seconds);
    HourTable hours;
    fillSeconds(hours, &HourSlot::outgoingCall, 0, testCase.seconds);
    // The counters start three hours apart and the longest time fills two hours, so no counter
    // shares an hour with another and offline is not cut.
    fillSeconds(hours, &HourSlot::outgoingSession, 3, testCase.seconds);
    fillSeconds(hours, &HourSlot::incomingSession, 6, testCase.seconds);
    fillSeconds(hours, &HourSlot::spawn, 9, testCase.seconds);
    fillSeconds(hours, &HourSlot::offline, 12, testCase.seconds);
    const WorkloadTotals totals = computeWorkloadTotals(hours);
    EXPECT_EQ(totals.outgoingCall, testCase.minutes);
    EXPECT_EQ(totals.outgoingSession, testCase.minutes);
    EXPECT_EQ(totals.incomingSession, testCase.minutes);
    EXPECT_EQ(totals.spawn, testCase.minutes);
    EXPECT_EQ(totals.offline, testCase.minutes);
  }
}

TEST(WorkloadGraph, TotalsCountNormalisedSeconds) {
  HourTable hours;
  hours.slots[1] = HourSlot{3000, 0, 0, 0, 3600};   // offline cut to 600
  hours.slots[2] = HourSlot{-900, 0, 0, 7200, 0};   // call 0, spawn 3600
  hours.slots[3] = HourSlot{0, 0, 0, 0, -300};      // offline 0
  const WorkloadTotals totals = computeWorkloadTotals(hours);
  // Hour 1 gives 3000 / 60 = 50 and the negative call of hour 2 adds nothing; a plain sum of 2100
  // seconds would give 35.
  EXPECT_EQ(totals.outgoingCall, 50);
  EXPECT_EQ(totals.spawn, 60);
  EXPECT_EQ(totals.offline, 10);
}

bool sameSlots(const HourSlots& a, const HourSlots& b) {
  for (std::size_t hour = 0; hour < a.size(); ++hour) {
    const HourSlot& x = a[hour];
    const HourSlot& y = b[hour];
    if (x.outgoingCall != y.outgoingCall || x.outgoingSession != y.outgoingSession ||
        x.incomingSession != y.incomingSession || x.spawn != y.spawn || x.offline != y.offline) {
      return false;
    }
  }
  return true;
}

// Drawing takes seconds out of the slots, and the counters may lie out of
// range: neither the graph nor the totals may change the table they read.
TEST(WorkloadGraph, LeavesTheHourTableAsItWas) {
  HourTable hours;
  hours.slots[4] = HourSlot{-20, 4000, 0, 0, 100};
  hours.slots[9] = HourSlot{0, 0, 0, 0, 5000};
  hours.slots[23] = HourSlot{600, 600, 600, 600, 1200};
  const HourTable before = hours;

  CapturedReport first;
  printWorkloadGraph(first.out, hours, "1 Jan 2001", 0);
  EXPECT_TRUE(sameSlots(hours.slots, before.slots));
  const WorkloadTotals totals = computeWorkloadTotals(hours);
  EXPECT_TRUE(sameSlots(hours.slots, before.slots));
  // Hour 4 gives 3600 seconds of outgoing session, with no room left for offline, and hour 23 adds
  // 600: 4200 / 60 = 70. Offline is 3600 from hour 9 and 1200 from hour 23, together 80 minutes.
  EXPECT_EQ(totals.outgoingSession, 70);
  EXPECT_EQ(totals.offline, 80);

  CapturedReport second;
  printWorkloadGraph(second.out, hours, "1 Jan 2001", 0);
  // A second drawing would differ if the first had left its seconds taken out of the table.
  EXPECT_EQ(second.text(), first.text());
  EXPECT_EQ(graphColumn(second.text(), 23), "....:::iiiooo");
}

struct FreeCase {
  const char* name;
  HourSlot slot;
  std::int32_t free;
};

TEST(WorkloadGraph, FreeSecondsAreWhatTheNormalisedHourLeaves) {
  // Free time is 3600 less the limited counters: 600 + 300 + 100 leaves 2600, and a call of -20
  // counts as 0, so 3500 remain. Overlapping activities of 6000 seconds give 0 and not a negative
  // figure.
  const FreeCase cases[] = {
      {"nothing", {0, 0, 0, 0, 0}, 3600},
      {"some of each", {600, 0, 300, 0, 100}, 2600},
      {"offline above the hour", {0, 0, 0, 0, 5000}, 0},
      {"negative call", {-20, 0, 0, 0, 100}, 3500},
      {"overlapping activities", {3000, 3000, 0, 0, 500}, 0},
  };
  for (const FreeCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    HourTable hours;
    hours.slots[7] = testCase.slot;
    const HourSlots slots = normalisedSlots(hours);
    EXPECT_EQ(freeSeconds(slots[7]), testCase.free);
    EXPECT_EQ(freeSeconds(slots[6]), 3600);
  }
}

struct NormaliseCase {
  const char* name;
  HourSlot before;
  HourSlot after;
};

TEST(WorkloadGraph, NormaliseSlotBringsCountersIntoTheHour) {
  // Each activity is limited to 0 to 3600 by itself, and several may still exceed the hour
  // together; offline alone gives way. With 1000 + 1000 taken, 3000 offline becomes 1600, and with
  // 3000 + 3000 nothing is left for it.
  const NormaliseCase cases[] = {
      {"in range", {100, 200, 300, 400, 500}, {100, 200, 300, 400, 500}},
      {"activities capped", {4000, 3601, 3600, 9000, 0}, {3600, 3600, 3600, 3600, 0}},
      {"negatives raised", {-1, -3600, -32768, -5, -7}, {0, 0, 0, 0, 0}},
      {"offline cut to the room", {1000, 1000, 0, 0, 3000}, {1000, 1000, 0, 0, 1600}},
      {"overlap leaves no room", {3000, 3000, 0, 0, 500}, {3000, 3000, 0, 0, 0}},
      {"offline alone capped", {0, 0, 0, 0, 20000}, {0, 0, 0, 0, 3600}},
      {"negative activity leaves room", {-1000, 0, 0, 0, 3600}, {0, 0, 0, 0, 3600}},
  };
  for (const NormaliseCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    HourSlot slot = testCase.before;
    // Changes the slot in place, which is why it gets a copy of the constant case.
    normaliseSlot(slot);
    EXPECT_EQ(slot.outgoingCall, testCase.after.outgoingCall);
    EXPECT_EQ(slot.outgoingSession, testCase.after.outgoingSession);
    EXPECT_EQ(slot.incomingSession, testCase.after.incomingSession);
    EXPECT_EQ(slot.spawn, testCase.after.spawn);
    EXPECT_EQ(slot.offline, testCase.after.offline);
  }
}

}  // namespace
}  // namespace quillmet
