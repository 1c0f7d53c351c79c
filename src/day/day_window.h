// The analysed day: the stretch of time whose log lines are reported.
#ifndef QUILLMET_DAY_DAY_WINDOW_H_
#define QUILLMET_DAY_DAY_WINDOW_H_

#include <cstdint>
#include <ctime>

namespace quillmet {

// Room for a date text such as "15 Mar 2000" and its terminator.
inline constexpr int kDateTextSize = 12;

// A named day runs from the local midnight that begins it to the one that
// begins the next day: 23 or 25 hours on a day when daylight saving time
// begins or ends. The last 24 hours run from a clock hour of the day before
// to the start of the same clock hour today.
struct DayWindow {
  std::int64_t endTime = 0;    // a local midnight, or the start of a local hour
  std::int64_t startTime = 0;  // the local midnight before, or the same clock hour a day before
  int startHour = 0;           // local hour of startTime; 0 for a named day
  char startDateText[kDateTextSize] = {};
  char endDateText[kDateTextSize] = {};
  bool explicitDate = false;   // the command line named the day
  // The clock hour that came twice in the window, when daylight saving
  // time ended in it; -1 otherwise.
  int repeatedHour = -1;
};

// True for a day argument that names yesterday: "/y" or "/Y", and whatever
// follows.
bool namesYesterday(const char* dayArgument);

// The years whose days the date texts and the documents' ISO 8601 times
// hold: four digits, and no year 0.
inline constexpr int kFirstNamedYear = 1;
inline constexpr int kLastNamedYear = 9999;

// The end of the window named by the day argument (nullptr when there is
// none), as calendar time, with local time following TZ: for a date, the
// local midnight after it; for "/y", today's local midnight; without a day,
// now. Returns false when the argument is neither "/y..." nor a date: three
// numbers separated by points (dd.mm.yy, fields out of range carried over
// as the calendar does) or a valid date yyyy-mm-dd; and for a date whose
// window, or that of the first of `days` days ending with it, would begin
// before the year kFirstNamedYear or end after kLastNamedYear.
bool windowEndFromArgument(const char* dayArgument, std::time_t now,
                           std::int64_t& windowEnd, bool& explicitDate, int days = 1);

// The window that ends at windowEnd: with explicitDate the local calendar
// day that ends at the local midnight of windowEnd's day; without it the
// 24 clock hours that end at the start of windowEnd's local hour.
DayWindow computeDayWindow(std::int64_t windowEnd, bool explicitDate);

// The calendar time of a clock time of the window's lines (hour 0..23,
// offset minutes * 60 + seconds): on the window's first date from its start
// hour on, on the next date before it.
std::int64_t timeInWindow(const DayWindow& window, int hour, std::int32_t offset);

// "5 Mar 2000": the local date of a calendar time, day without leading 0.
void formatDateText(std::int64_t time, char (&text)[kDateTextSize]);

}  // namespace quillmet

#endif  // QUILLMET_DAY_DAY_WINDOW_H_
