#include "day/day_window.h"
#include "day/show_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quillmet {
namespace {

// Local time follows TZ; each test names its zone.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    const char* old = std::getenv("TZ");
    if (old != nullptr) saved_ = old;
    hadZone_ = old != nullptr;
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

 private:
  std::string saved_;
  bool hadZone_ = false;
};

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
  EXPECT_EQ(computeDayWindow(-1, true).endTime, -3600);
  EXPECT_EQ(computeDayWindow(-3600, true).endTime, -3600);
  EXPECT_STREQ(computeDayWindow(-1, true).startDateText, "30 Dec 1969");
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
