#include "day/day_window.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/civil_date.h"
#include "platform/platform.h"

namespace quillmet {

namespace {

constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Where a local time came twice (daylight saving time ended just after
// it), the earlier of the two, so that a window starting there holds all
// of its hour.
std::int64_t firstComing(std::int64_t time) {
  const std::tm at = localTimeOf(time);
  const std::tm hourBefore = localTimeOf(time - 3600);
  const bool cameBefore = hourBefore.tm_hour == at.tm_hour && hourBefore.tm_min == at.tm_min &&
                          hourBefore.tm_mday == at.tm_mday;
  return cameBefore ? time - 3600 : time;
}

// Local midnight of the given broken-down day, with the conversion left to
// decide on daylight saving time and to normalise fields out of range. Never
// a fixed count of seconds from another midnight: a day of a change of
// daylight saving time has 23 or 25 hours.
std::int64_t localMidnight(std::tm day) {
  day.tm_hour = 0;
  day.tm_min = 0;
  day.tm_sec = 0;
  day.tm_isdst = -1;
  return firstComing(calendarTimeOf(day));
}

// The local midnight that begins the day after the given one.
std::int64_t nextLocalMidnight(std::tm day) {
  day.tm_mday += 1;
  return localMidnight(day);
}

// The start of the local clock hour that holds the time: its local time
// with minutes and seconds set to 0. The state of daylight saving time is
// kept, so that in an hour that comes twice it is the start of the same
// coming; in a zone half an hour off a whole hour of universal time it is
// still a whole local hour.
std::int64_t startOfLocalHour(std::int64_t time) {
  std::tm local = localTimeOf(time);
  local.tm_min = 0;
  local.tm_sec = 0;
  return calendarTimeOf(local);
}

// The last 24 hours are 24 clock hours, from the clock hour of the end on
// the day before: the hour table and the graph count clock hours, so each
// of their 24 columns is one hour of the window, and the window opens at
// the first line of that clock hour in the day before's section. Across a
// change of daylight saving time that is 23 or 25 hours of real time, as a
// named day then is. Where the clock skipped that hour the day before, the
// conversion gives where the clock went on.
std::int64_t sameHourDayBefore(std::int64_t end) {
  std::tm local = localTimeOf(end);
  local.tm_mday -= 1;
  local.tm_isdst = -1;
  return firstComing(calendarTimeOf(local));
}

// The clock hour that the window holds twice, or -1.
int repeatedClockHour(std::int64_t startTime, std::int64_t endTime) {
  bool seen[24] = {};
  for (std::int64_t time = startTime; time < endTime; time += 3600) {
    const int hour = localTimeOf(time).tm_hour;
    if (hour < 0 || hour > 23) continue;
    if (seen[hour]) return hour;
    seen[hour] = true;
  }
  return -1;
}

// Two-digit years from 51 are of the 1900s, the others of the 2000s;
// larger numbers are full years.
int yearsSince1900(int year) {
  if (year > 99) return year - 1900;
  if (year > 50) return year;
  return year + 100;
}

struct TypedDate {
  int day = 0;
  int month = 0;  // 1..12, or out of range for dd.mm.yy
  int year = 0;   // the full year
};

// yyyy-mm-dd, with four digits for the year and one or two for the month
// and the day; only a date of the calendar.
bool readIsoDate(const char* text, TypedDate& date) {
  const auto digits = [&text](int least, int most, int& value) {
    int count = 0;
    value = 0;
    while (count < most && *text >= '0' && *text <= '9') {
      value = value * 10 + (*text++ - '0');
      ++count;
    }
    return count >= least;
  };
  if (!digits(4, 4, date.year) || *text++ != '-' || !digits(1, 2, date.month) ||
      *text++ != '-' || !digits(1, 2, date.day) || *text != '\0') {
    return false;
  }
  if (date.month < 1 || date.month > 12 || date.day < 1) return false;
  constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leapYear = date.year % 4 == 0 && (date.year % 100 != 0 || date.year % 400 == 0);
  const int lastDay = date.month == 2 && !leapYear ? 28 : kMonthDays[date.month - 1];
  return date.day <= lastDay;
}

// A date as a person types it: dd.mm.yy as the mailer's users always have,
// with the numbers as sscanf reads them and not checked, or yyyy-mm-dd.
bool readTypedDate(const char* text, TypedDate& date) {
  int year = 0;
  if (std::sscanf(text, "%d.%d.%d", &date.day, &date.month, &year) == 3) {
    date.year = yearsSince1900(year) + 1900;
    return true;
  }
  return readIsoDate(text, date);
}

// The date as days from 1 Jan 1970, its fields carried over as the
// calendar does, counted apart from the C library so that no date is too
// far for it.
std::int64_t dayNumberOf(const TypedDate& date) {
  const std::int64_t months = std::int64_t{date.year} * 12 + (date.month - 1);
  const std::int64_t year = months >= 0 ? months / 12 : (months - 11) / 12;
  return daysFromCivil(year, months - year * 12 + 1, 1) + date.day - 1;
}

// The first of `days` days that end with the date begins in the first
// named year, and the day after the date, where its window ends, in the
// last at the latest.
bool withinNamedYears(const TypedDate& date, int days) {
  const std::int64_t day = dayNumberOf(date);
  return day - (days - 1) >= daysFromCivil(kFirstNamedYear, 1, 1) &&
         day + 1 <= daysFromCivil(kLastNamedYear, 12, 31);
}

}  // namespace

bool namesYesterday(const char* dayArgument) {
  return dayArgument[0] == '/' && (dayArgument[1] == 'y' || dayArgument[1] == 'Y');
}

bool windowEndFromArgument(const char* dayArgument, std::time_t now,
                           std::int64_t& windowEnd, bool& explicitDate, int days) {
  if (dayArgument == nullptr) {
    windowEnd = static_cast<std::int64_t>(now);
    explicitDate = false;
    return true;
  }
  explicitDate = true;
  if (namesYesterday(dayArgument)) {
    windowEnd = localMidnight(localTimeOf(static_cast<std::int64_t>(now)));
    return true;
  }
  TypedDate typed;
  if (!readTypedDate(dayArgument, typed) || !withinNamedYears(typed, days)) return false;
  std::tm date{};
  date.tm_mday = typed.day;
  date.tm_mon = typed.month - 1;
  date.tm_year = typed.year - 1900;
  windowEnd = nextLocalMidnight(date);
  return true;
}

void formatDateText(std::int64_t time, char (&text)[kDateTextSize]) {
  const std::tm date = localTimeOf(time);
  const char* month = date.tm_mon >= 0 && date.tm_mon < 12 ? kMonthNames[date.tm_mon] : "???";
  char full[48];
  std::snprintf(full, sizeof full, "%d %s %d", date.tm_mday, month, date.tm_year + 1900);
  std::snprintf(text, sizeof text, "%.11s", full);
}

std::int64_t timeInWindow(const DayWindow& window, int hour, std::int32_t offset) {
  // In a window of 24 hours the clock is not changed: its local times run
  // on with the seconds from its start, and need no conversion, which the
  // C library takes in turn when the days of a period are scanned side by
  // side. A time past the window's end may lie beyond a change.
  constexpr std::int64_t kDaySeconds = 24 * 3600;
  if (window.endTime - window.startTime == kDaySeconds && hour >= 0 && hour < 24 && offset >= 0) {
    const int hours = hour >= window.startHour ? hour - window.startHour
                                               : hour + 24 - window.startHour;
    const std::int64_t time = window.startTime + std::int64_t{hours} * 3600 + offset;
    if (time < window.endTime) return time;
  }
  std::tm local = localTimeOf(window.startTime);
  if (hour < window.startHour) local.tm_mday += 1;
  local.tm_hour = hour;
  local.tm_min = static_cast<int>(offset / 60);
  local.tm_sec = static_cast<int>(offset % 60);
  local.tm_isdst = -1;
  return calendarTimeOf(local);
}

DayWindow computeDayWindow(std::int64_t windowEnd, bool explicitDate) {
  DayWindow window;
  if (explicitDate) {
    window.endTime = localMidnight(localTimeOf(windowEnd));
    std::tm day = localTimeOf(window.endTime);
    day.tm_mday -= 1;
    window.startTime = localMidnight(day);
    window.startHour = 0;  // the day's columns begin at midnight
  } else {
    window.endTime = startOfLocalHour(windowEnd);
    window.startTime = sameHourDayBefore(window.endTime);
    window.startHour = localTimeOf(window.startTime).tm_hour;
  }
  formatDateText(window.endTime, window.endDateText);
  formatDateText(window.startTime, window.startDateText);
  window.explicitDate = explicitDate;
  window.repeatedHour = repeatedClockHour(window.startTime, window.endTime);
  return window;
}

}  // namespace quillmet
