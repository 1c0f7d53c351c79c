// The days of a period: each the window a run of that day alone has, the
// days one after the other whatever daylight saving time does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "day/period.h"
#include "support/day_fixture.h"

namespace quillmet {
namespace {

using testing::LocalZone;

DayWindow windowOfArgument(const char* day, std::time_t now) {
  std::int64_t end = 0;
  bool explicitDate = false;
  EXPECT_TRUE(windowEndFromArgument(day, now, end, explicitDate)) << day;
  return computeDayWindow(end, explicitDate);
}

std::vector<std::string> startDates(const Period& period) {
  std::vector<std::string> dates;
  for (const PeriodDay& day : period.days) dates.emplace_back(day.window.startDateText);
  return dates;
}

void expectSameWindow(const DayWindow& a, const DayWindow& b, const std::string& what) {
  EXPECT_EQ(a.startTime, b.startTime) << what;
  EXPECT_EQ(a.endTime, b.endTime) << what;
  EXPECT_EQ(a.startHour, b.startHour) << what;
  EXPECT_EQ(std::string(a.startDateText), b.startDateText) << what;
  EXPECT_EQ(std::string(a.endDateText), b.endDateText) << what;
  EXPECT_EQ(a.explicitDate, b.explicitDate) << what;
}

// "25 Mar 2026" as a person types it: 25.3.2026.
std::string typedDate(const std::string& text) {
  static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const std::size_t blank = text.find(' ');
  const std::size_t month = kMonths.find(text.substr(blank + 1, 3)) / 3 + 1;
  return text.substr(0, blank) + "." + std::to_string(month) + "." + text.substr(blank + 5);
}

// With a date every day of the period is the day of a run with its date,
// across the changes of daylight saving time and the ends of months and
// years.
TEST(Period, EachDayOfADateIsTheDayOfItsOwnRun) {
  struct Case {
    const char* zone;
    const char* lastDay;
    int days;
    std::vector<std::string> dates;
  };
  const Case cases[] = {
      {"Europe/Berlin", "31.3.26", 7,
       {"25 Mar 2026", "26 Mar 2026", "27 Mar 2026", "28 Mar 2026", "29 Mar 2026",
        "30 Mar 2026", "31 Mar 2026"}},
      {"Europe/Berlin", "28.10.26", 5,
       {"24 Oct 2026", "25 Oct 2026", "26 Oct 2026", "27 Oct 2026", "28 Oct 2026"}},
      {"UTC0", "2.1.27", 4, {"30 Dec 2026", "31 Dec 2026", "1 Jan 2027", "2 Jan 2027"}},
      {"UTC0", "1.3.24", 2, {"29 Feb 2024", "1 Mar 2024"}},
  };
  for (const Case& c : cases) {
    const LocalZone zone(c.zone);
    const Period period = makePeriod(windowOfArgument(c.lastDay, 0), c.days);
    EXPECT_EQ(startDates(period), c.dates) << c.zone << " " << c.lastDay;
    for (std::size_t day = 0; day < period.days.size(); ++day) {
      const std::string date = c.dates[day];
      expectSameWindow(period.days[day].window, windowOfArgument(typedDate(date).c_str(), 0),
                       date);
      EXPECT_EQ(period.days[day].window.startHour, 0) << date;
    }
    EXPECT_EQ(std::string(period.title), c.dates.front() + " - " + c.dates.back());
  }
}

// The days before a date of the first century are of that century, not
// of the years that two digits name.
TEST(Period, DaysOfTheFirstCenturyKeepTheirYear) {
  const LocalZone zone("UTC0");
  const Period period = makePeriod(windowOfArgument("0050-03-01", 0), 3);
  EXPECT_EQ(startDates(period), (std::vector<std::string>{"27 Feb 50", "28 Feb 50", "1 Mar 50"}));
  for (std::size_t day = 1; day < period.days.size(); ++day) {
    EXPECT_EQ(period.days[day].window.startTime, period.days[day - 1].window.endTime);
  }
}

// Without a date the days are the windows of the same clock hours on the
// days before the last one, each ending where the next begins.
TEST(Period, WithoutADateTheDaysAre24HourWindows) {
  const LocalZone zone("Europe/Berlin");
  // 31 Mar 2026, 14:35 CEST; the change to summer time was on 29 Mar.
  const std::time_t now = 1774960500;
  const DayWindow last = windowOfArgument(nullptr, now);
  const Period period = makePeriod(last, 4);
  ASSERT_EQ(period.days.size(), 4u);
  expectSameWindow(period.days.back().window, last, "the last window");
  for (std::size_t day = 0; day + 1 < period.days.size(); ++day) {
    EXPECT_EQ(period.days[day].window.endTime, period.days[day + 1].window.startTime);
    EXPECT_FALSE(period.days[day].window.explicitDate);
  }
  EXPECT_EQ(startDates(period),
            (std::vector<std::string>{"27 Mar 2026", "28 Mar 2026", "29 Mar 2026", "30 Mar 2026"}));
  // The window across the change has 23 hours; the clock hours stay.
  const std::int64_t lengths[] = {86400, 82800, 86400, 86400};
  for (std::size_t day = 0; day < period.days.size(); ++day) {
    EXPECT_EQ(period.days[day].window.endTime - period.days[day].window.startTime, lengths[day])
        << day;
    EXPECT_EQ(period.days[day].window.startHour, 14) << day;
  }
}

TEST(Period, OneDayIsTitledByItsDate) {
  const LocalZone zone("UTC0");
  const Period period = makePeriod(windowOfArgument("5.3.00", 0), 1);
  EXPECT_EQ(std::string(period.title), "5 Mar 2000");
}

}  // namespace
}  // namespace quillmet
