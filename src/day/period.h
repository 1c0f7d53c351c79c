// A period of days, as --days asks for: the days it covers and what the
// scan found of each. Each day holds what a run of that day alone finds;
// the period's traffic and link records are the sums of its days'.
#ifndef QUILLMET_DAY_PERIOD_H_
#define QUILLMET_DAY_PERIOD_H_

#include <cstdint>
#include <vector>

#include "day/day_window.h"
#include "day/hour_table.h"
#include "day/link_records.h"
#include "day/traffic_records.h"

namespace quillmet {

inline constexpr int kMostPeriodDays = 366;

// What a day's lines tell besides its hour table and the traffic records:
// the figures of its row of the daily summary.
struct DayActivity {
  std::int32_t outgoingCalls = 0;     // call lines dispatched as calls
  std::int32_t incomingSessions = 0;  // sessions that reached their end line
  std::int32_t outgoingSessions = 0;
  // Of the day's traffic lines, as its traffic table sums them.
  std::int64_t bytesReceived = 0;
  std::int64_t bytesSent = 0;
  std::int32_t onlineSeconds = 0;
};

// One day of a period, with the hour table, traffic records, link records
// and daily row that a run of that day alone finds.
struct PeriodDay {
  DayWindow window;   // as a run for that day alone computes it
  bool found = false;  // a line of the day opened its window
  HourTable hours;
  TrafficRecordList traffic;  // in order of first appearance
  LinkRecordList links;       // when the run keeps them
  DayActivity activity;
};

// Room for "15 Dec 2026 - 21 Dec 2026" and its terminator.
inline constexpr int kPeriodTextSize = 2 * kDateTextSize + 3;

struct Period {
  std::vector<PeriodDay> days;  // the oldest first
  // The first day's date and the last day's, as the reports' titles name
  // the period.
  char title[kPeriodTextSize] = {};
};

// The period of dayCount days (1..kMostPeriodDays) whose last day is the
// given window. With a date, each day is the calendar day of a run with
// that day's date; without, each day is the window of a run without a day
// that ends where the next begins: the same clock hours a day earlier.
// Throws std::bad_alloc.
Period makePeriod(const DayWindow& lastDay, int dayCount);

// The period's traffic records and link records (where links is not
// null) as the sums of its days' records, in day order, added to what the
// lists hold. False when a record cannot be stored. Throws std::bad_alloc.
bool sumPeriodDays(const Period& period, TrafficRecordList& traffic, LinkRecordList* links);
// One day's part of those sums: its records added to the lists. The days
// added one after the other in day order give the sums.
bool addPeriodDay(const PeriodDay& day, TrafficRecordList& traffic, LinkRecordList* links);

}  // namespace quillmet

#endif  // QUILLMET_DAY_PERIOD_H_
