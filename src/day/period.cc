#include "day/period.h"

#include <algorithm>
#include <cstdio>

#include "platform/platform.h"

namespace quillmet {

namespace {

// The window of a run with the date that lies daysBack days before the
// named day, found by normalising the local date, as the calendar counts.
DayWindow dateWindowBefore(const DayWindow& lastDay, int daysBack) {
  std::tm date = localTimeOf(lastDay.startTime);
  date.tm_mday -= daysBack;
  // Noon is on the same date whatever daylight saving time does.
  date.tm_hour = 12;
  date.tm_min = 0;
  date.tm_sec = 0;
  date.tm_isdst = -1;
  const std::tm normalised = localTimeOf(calendarTimeOf(date));
  // In the ISO form: dd.mm.yy would read the years 0 to 99 as 1951 to 2050.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", normalised.tm_year + 1900,
                normalised.tm_mon + 1, normalised.tm_mday);
  std::int64_t windowEnd = 0;
  bool explicitDate = true;
  windowEndFromArgument(text, 0, windowEnd, explicitDate);
  return computeDayWindow(windowEnd, true);
}

}  // namespace

Period makePeriod(const DayWindow& lastDay, int dayCount) {
  Period period;
  dayCount = std::max(dayCount, 1);
  period.days.resize(static_cast<std::size_t>(dayCount));
  period.days[static_cast<std::size_t>(dayCount) - 1].window = lastDay;
  // Without a date each window is the one before the next: the same clock
  // hours a day earlier.
  for (int day = dayCount - 2; day >= 0; --day) {
    const DayWindow& next = period.days[static_cast<std::size_t>(day) + 1].window;
    period.days[static_cast<std::size_t>(day)].window =
        lastDay.explicitDate ? dateWindowBefore(lastDay, dayCount - 1 - day)
                             : computeDayWindow(next.startTime, false);
  }
  if (dayCount == 1) {
    std::snprintf(period.title, sizeof period.title, "%s", period.days[0].window.startDateText);
  } else {
    std::snprintf(period.title, sizeof period.title, "%s - %s",
                  period.days.front().window.startDateText,
                  period.days.back().window.startDateText);
  }
  return period;
}

bool addPeriodDay(const PeriodDay& day, TrafficRecordList& traffic, LinkRecordList* links) {
  if (!traffic.addList(day.traffic)) return false;
  return links == nullptr || links->addList(day.links);
}

bool sumPeriodDays(const Period& period, TrafficRecordList& traffic, LinkRecordList* links) {
  for (const PeriodDay& day : period.days) {
    if (!addPeriodDay(day, traffic, links)) return false;
  }
  return true;
}

}  // namespace quillmet
