// The analysed day: the stretch of time whose log lines are reported.
#ifndef QUILLMET_DAY_DAY_WINDOW_H_
#define QUILLMET_DAY_DAY_WINDOW_H_

#include <cstdint>
#include <ctime>

namespace quillmet {

// Room for a date text such as "15 Mar 2000" and its terminator.
inline constexpr int kDateTextSize = 12;

struct DayWindow {
  std::int64_t endTime = 0;    // a whole multiple of 3600
  std::int64_t startTime = 0;  // endTime - 86400
  int startHour = 0;           // local hour of startTime
  char startDateText[kDateTextSize] = {};
  char endDateText[kDateTextSize] = {};
  bool explicitDate = false;   // the command line named the day
};

// True for a day argument that names yesterday: "/y" or "/Y", and whatever
// follows.
bool namesYesterday(const char* dayArgument);

// The end of the window named by the day argument (nullptr when there is
// none), as calendar time, with local time following TZ. Returns false when
// the argument is neither "/y..." nor a date: three numbers separated by
// points (dd.mm.yy, fields out of range carried over as the calendar does)
// or a valid date yyyy-mm-dd.
bool windowEndFromArgument(const char* dayArgument, std::time_t now,
                           std::int64_t& windowEnd, bool& explicitDate);

// The window of the 24 hours before windowEnd rounded down to the hour.
DayWindow computeDayWindow(std::int64_t windowEnd, bool explicitDate);

// "5 Mar 2000": the local date of a calendar time, day without leading 0.
void formatDateText(std::int64_t time, char (&text)[kDateTextSize]);

}  // namespace quillmet

#endif  // QUILLMET_DAY_DAY_WINDOW_H_
