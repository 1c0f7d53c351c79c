// The figures the reports show, computed from the day's stores without
// changing them: the hour table brought into range, the day's time totals
// and their shares, and the mailers of the remote systems. The text reports
// and the other output formats all draw from these.
#ifndef QUILLMET_REPORT_DAY_FIGURES_H_
#define QUILLMET_REPORT_DAY_FIGURES_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include <vector>

#include "day/hour_table.h"
#include "day/mailer_strings.h"
#include "day/period.h"
#include "day/traffic_records.h"

namespace quillmet {

using HourSlots = std::array<HourSlot, 24>;

// Brings one slot into range: each activity 0..3600, offline no more than
// the activities leave of the hour.
void normaliseSlot(HourSlot& slot);

// The slots of the hour table, each brought into range.
HourSlots normalisedSlots(const HourTable& hours);

// The seconds of a normalised slot's hour that neither an activity nor
// offline time took; 0 when the activities overlap to more than the hour.
std::int32_t freeSeconds(const HourSlot& normalised);

// The day's time per category, in whole minutes.
struct WorkloadTotals {
  std::int32_t outgoingCall = 0;
  std::int32_t outgoingSession = 0;
  std::int32_t incomingSession = 0;
  std::int32_t spawn = 0;
  std::int32_t offline = 0;
};

// The sums of the normalised slots, each rounded to whole minutes.
WorkloadTotals computeWorkloadTotals(const HourTable& hours);

// The seconds of one clock hour: of one day's normalised slot, or summed
// over the days of a period, each day's slot brought into range before it
// is added.
struct HourColumn {
  std::int32_t outgoingCall = 0;
  std::int32_t outgoingSession = 0;
  std::int32_t incomingSession = 0;
  std::int32_t spawn = 0;
  std::int32_t offline = 0;
};
using HourColumns = std::array<HourColumn, 24>;

HourColumns dayColumns(const HourTable& hours);
HourColumns periodColumns(const Period& period);

// A column of `days` days brought into range: each activity within the
// days' hours, offline no more than the activities leave of them.
void normaliseColumn(HourColumn& column, int days);
// The seconds of a column of `days` days that neither an activity nor
// offline time took.
std::int32_t freeSeconds(const HourColumn& normalised, int days);

// The columns' sums, each rounded to whole minutes.
WorkloadTotals computeWorkloadTotals(const HourColumns& columns, int days);

// One row of the work-load table: its minutes and its shares in per cent
// of the work time (the day less the offline time) and of the 24 hours.
struct WorkloadRow {
  std::int32_t minutes = 0;
  std::int32_t workShare = 0;
  std::int32_t dayShare = 0;
};

// The rows of the work-load table. Offline time has no share of the work
// time (0). Busy is the activities and offline time together; free is what
// the day leaves, which overlapping activities can make negative.
struct WorkloadTable {
  WorkloadRow outgoingCall;
  WorkloadRow outgoingSession;
  WorkloadRow incomingSession;
  WorkloadRow spawn;
  WorkloadRow offline;
  WorkloadRow busy;
  WorkloadRow free;
};

WorkloadTable computeWorkloadTable(const WorkloadTotals& totals);
// The table of `days` days: the last shares are of all their hours, and
// the shares of the work time need ten minutes of it.
WorkloadTable computeWorkloadTable(const WorkloadTotals& totals, int days);

// One row of the daily summary, or its total row.
struct DailyRow {
  const char* dateText = "";
  // Where the day's window begins, a time on the row's date; 0 for the
  // total row.
  std::int64_t startTime = 0;
  bool noLog = false;  // the log holds no line of the day
  std::int64_t outgoingCalls = 0;
  std::int64_t incomingSessions = 0;
  std::int64_t outgoingSessions = 0;
  std::int64_t bytesReceived = 0;
  std::int64_t bytesSent = 0;
  std::int64_t onlineSeconds = 0;
  // The busy and offline rows' shares of all the hours in the work-load
  // table of the day, or of the period.
  std::int32_t busyShare = 0;
  std::int32_t offlineShare = 0;
};

struct DailySummary {
  std::vector<DailyRow> days;  // the oldest first
  DailyRow total;
};

// The daily summary of the period. Throws std::bad_alloc.
DailySummary computeDailySummary(const Period& period);

// How many of the day's remote systems last used a mailer of one name.
struct MailerCount {
  char name[kMailerStringSize] = {};
  std::int32_t addresses = 0;
};

// One entry per mailer name, the most used first, equal counts by name in
// byte order.
struct MailerUsage {
  std::array<MailerCount, TrafficRecordList::kMaxRecords> entries;
  // A period's of more addresses than a day holds.
  std::vector<MailerCount> manyEntries;
  std::size_t count = 0;

  const MailerCount* begin() const {
    return manyEntries.empty() ? entries.data() : manyEntries.data();
  }
  const MailerCount* end() const { return begin() + count; }
};

// The figures of the traffic table's total line: the sums of the records'
// columns, the highest speed, the rate over all transfer time and the
// traffic-weighted efficiency. Every output format reads these.
struct TrafficTotals {
  std::int32_t addresses = 0;
  std::int64_t bytesReceived = 0;
  std::int64_t bytesSent = 0;
  std::int32_t onlineSeconds = 0;
  std::int32_t transferSeconds = 0;
  std::int32_t sessions = 0;
  std::int32_t highestSpeed = 0;
  std::int16_t efficiency = 0;

  std::int64_t bytes() const;
  // The rate over all transfer time, not the mean of the rows' rates.
  std::int64_t cps() const;
};

TrafficTotals computeTrafficTotals(const TrafficRecordList& records);

// The mailer usage of the records, which stay as they are. For a day's
// records it needs no memory of its own: a day's list holds no more than
// kMaxRecords records. A period's of more throws std::bad_alloc when there
// is no memory.
MailerUsage computeMailerUsage(const TrafficRecordList& records);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_DAY_FIGURES_H_
