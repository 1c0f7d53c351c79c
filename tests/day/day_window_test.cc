#include "day/day_window.h"
#include "day/show_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "report/day_report.h"
#include "support/day_fixture.h"

namespace quillmet {
namespace {

using testing::LocalZone;

constexpr std::time_t kMarch15At1435Utc = 953130900;  // Wed 15 Mar 2000 14:35:00 UTC

struct WindowCase {
  const char* argument;  // nullptr: no day argument
  bool explicitDate;
  int startHour;
  const char* startDate;
  const char* endDate;
};

TEST(DayWindow, FromDayArgument) {
  LocalZone zone("UTC0");
  const WindowCase cases[] = {
      {nullptr, false, 14, "14 Mar 2000", "15 Mar 2000"},
      {"/y", true, 0, "14 Mar 2000", "15 Mar 2000"},
      {"/yesterday", true, 0, "14 Mar 2000", "15 Mar 2000"},
      {"/y2", true, 0, "14 Mar 2000", "15 Mar 2000"},
      {"/Y", true, 0, "14 Mar 2000", "15 Mar 2000"},
      {"5.3.00", true, 0, "5 Mar 2000", "6 Mar 2000"},
      {"15.03.2000", true, 0, "15 Mar 2000", "16 Mar 2000"},
      {"31.2.01", true, 0, "3 Mar 2001", "4 Mar 2001"},
      {"0.3.00", true, 0, "29 Feb 2000", "1 Mar 2000"},
      {"1.1.0", true, 0, "1 Jan 2000", "2 Jan 2000"},
      {"1.1.50", true, 0, "1 Jan 2050", "2 Jan 2050"},
      {"1.1.51", true, 0, "1 Jan 1951", "2 Jan 1951"},
      {"1.1.99", true, 0, "1 Jan 1999", "2 Jan 1999"},
      {"1.1.2000", true, 0, "1 Jan 2000", "2 Jan 2000"},
      {"31.12.99", true, 0, "31 Dec 1999", "1 Jan 2000"},
      {"99.99.99", true, 0, "7 Jun 2007", "8 Jun 2007"},
      {"2000-03-05", true, 0, "5 Mar 2000", "6 Mar 2000"},
      {"2000-3-5", true, 0, "5 Mar 2000", "6 Mar 2000"},
      {"2026-12-31", true, 0, "31 Dec 2026", "1 Jan 2027"},
      {"2000-02-29", true, 0, "29 Feb 2000", "1 Mar 2000"},
      {"1969-12-31", true, 0, "31 Dec 1969", "1 Jan 1970"},
  };
  for (const WindowCase& c : cases) {
    const char* name = c.argument != nullptr ? c.argument : "(none)";
    std::int64_t end = 0;
    bool explicitDate = !c.explicitDate;
    ASSERT_TRUE(windowEndFromArgument(c.argument, kMarch15At1435Utc, end, explicitDate)) << name;
    const DayWindow window = computeDayWindow(end, explicitDate);
    EXPECT_EQ(window.explicitDate, c.explicitDate) << name;
    EXPECT_EQ(window.startHour, c.startHour) << name;
    EXPECT_STREQ(window.startDateText, c.startDate) << name;
    EXPECT_STREQ(window.endDateText, c.endDate) << name;
    EXPECT_EQ(window.endTime - window.startTime, 86400) << name;
    EXPECT_EQ(window.endTime % 3600, 0) << name;
    EXPECT_EQ(window.repeatedHour, -1) << name;
  }
}

TEST(DayWindow, DefaultEndsAtTheStartOfTheCurrentHour) {
  LocalZone zone("UTC0");
  std::int64_t end = 0;
  bool explicitDate = true;
  ASSERT_TRUE(windowEndFromArgument(nullptr, kMarch15At1435Utc, end, explicitDate));
  EXPECT_EQ(end, kMarch15At1435Utc);
  const DayWindow window = computeDayWindow(end, explicitDate);
  EXPECT_EQ(window.endTime, 953128800);    // 15 Mar 2000 14:00
  EXPECT_EQ(window.startTime, 953042400);  // 14 Mar 2000 14:00
}

TEST(DayWindow, DatesAreLocalDays) {
  LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  std::int64_t end = 0;
  bool explicitDate = false;
  ASSERT_TRUE(windowEndFromArgument("1.7.00", kMarch15At1435Utc, end, explicitDate));
  const DayWindow window = computeDayWindow(end, explicitDate);
  EXPECT_EQ(window.startTime, 962402400);  // 1 Jul 2000 00:00 CEST is 30 Jun 22:00 UTC
  EXPECT_EQ(window.startHour, 0);
  EXPECT_STREQ(window.startDateText, "1 Jul 2000");

  // Run at 00:30 local time: the window is the previous day's 00:00 to 24:00.
  ASSERT_TRUE(windowEndFromArgument(nullptr, 962404200, end, explicitDate));  // 1 Jul 00:30 CEST
  const DayWindow lastHours = computeDayWindow(end, explicitDate);
  EXPECT_EQ(lastHours.startHour, 0);
  EXPECT_STREQ(lastHours.startDateText, "30 Jun 2000");
  EXPECT_STREQ(lastHours.endDateText, "1 Jul 2000");
}

TEST(DayWindow, RoundsTowardThePastBefore1970) {
  LocalZone zone("UTC0");
  // The last 24 hours end at the start of the hour, also before 1970.
  EXPECT_EQ(computeDayWindow(-1, false).endTime, -3600);
  EXPECT_EQ(computeDayWindow(-3600, false).endTime, -3600);
  EXPECT_EQ(computeDayWindow(-1, false).startTime, -3600 - 86400);
  EXPECT_STREQ(computeDayWindow(-1, false).startDateText, "30 Dec 1969");
  // A named day ends at the midnight that begins its next day.
  std::int64_t end = 0;
  bool explicitDate = false;
  ASSERT_TRUE(windowEndFromArgument("31.12.69", kMarch15At1435Utc, end, explicitDate));
  const DayWindow lastDay = computeDayWindow(end, explicitDate);
  EXPECT_EQ(lastDay.endTime, 0);
  EXPECT_EQ(lastDay.startTime, -86400);
  EXPECT_EQ(computeDayWindow(-1, true).endTime, -86400);
  EXPECT_STREQ(computeDayWindow(-1, true).startDateText, "30 Dec 1969");
}

// Days and hours are local ones, in every zone: a day named by a date or
// by /y runs from its local midnight to the next one, 23 or 25 hours on the
// days when daylight saving time begins or ends; the last 24 hours are 24
// clock hours that end at the start of the current local hour. Times are
// seconds since 1970; the clock is given to each case.
struct LocalWindowCase {
  const char* zone;
  const char* argument;  // nullptr: no day argument
  std::time_t now;
  std::int64_t startTime;
  std::int64_t endTime;
  int startHour;
  const char* startDate;
  const char* endDate;
  int repeatedHour;
};

TEST(DayWindow, DaysAndHoursAreLocal) {
  constexpr std::time_t kAnyTime = 1780000000;  // 28 May 2026: the clock does not matter
  const LocalWindowCase cases[] = {
      // Europe/Berlin, 2026: summer time from 29 Mar 2:00 to 25 Oct 3:00.
      {"Europe/Berlin", "25.10.26", kAnyTime, 1792879200, 1792969200, 0, "25 Oct 2026",
       "26 Oct 2026", 2},  // 25 hours, 2:00 to 3:00 twice
      {"Europe/Berlin", "29.3.26", kAnyTime, 1774738800, 1774821600, 0, "29 Mar 2026",
       "30 Mar 2026", -1},  // 23 hours
      {"Europe/Berlin", "24.10.26", kAnyTime, 1792792800, 1792879200, 0, "24 Oct 2026",
       "25 Oct 2026", -1},
      {"Europe/Berlin", "/y", 1793003700, 1792879200, 1792969200, 0, "25 Oct 2026",
       "26 Oct 2026", 2},  // run on 26 Oct 9:35
      {"Europe/Berlin", "/y", 1774857600, 1774738800, 1774821600, 0, "29 Mar 2026",
       "30 Mar 2026", -1},  // run on 30 Mar 10:00
      {"Europe/Berlin", nullptr, 1793021700, 1792933200, 1793019600, 14, "25 Oct 2026",
       "26 Oct 2026", -1},  // run on 26 Oct 14:35
      {"Europe/Berlin", nullptr, 1792935300, 1792843200, 1792933200, 14, "24 Oct 2026",
       "25 Oct 2026", 2},  // run on 25 Oct 14:35: 25 hours of real time
      {"Europe/Berlin", nullptr, 1792892100, 1792800000, 1792890000, 2, "24 Oct 2026",
       "25 Oct 2026", 2},  // run at 2:35 after the clock went back
      {"Europe/Berlin", nullptr, 1792888500, 1792800000, 1792886400, 2, "24 Oct 2026",
       "25 Oct 2026", -1},  // run at 2:35 before it went back
      {"Europe/Berlin", nullptr, 1774787700, 1774702800, 1774785600, 14, "28 Mar 2026",
       "29 Mar 2026", -1},  // run on 29 Mar 14:35: 23 hours of real time
      {"Europe/Berlin", nullptr, 1774830900, 1774746000, 1774828800, 3, "29 Mar 2026",
       "30 Mar 2026", -1},  // run on 30 Mar 2:35: 29 Mar had no 2:00, the clock went on at 3:00
      // Asia/Kolkata, UTC+5:30 all year.
      {"Asia/Kolkata", "29.3.26", kAnyTime, 1774722600, 1774809000, 0, "29 Mar 2026",
       "30 Mar 2026", -1},
      {"Asia/Kolkata", "/y", 1774841400, 1774722600, 1774809000, 0, "29 Mar 2026",
       "30 Mar 2026", -1},  // run on 30 Mar 9:00
      {"Asia/Kolkata", nullptr, 1774775100, 1774686600, 1774773000, 14, "28 Mar 2026",
       "29 Mar 2026", -1},  // run on 29 Mar 14:35: from 14:00, not 14:30
      // Australia/Adelaide, UTC+9:30, summer time to 5 Apr 3:00, from 4 Oct 2:00.
      {"Australia/Adelaide", "5.4.26", kAnyTime, 1775309400, 1775399400, 0, "5 Apr 2026",
       "6 Apr 2026", 2},  // 25 hours
      {"Australia/Adelaide", "4.10.26", kAnyTime, 1791037800, 1791120600, 0, "4 Oct 2026",
       "5 Oct 2026", -1},  // 23 hours
      {"Australia/Adelaide", "/y", 1791156600, 1791037800, 1791120600, 0, "4 Oct 2026",
       "5 Oct 2026", -1},  // run on 5 Oct 10:00
      {"Australia/Adelaide", nullptr, 1775365500, 1775273400, 1775363400, 14, "4 Apr 2026",
       "5 Apr 2026", 2},  // run on 5 Apr 14:35
      {"Australia/Adelaide", nullptr, 1791086700, 1791001800, 1791084600, 14, "3 Oct 2026",
       "4 Oct 2026", -1},  // run on 4 Oct 14:35
  };
  for (const LocalWindowCase& c : cases) {
    LocalZone zone(c.zone);
    const std::string name = std::string(c.zone) + " " + (c.argument != nullptr ? c.argument : "(none)") +
                             " at " + std::to_string(c.now);
    std::int64_t end = 0;
    bool explicitDate = false;
    ASSERT_TRUE(windowEndFromArgument(c.argument, c.now, end, explicitDate)) << name;
    const DayWindow window = computeDayWindow(end, explicitDate);
    EXPECT_EQ(window.startTime, c.startTime) << name;
    EXPECT_EQ(window.endTime, c.endTime) << name;
    EXPECT_EQ(window.startHour, c.startHour) << name;
    EXPECT_STREQ(window.startDateText, c.startDate) << name;
    EXPECT_STREQ(window.endDateText, c.endDate) << name;
    EXPECT_EQ(window.repeatedHour, c.repeatedHour) << name;
    EXPECT_EQ(window.explicitDate, c.argument != nullptr) << name;
  }
}

// A time of the window, as the C library's local time makes it of the
// window's start day, its hour and its offset in the hour; the windows of
// 24 hours take it without the library.
TEST(DayWindow, TimesInTheWindowAreTheLibrarysLocalTimes) {
  struct Case {
    const char* zone;
    const char* day;
  };
  const Case cases[] = {
      {"UTC0", "20.12.26"},
      {"Europe/Berlin", "20.12.26"},
      {"Europe/Berlin", "29.03.26"},  // 23 hours
      {"Europe/Berlin", "25.10.26"},  // 25 hours
      {"Asia/Kolkata", "20.12.26"},
      {"America/St_Johns", "08.03.26"},
      {"Australia/Lord_Howe", "05.04.26"},  // half an hour back
  };
  for (const Case& c : cases) {
    LocalZone zone(c.zone);
    for (const char* argument : {c.day, static_cast<const char*>(nullptr)}) {
      std::int64_t windowEnd = 0;
      bool explicitDate = false;
      // Without a date: the 24 hours before 14:00 of the day after.
      std::int64_t now = 0;
      ASSERT_TRUE(windowEndFromArgument(c.day, 0, now, explicitDate));
      now += 38 * 3600;
      ASSERT_TRUE(windowEndFromArgument(argument, now, windowEnd, explicitDate));
      const DayWindow window = computeDayWindow(windowEnd, explicitDate);
      for (int hour = 0; hour < 24; ++hour) {
        for (const std::int32_t offset : {0, 1, 1799, 3599, 5999}) {
          std::tm local{};
          const std::time_t start = static_cast<std::time_t>(window.startTime);
          localtime_r(&start, &local);
          if (hour < window.startHour) local.tm_mday += 1;
          local.tm_hour = hour;
          local.tm_min = offset / 60;
          local.tm_sec = offset % 60;
          local.tm_isdst = -1;
          EXPECT_EQ(timeInWindow(window, hour, offset), static_cast<std::int64_t>(std::mktime(&local)))
              << c.zone << " " << c.day << (explicitDate ? "" : " without a date") << " " << hour
              << " " << offset;
        }
      }
    }
  }
}

TEST(DayWindow, ArgumentsThatAreNoDateAreRefused) {
  LocalZone zone("UTC0");
  // A date in the ISO form must be one of the calendar, with a year of four
  // digits.
  for (const char* argument : {"/gwt", "yesterday", "5.3", "", "5-3-00", "00-03-05", "2000-02-30",
                               "1900-02-29", "2000-13-01", "2000-00-10", "2000-01-00",
                               "2000-001-05", "2000-03-05x", "2000-03-", "2000-03", "2000/03/05",
                               " 2000-03-05", "20000-03-05"}) {
    std::int64_t end = 0;
    bool explicitDate = false;
    EXPECT_FALSE(windowEndFromArgument(argument, kMarch15At1435Utc, end, explicitDate)) << argument;
  }
}

// A date is taken when its window, and that of the first day of a period
// ending with it, lies in the years 1 to 9999: the date texts and the
// documents' times have four digits for the year.
TEST(DayWindow, DatesOutsideTheNamedYearsAreRefused) {
  LocalZone zone("UTC0");
  const struct {
    const char* argument;
    int days;
    bool taken;
  } cases[] = {
      {"30.12.9999", 1, true},
      {"9999-12-30", 1, true},
      {"31.12.9999", 1, false},  // its window ends in the year 10000
      {"9999-12-31", 1, false},
      {"1.1.10000", 1, false},
      {"1.1.99999", 1, false},
      {"10.1.99999", 1, false},
      {"1.1.2147483647", 1, false},
      {"1.13.9999", 1, false},    // carried over into the year 10000
      {"0.1.10000", 1, false},    // 31 Dec 9999
      {"30.0.10000", 1, true},    // 30 Dec 9999
      {"1.-119988.9999", 1, false},  // December of the year -1
      {"0001-01-01", 1, true},
      {"0001-01-01", 2, false},
      {"0001-01-02", 2, true},
      {"0001-12-31", 366, false},
      {"0002-01-01", 366, true},
      {"0000-12-31", 1, false},
      {"5.3.00", 366, true},
      {"1.1.-5", 1, true},  // 1995
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.argument) + " for " + std::to_string(c.days);
    std::int64_t end = 0;
    bool explicitDate = false;
    EXPECT_EQ(windowEndFromArgument(c.argument, kMarch15At1435Utc, end, explicitDate, c.days),
              c.taken)
        << name;
    if (!c.taken) continue;
    // The window's ends in the documents' form: a year of four digits.
    const DayWindow window = computeDayWindow(end, explicitDate);
    for (const std::int64_t time : {window.startTime, window.endTime}) {
      char text[kIsoTimeSize];
      formatIsoLocalTime(time, text);
      EXPECT_EQ(std::string(text).find('-'), 4u) << name << ": " << text;
    }
    EXPECT_LE(std::string(window.startDateText).size(), 11u) << name;
  }
}

TEST(ShowList, Parse) {
  struct Case {
    const char* showList;
    bool graph, workLoad, traffic, mailers;
    char sortKey;
  };
  const Case cases[] = {
      {"/gwtam", true, true, true, true, 'a'},
      {"/GWTCM", true, true, true, true, 'c'},
      {"/gwm", true, true, false, true, 'a'},
      {"/gt", true, false, true, false, 'a'},
      {"/tg", true, false, true, false, 'a'},
      {"/tte", false, false, true, false, 't'},
      {"/ett", false, false, true, false, 't'},
      {"/to", false, false, true, false, 'o'},
      {"/ts", false, false, true, false, 's'},
      {"/te", false, false, true, false, 'e'},
      {"/tx", false, false, true, false, 'a'},
      {"/x", false, false, false, false, 'a'},
      {"/", false, false, false, false, 'a'},
      {"/mmgg", true, false, false, true, 'a'},
  };
  for (const Case& c : cases) {
    ShowOptions options;
    parseShowList(c.showList, options);
    EXPECT_EQ(options.showGraph, c.graph) << c.showList;
    EXPECT_EQ(options.showWorkLoad, c.workLoad) << c.showList;
    EXPECT_EQ(options.showTraffic, c.traffic) << c.showList;
    EXPECT_EQ(options.showMailers, c.mailers) << c.showList;
    EXPECT_EQ(options.sortKey, c.sortKey) << c.showList;
  }
}

}  // namespace
}  // namespace quillmet
