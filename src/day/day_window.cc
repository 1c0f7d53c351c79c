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

}  // namespace

bool namesYesterday(const char* dayArgument) {
  return dayArgument[0] == '/' && (dayArgument[1] == 'y' || dayArgument[1] == 'Y');
}

bool windowEndFromArgument(const char* dayArgument, std::time_t now,
                           std::int64_t& windowEnd, bool& explicitDate) {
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
  if (!readTypedDate(dayArgument, typed)) return false;
  std::tm date{};
  date.tm_mday = typed.day;
  date.tm_mon = typed.month - 1;
  date.tm_year = typed.year - 1900;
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
