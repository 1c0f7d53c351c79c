/*
 * Checks how stretches of time are booked into a table of 24 hour slots whose 16-bit counters hold
 * seconds. A stretch goes to one counter, picked by a member pointer, either between two clock
 * times or up to the hour where a window ends, and an hour that holds too much is scaled back to
 * 3600 seconds. Each case starts from a fresh table, so no counts carry over. The spreading cases
 * compare all 24 slots, which also catches seconds booked to a wrong hour.
 */
#include "day/hour_table.h"

#include <gtest/gtest.h>

namespace quillmet {
namespace {

// The second field is the offset into the hour in seconds: at(10, 45, 30) gives {10, 2730}.
// Nothing limits it to 3599, so at(5, 99, 0) gives an offset of 5940.
ClockTime at(int hour, int minute, int second) { return {hour, minute * 60 + second}; }

TEST(HourTable, MarkAllOfflineSetsOnlyOffline) {
  HourTable table;
  // The old -40 must be overwritten; adding to it would give 3560. The 120 sits in another counter
  // and must survive.
  table.slots[3].spawn = 120;
  table.slots[5].offline = -40;
  table.markAllOffline();
  for (int hour = 0; hour < 24; ++hour) EXPECT_EQ(table.slots[hour].offline, 3600) << hour;
  EXPECT_EQ(table.slots[3].spawn, 120);
}

struct SpreadCase {
  const char* name;
  ClockTime start;
  ClockTime end;
  // Decides what happens when both times lie in one hour and the difference is negative: from
  // 10:45:30 back to 10:15:00, positiveOnly books nothing and asIs books -1830.
  SameHourRule rule;
  std::int16_t before;  // every slot's counter before the stretch
  // Values left out of an initializer are zero, so {} expects an empty table. That works only
  // where before is 0; otherwise all 24 must be written out.
  std::array<std::int16_t, 24> expected;
};

TEST(HourTable, SpreadOverHours) {
  // Over several hours, the first slot gains what is left of its hour, the last gains the end
  // offset, and those between become 3600. From 9:30 to 12:00 over counters of 100, hour 9 becomes
  // 100 + 1800 = 1900, hours 10 and 11 become 3600 and hour 12 gains 0. An end hour below the
  // start hour wraps through 23 to 0.
  const SpreadCase cases[] = {
      {"within one hour", at(10, 15, 0), at(10, 45, 30), SameHourRule::positiveOnly, 0,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1830}},
      {"clock went back, positive only", at(10, 45, 30), at(10, 15, 0), SameHourRule::positiveOnly, 0,
       {}},
      {"clock went back, as is", at(10, 45, 30), at(10, 15, 0), SameHourRule::asIs, 0,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1830}},
      {"zero as is", at(7, 0, 0), at(7, 0, 0), SameHourRule::asIs, 5,
       {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
      {"across midnight by seconds", at(23, 59, 50), at(0, 0, 10), SameHourRule::positiveOnly, 0,
       {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10}},
      {"hours between are set, not added", at(9, 30, 0), at(12, 0, 0), SameHourRule::asIs, 100,
       {100, 100, 100, 100, 100, 100, 100, 100, 100, 1900, 3600, 3600, 100, 100, 100, 100, 100, 100,
        100, 100, 100, 100, 100, 100}},
      {"across midnight by hours", at(22, 50, 0), at(1, 10, 0), SameHourRule::asIs, 0,
       {3600, 600, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 600, 3600}},
  };
  for (const SpreadCase& c : cases) {
    HourTable table;
    for (HourSlot& slot : table.slots) slot.spawn = c.before;
    table.spreadOverHours(&HourSlot::spawn, c.start, c.end, c.rule);
    for (int hour = 0; hour < 24; ++hour) {
      EXPECT_EQ(table.slots[hour].spawn, c.expected[hour]) << c.name << ", hour " << hour;
      // The check above would miss a spread that also wrote to a second counter; offline stands in
      // for the others here.
      EXPECT_EQ(table.slots[hour].offline, 0) << c.name << ": another counter changed";
    }
  }
}

// A stretch still open where the window ends runs forward to the window's
// end hour, the whole way round when it began in that hour.
TEST(HourTable, SpreadUpToTheWindowsEnd) {
  struct Case {
    const char* name;
    ClockTime start;
    // The stretch stops where this hour begins, so its slot gains nothing unless the stretch
    // started in it.
    int endHour;
    std::array<std::int16_t, 24> expected;
  };
  // A local std::array starts with indeterminate values, so fill has to come before the one
  // differing slot is set. From 0:20, hour 0 has 3600 - 1200 = 2400 seconds left.
  std::array<std::int16_t, 24> roundFrom0020;
  roundFrom0020.fill(3600);
  roundFrom0020[0] = 2400;
  std::array<std::int16_t, 24> roundFrom1430;
  roundFrom1430.fill(3600);
  roundFrom1430[14] = 1800;
  std::array<std::int16_t, 24> garbledOffset;
  garbledOffset.fill(3600);
  // 99 minutes are 5940 seconds, which would leave 3600 - 5940 = -2340 for the first hour; the
  // result is held at 0.
  garbledOffset[5] = 0;
  const Case cases[] = {
      {"from the end hour itself", at(0, 20, 0), 0, roundFrom0020},
      {"from the end hour without a date", at(14, 30, 0), 14, roundFrom1430},
      {"to midnight", at(22, 0, 0), 0,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3600, 3600}},
      {"across midnight to the start hour", at(23, 50, 0), 2, {3600, 3600, 0, 0, 0, 0, 0, 0, 0,
       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 600}},
      {"an offset past the hour adds nothing below zero", at(5, 99, 0), 5, garbledOffset},
  };
  for (const Case& c : cases) {
    HourTable table;
    // Equal hours mean a full round of the table here, whereas spreadOverHours takes them as a
    // stretch inside a single hour.
    table.spreadUpToHour(&HourSlot::offline, c.start, c.endHour);
    for (int hour = 0; hour < 24; ++hour) {
      EXPECT_EQ(table.slots[hour].offline, c.expected[hour]) << c.name << ", hour " << hour;
      EXPECT_EQ(table.slots[hour].spawn, 0) << c.name << ": another counter changed";
    }
  }
}

TEST(HourTable, CountersWrapAtSixteenBits) {
  HourTable table;
  table.slots[4].offline = 32000;
  table.spreadOverHours(&HourSlot::offline, at(4, 0, 0), at(4, 59, 59), SameHourRule::asIs);
  // The sum 35599 exceeds 32767 and wraps to -29937; it is not held at the maximum.
  EXPECT_EQ(table.slots[4].offline, static_cast<std::int16_t>(32000 + 3599));
}

// Garbled time fields give offsets far outside one hour; the sums still
// wrap at 16 bits, and the sign test sees the whole difference.
TEST(HourTable, OutOfRangeOffsetsWrapWithoutOverflow) {
  HourTable table;
  table.spreadOverHours(&HourSlot::spawn, {3, 2147483000}, {5, 2147483647}, SameHourRule::asIs);
  // 3600 - 2147483000 is congruent to 4248 modulo 65536, and the end offset 2147483647 is
  // congruent to -1.
  EXPECT_EQ(table.slots[3].spawn, 4248);
  EXPECT_EQ(table.slots[4].spawn, 3600);
  EXPECT_EQ(table.slots[5].spawn, -1);
  // The difference 65446 is positive, so positiveOnly lets it through, and only then does it wrap
  // to -90. A sign test on the wrapped value would leave 0.
  table.spreadOverHours(&HourSlot::outgoingCall, {7, 100}, {7, 65546}, SameHourRule::positiveOnly);
  EXPECT_EQ(table.slots[7].outgoingCall, -90);
}

// The hour that came twice: two comings' worth of activity is scaled down
// to one hour in proportion; an hour that holds no more is left alone, and
// so are offline time and the other hours.
TEST(HourTable, FitIntoOneHourScalesTwoComingsToOne) {
  struct Case {
    const char* name;
    HourSlot before;  // call, outgoing, incoming, spawn, offline
    HourSlot after;
  };
  // The sum leaves out offline and negative counters. In the last case 4000 + 800 = 4800, so 4000
  // * 3600 / 4800 = 3000 and 800 becomes 600, while -500 stays as it is. A sum of exactly 3600 is
  // not scaled.
  const Case cases[] = {
      {"two sessions of 50 minutes", {0, 3000, 3000, 0, 600}, {0, 1800, 1800, 0, 600}},
      {"one whole hour and a call", {600, 0, 6600, 0, 0}, {300, 0, 3300, 0, 0}},
      {"no more than an hour", {600, 1200, 1800, 0, 3600}, {600, 1200, 1800, 0, 3600}},
      {"negative counters count as nothing", {-500, 4000, 0, 800, 0}, {-500, 3000, 0, 600, 0}},
  };
  for (const Case& c : cases) {
    HourTable table;
    table.slots[2] = c.before;
    // The same values in the next hour reveal a call that scales more than the hour it was given.
    table.slots[3] = c.before;
    table.fitIntoOneHour(2);
    const HourSlot& slot = table.slots[2];
    EXPECT_EQ(slot.outgoingCall, c.after.outgoingCall) << c.name;
    EXPECT_EQ(slot.outgoingSession, c.after.outgoingSession) << c.name;
    EXPECT_EQ(slot.incomingSession, c.after.incomingSession) << c.name;
    EXPECT_EQ(slot.spawn, c.after.spawn) << c.name;
    EXPECT_EQ(slot.offline, c.after.offline) << c.name;
    EXPECT_EQ(table.slots[3].incomingSession, c.before.incomingSession) << c.name;
  }
}

}  // namespace
}  // namespace quillmet
