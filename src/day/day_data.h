// One day's data as a run of that day alone leaves it: what the reports
// read of the day, and what a store of days keeps and gives back.
#ifndef QUILLMET_DAY_DAY_DATA_H_
#define QUILLMET_DAY_DAY_DATA_H_

#include <cstdint>
#include <string>
#include <vector>

#include "day/day_window.h"
#include "day/hour_table.h"
#include "day/link_records.h"
#include "day/period.h"
#include "day/traffic_records.h"

namespace quillmet {

// A session-end message of the language file the day was read with: the
// link records count sessions by the index of their message in this list.
struct SessionEndMessage {
  std::uint16_t messageId = 0;
  std::string wording;  // the template as the language file words it

  friend bool operator==(const SessionEndMessage&, const SessionEndMessage&) = default;
};

struct DayData {
  DayWindow window;
  bool found = false;    // a line of the day opened its window
  bool partial = false;  // the log ended before the window did (today, or a log cut short)
  HourTable hours;
  DayActivity activity;
  TrafficRecordList traffic;
  LinkRecordList links;
  // The language file's session-end messages, in its order.
  std::vector<SessionEndMessage> sessionEnds;
};

}  // namespace quillmet

#endif  // QUILLMET_DAY_DAY_DATA_H_
