#include "day/day_window.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace quillmet {

namespace {

constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Local midnight of the given broken-down day, with the conversion left to
// decide on daylight saving time and to normalise fields out of range.
std::int64_t localMidnight(std::tm day) {
  day.tm_hour = 0;
  day.tm_min = 0;
  day.tm_sec = 0;
  day.tm_isdst = -1;
  return calendarTimeOf(day);
}

// Two-digit years from 51 are of the 1900s, the others of the 2000s;
// larger numbers are full years.
int yearsSince1900(int year) {
  if (year > 99) return year - 1900;
  if (year > 50) return year;
  return year + 100;
}

}  // namespace

bool windowEndFromArgument(const char* dayArgument, std::time_t now,
                           std::int64_t& windowEnd, bool& explicitDate) {
  if (dayArgument == nullptr) {
    windowEnd = static_cast<std::int64_t>(now);
    explicitDate = false;
    return true;
  }
  explicitDate = true;
  if (dayArgument[0] == '/' && dayArgument[1] == 'y') {
    windowEnd = localMidnight(localTimeOf(static_cast<std::int64_t>(now)));
    return true;
  }
  int day = 0;
  int month = 0;
  int year = 0;
  if (std::sscanf(dayArgument, "%d.%d.%d", &day, &month, &year) != 3) return false;
  std::tm date{};
  date.tm_mday = day;
  date.tm_mon = month - 1;
  date.tm_year = yearsSince1900(year);
  windowEnd = localMidnight(date) + 86400;
  return true;
}

void formatDateText(std::int64_t time, char (&text)[kDateTextSize]) {
  const std::tm date = localTimeOf(time);
  const char* month = date.tm_mon >= 0 && date.tm_mon < 12 ? kMonthNames[date.tm_mon] : "???";
  char full[48];
  std::snprintf(full, sizeof full, "%d %s %d", date.tm_mday, month, date.tm_year + 1900);
  std::snprintf(text, sizeof text, "%.11s", full);
}

DayWindow computeDayWindow(std::int64_t windowEnd, bool explicitDate) {
  DayWindow window;
  std::int64_t remainder = windowEnd % 3600;
  if (remainder < 0) remainder += 3600;  // toward the past before 1970 too
  window.endTime = windowEnd - remainder;
  window.startTime = window.endTime - 86400;
  window.startHour = localTimeOf(window.startTime).tm_hour;
  formatDateText(window.endTime, window.endDateText);
  formatDateText(window.startTime, window.startDateText);
  window.explicitDate = explicitDate;
  return window;
}

}  // namespace quillmet
