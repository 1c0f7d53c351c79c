// The figures the reports show, computed from the day's stores without
// changing them: the hour table brought into range, the day's time totals
// and their shares, and the mailers of the remote systems. The text reports
// and the other output formats all draw from these.
#ifndef QUILLMET_REPORT_DAY_FIGURES_H_
#define QUILLMET_REPORT_DAY_FIGURES_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "day/hour_table.h"
#include "day/mailer_strings.h"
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

// How many of the day's remote systems last used a mailer of one name.
struct MailerCount {
  char name[kMailerStringSize] = {};
  std::int16_t addresses = 0;
};

// One entry per mailer name, the most used first, equal counts by name in
// byte order.
struct MailerUsage {
  std::array<MailerCount, TrafficRecordList::kMaxRecords> entries;
  std::size_t count = 0;

  const MailerCount* begin() const { return entries.data(); }
  const MailerCount* end() const { return entries.data() + count; }
};

// The mailer usage of the records, which stay as they are. It needs no
// memory of its own: a list holds no more than kMaxRecords records, and
// records beyond that many are not counted.
MailerUsage computeMailerUsage(const TrafficRecordList& records);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_DAY_FIGURES_H_
