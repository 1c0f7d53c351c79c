// A small day of stores, built by hand, for the tests of the output formats:
// a window, the show options, an hour table and traffic records.
#ifndef QUILLMET_TESTS_SUPPORT_DAY_FIXTURE_H_
#define QUILLMET_TESTS_SUPPORT_DAY_FIXTURE_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "day/day_window.h"
#include "day/hour_table.h"
#include "day/show_options.h"
#include "day/traffic_records.h"
#include "report/day_report.h"

namespace quillmet::testing {

// Local time follows TZ; this sets it for the lifetime of the object.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    const char* old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    if (hadZone_) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~LocalZone() {
    if (hadZone_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

 private:
  std::string saved_;
  bool hadZone_ = false;
};

inline void setDateText(char (&field)[kDateTextSize], const char* text) {
  std::snprintf(field, sizeof field, "%s", text);
}

struct RecordFigures {
  FtnAddress address;
  std::int32_t bytesSent = 0;
  std::int32_t bytesReceived = 0;
  std::int16_t sessions = 1;
  std::int32_t maxSpeed = 33600;
  std::int16_t efficiency = 0;
  std::int32_t onlineSeconds = 0;
  std::int32_t transferSeconds = 0;
  std::string_view name;
  std::string_view version;
  std::string_view info;
};

inline TrafficRecord makeRecord(const RecordFigures& figures) {
  TrafficRecord record;
  record.address = figures.address;
  record.bytesSent = figures.bytesSent;
  record.bytesReceived = figures.bytesReceived;
  record.sessions = figures.sessions;
  record.maxSpeed = figures.maxSpeed;
  record.efficiency = figures.efficiency;
  record.onlineSeconds = figures.onlineSeconds;
  record.transferSeconds = figures.transferSeconds;
  setMailerString(record.mailer.name, figures.name);
  setMailerString(record.mailer.version, figures.version);
  setMailerString(record.mailer.info, figures.info);
  return record;
}

inline DayWindow fifthOfMarch2000() {
  DayWindow window;
  window.startTime = 952214400;
  window.endTime = 952300800;
  window.startHour = 0;
  setDateText(window.startDateText, "5 Mar 2000");
  setDateText(window.endDateText, "6 Mar 2000");
  window.explicitDate = true;
  return window;
}

// 5 Mar 2000 in universal time (TZ=UTC0): an hour of calls and offline
// time at 3:00, an incoming session at 20:00, two remote systems.
struct DayFixture {
  LocalZone zone{"UTC0"};
  DayWindow window = fifthOfMarch2000();
  ShowOptions options;
  HourTable hours;
  TrafficRecordList records;

  DayFixture() {
    hours.slots[3] = HourSlot{1800, 0, 0, 0, 1800};
    hours.slots[20].incomingSession = 1200;
    records.records.push_back(makeRecord({{2, 5020, 52, 0}, 382885, 100177, 2, 33600, 91, 402,
                                          380, "Argus", "3.210", "registered"}));
    records.records.push_back(makeRecord({{2, 5020, 1042, 7}, 0, 444433, 1, 28800, 80, 235, 225,
                                          "tmail", "2.1", "unregistered"}));
    records.totalBytes = 382885 + 100177 + 444433;
    records.averageEfficiency = 87;
  }

  DayReport report() const { return DayReport{window, options, hours, records, "3.4"}; }
};

}  // namespace quillmet::testing

#endif  // QUILLMET_TESTS_SUPPORT_DAY_FIXTURE_H_
