// The page of a long period as a parser reads it: the calendar's cells
// and its table for print, and the daily chart's columns of weeks, against
// the daily rows of the JSON document of the same period and the dates of
// the calendar as the C++ library counts them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "day/day_window.h"
#include "day/period.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "support/captured_report.h"
#include "support/chart_check.h"
#include "support/day_fixture.h"
#include "support/document_check.h"

namespace quillmet {
namespace {

using testing::pageOf;

using testing::CapturedReport;
using testing::DayFixture;
using testing::LocalZone;
using testing::number;
using testing::PageCheck;
namespace chrono = std::chrono;

bool everyDayLogged(int) { return true; }
// Some days here and there, and the whole week of Monday 13 Jan 2025 in
// a period that begins on 1 Jan 2025.
bool someDaysWithoutLog(int day) { return day % 9 == 4 || (day >= 12 && day <= 18); }

// A period of `days` days that ends on `lastDate` (yyyy-mm-dd) in a time
// zone, each day with figures of its own: busy hours that step through
// the shades, bytes and sessions that grow with the day. A day without a
// log is offline all day, as the scan finds it.
struct LongPeriod {
  DayFixture day;
  // Members are built in the order they are declared, and the constructor's body runs after them,
  // so the zone is in force when the window and the period are worked out.
  LocalZone zone;
  Period period;

  LongPeriod(const char* lastDate, int days, const char* timeZone = "UTC0",
             bool (*withoutLog)(int) = everyDayLogged)
      : zone(timeZone) {
    std::int64_t end = 0;
    bool explicitDate = false;
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(windowEndFromArgument(lastDate, 0, end, explicitDate, days)) << lastDate;
    day.window = computeDayWindow(end, true);
    period = makePeriod(day.window, days);
    for (int i = 0; i < days; ++i) {
      PeriodDay& periodDay = period.days[static_cast<std::size_t>(i)];
      periodDay.found = !withoutLog(i);
      periodDay.hours = HourTable();
      if (!periodDay.found) {
        // All slots of the day are filled with 3600 offline seconds, and the continue leaves the
        // day's activity as makePeriod made it.
        for (HourSlot& slot : periodDay.hours.slots) slot.offline = 3600;
        continue;
      }
      // As 7 and 25 share no factor, any 25 days in a row take each value from 0 to 24 once: day 0
      // has 0 full hours, day 1 has 7, day 2 has 14, day 3 has 21 and day 4 has 3.
      const int fullHours = i * 7 % 25;
      for (int hour = 0; hour < fullHours; ++hour) periodDay.hours.slots[hour].outgoingCall = 3600;
      // Odd days get half an hour more in the slot after the full hours. Day 7 has 49 % 25 = 24
      // full hours and no slot left, so without the check the index would run past the day's end.
      if (i % 2 == 1 && fullHours < 24) periodDay.hours.slots[fullHours].incomingSession = 1800;
      // The received bytes differ from day to day, so a figure shown under the wrong day cannot
      // match by chance.
      periodDay.activity.bytesReceived = 1000 * std::int64_t{i} + 7;
      periodDay.activity.bytesSent = 3 * std::int64_t{i} * i;
      periodDay.activity.incomingSessions = i % 4;
      periodDay.activity.outgoingSessions = i % 3;
    }
    day.options.showDaily = true;
  }

  DayReport report() const {
    DayReport report = day.report();
    // The report points into this object, so the fixture must outlive each report taken from it.
    report.period = &period;
    return report;
  }
};

// These rows are the expected values for the page. Both documents are written from the same
// report, so the tests hold the HTML against the JSON and need not repeat the calculation of the
// shares.
nlohmann::json dailyRowsOf(const DayReport& day) {
  CapturedReport report;
  writeJsonReport(report.out, day);
  return testing::parseJson(report.text())["daily"]["days"];
}

// Finds the first chart whose label begins with the given words, or gives nullptr. The result
// points into charts, which must stay alive while it is used. Matching only the start keeps "Busy
// share of each day", the calendar, apart from "Bytes and busy share of each day", the daily
// chart.
const nlohmann::json* chartLabelled(const nlohmann::json& charts, const std::string& start) {
  for (const nlohmann::json& chart : charts) {
    if (chart["label"].get<std::string>().starts_with(start)) return &chart;
  }
  return nullptr;
}

// A day of the period as the C++ library counts the calendar.
struct Day {
  chrono::year_month_day date;
  unsigned weekday;    // 1 for Monday to 7 for Sunday
  // Only differences and equality of these numbers matter; they are negative for weeks before
  // January 1970.
  std::int64_t week;   // the days since a Monday, in sevens
};

const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// Lists the dates from the oldest to the last, so that index i here is the same day as index i of
// the period and of the JSON rows. It works on calendar days without any time zone, so a change of
// the clocks cannot shift or repeat a date.
std::vector<Day> daysEndingOn(const char* lastDate, int count) {
  int year = 0;
  unsigned month = 0;
  unsigned dayOfMonth = 0;
  EXPECT_EQ(std::sscanf(lastDate, "%d-%u-%u", &year, &month, &dayOfMonth), 3);
  const chrono::sys_days last{chrono::year{year} / chrono::month{month} / chrono::day{dayOfMonth}};
  // 5 Jan 1970 was a Monday.
  const chrono::sys_days monday{chrono::year{1970} / chrono::January / chrono::day{5}};
  std::vector<Day> days;
  for (int i = count - 1; i >= 0; --i) {
    const chrono::sys_days date = last - chrono::days{i};
    const std::int64_t sinceMonday = (date - monday).count();
    // Division in C++ rounds toward zero, so negative counts are moved down by 6 first. Sunday 4
    // Jan 1970 is -1 and gives -7 / 7 = -1; a plain -1 / 7 would be 0 and put that Sunday into the
    // week that follows it.
    days.push_back({chrono::year_month_day{date}, chrono::weekday{date}.iso_encoding(),
                    sinceMonday >= 0 ? sinceMonday / 7 : (sinceMonday - 6) / 7});
  }
  return days;
}

// Zeros pad the month and the day, as in the page's data-date: 2025-03-04.
std::string isoDate(const Day& day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.date.year()),
                static_cast<unsigned>(day.date.month()), static_cast<unsigned>(day.date.day()));
  return text;
}

// The day has no leading zero here, as in the JSON rows and the titles: 4 Mar 2025.
std::string dateText(const Day& day) {
  return std::to_string(static_cast<unsigned>(day.date.day())) + " " +
         kMonthNames[static_cast<unsigned>(day.date.month()) - 1] + " " +
         std::to_string(static_cast<int>(day.date.year()));
}

// The share is rounded up to the next ten, so only 0 gives busy0: 1 to 10 give busy1, 11 gives
// busy2, and 100 gives (100 + 9) / 10 = 10. The test for a missing log comes first, because such a
// day has a class of its own whatever its share.
std::string shadeClass(const nlohmann::json& row) {
  if (row["noLog"].get<bool>()) return "no-log";
  const int share = row["busyShare"];
  return "busy" + std::to_string((share + 9) / 10);
}

struct CalendarCase {
  const char* name;
  const char* lastDate;
  int days;
  std::size_t weeks;
  // The months named above the weeks: one whose name would overlap the
  // next's, or run past the end, is left out.
  std::size_t months;
  // In a zone that changes its clocks one day of the year has 23 hours and another 25; the cells
  // must still be one a date.
  const char* zone = "UTC0";
  bool (*withoutLog)(int) = everyDayLogged;
};

// The weeks count the columns touched, not the days over seven. A period of 366 days from a Sunday
// has that Sunday alone, 52 full weeks and a last Monday, so 54; from a Monday the same length is
// 52 full weeks and two days, so 53.
const CalendarCase kCalendarCases[] = {
    {"a year", "2025-12-31", 365, 53, 12},
    {"a leap year", "2024-12-31", 366, 53, 12},
    {"a year of days without log", "2025-12-31", 365, 53, 12, "UTC0", someDaysWithoutLog},
    {"366 days from a Monday", "2025-12-30", 366, 53, 12},
    {"366 days from a Sunday", "2025-12-29", 366, 54, 12},
    {"the shortest period with a calendar", "2025-03-04", 63, 10, 2},
    {"a year across the change of year", "2026-06-30", 365, 53, 12},
    {"a year with the clocks changed twice", "2025-12-31", 365, 53, 12, "Europe/Berlin"},
    {"a year half of it before 1970", "1970-06-30", 365, 53, 12, "America/New_York"},
};

TEST(HtmlCalendar, HasACellForEachDayUnderItsWeekdayShadedByItsBusyShare) {
  for (const CalendarCase& testCase : kCalendarCases) {
    SCOPED_TRACE(testCase.name);
    const LongPeriod fixture(testCase.lastDate, testCase.days, testCase.zone, testCase.withoutLog);
    const std::vector<Day> days = daysEndingOn(testCase.lastDate, testCase.days);
    const nlohmann::json rows = dailyRowsOf(fixture.report());
    ASSERT_EQ(rows.size(), days.size());
    const PageCheck page = testing::checkPage(pageOf(fixture.report()));
    ASSERT_EQ(page.errors, "");
    const nlohmann::json& charts = page.contents["charts"];
    // The check covers all charts of the page, not only the calendar.
    for (const nlohmann::json& chart : charts) EXPECT_EQ(testing::outsideItsViewBox(chart), "");
    const nlohmann::json* calendar = chartLabelled(charts, "Busy share of each day");
    ASSERT_NE(calendar, nullptr);

    std::vector<nlohmann::json> cells;
    std::vector<nlohmann::json> months;
    for (const nlohmann::json& element : (*calendar)["elements"]) {
      // In this chart each rect is a day's cell, and a text that is not a weekday's name is the
      // name of a month.
      if (element["tag"] == "rect") cells.push_back(element);
      if (element["tag"] == "text" && element["class"] != "weekday") months.push_back(element);
    }
    // The cells come in the order of the dates, so one index serves cells, days and rows below.
    // The equal counts keep that index in range.
    ASSERT_EQ(cells.size(), days.size());
    // Sets gather the distinct positions: a weekday whose cells all lie on one line leaves a
    // single y, and a week in one column a single x. The plain set of columns also shows two weeks
    // drawn over each other, which the map by week would not.
    std::map<unsigned, std::set<double>> rowsByWeekday;
    std::map<std::int64_t, std::set<double>> columnsByWeek;
    std::set<double> columns;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const nlohmann::json& cell = cells[i];
      const Day& day = days[i];
      SCOPED_TRACE(isoDate(day));
      ASSERT_EQ(rows[i]["date"], dateText(day));
      EXPECT_EQ(cell["data"]["data-date"], isoDate(day));
      EXPECT_EQ(cell["class"], shadeClass(rows[i]));
      const std::string title = cell["title"];
      const std::string dayName = std::string(kWeekdayNames[day.weekday - 1]) + " " + dateText(day);
      if (rows[i]["noLog"].get<bool>()) {
        EXPECT_EQ(title, dayName + ": no log");
      } else {
        const long sessions = rows[i]["incomingSessions"].get<long>() +
                              rows[i]["outgoingSessions"].get<long>();
        EXPECT_TRUE(title.starts_with(dayName + ": ")) << title;
        // Only the start and the end of the title are compared; the byte figures between them are
        // left open.
        EXPECT_TRUE(title.ends_with(" sent, " + std::to_string(sessions) + " sessions; busy " +
                                    std::to_string(rows[i]["busyShare"].get<int>()) + "%"))
            << title;
      }
      rowsByWeekday[day.weekday].insert(number(cell, "y"));
      columnsByWeek[day.week].insert(number(cell, "x"));
      columns.insert(number(cell, "x"));
    }
    // One row a weekday, Monday at the top, and one column a week, the
    // oldest on the left, each as far from the one before.
    ASSERT_EQ(rowsByWeekday.size(), 7u);
    ASSERT_EQ(columnsByWeek.size(), testCase.weeks);
    ASSERT_EQ(columns.size(), testCase.weeks);
    // The row count asserted above makes sure that Monday and Tuesday both have a position;
    // reading the first element of an empty set would be undefined.
    const double rowPitch = *rowsByWeekday[2].begin() - *rowsByWeekday[1].begin();
    // A pitch greater than the cell's height means that neighbouring rows leave a gap; the columns
    // are held to the same rule below.
    EXPECT_GT(rowPitch, number(cells[0], "height"));
    for (const auto& [weekday, ys] : rowsByWeekday) {
      ASSERT_EQ(ys.size(), 1u) << weekday;
      EXPECT_EQ(*ys.begin(), *rowsByWeekday[1].begin() + (weekday - 1) * rowPitch) << weekday;
    }
    const double columnPitch = *std::next(columns.begin()) - *columns.begin();
    EXPECT_GT(columnPitch, number(cells[0], "width"));
    for (const auto& [week, xs] : columnsByWeek) {
      ASSERT_EQ(xs.size(), 1u) << week;
      // Weeks are counted from that of the first day, so the oldest stands at the first column's x
      // and each later one a whole number of pitches to its right.
      EXPECT_EQ(*xs.begin(), *columns.begin() + static_cast<double>(week - days[0].week) * columnPitch);
    }
    // Each month named once, above a week that begins in it, in their order.
    EXPECT_EQ(months.size(), testCase.months);
    // The start value lies left of the drawing, so a first name at x 0 is accepted.
    double lastX = -1;
    std::string lastMonth;
    for (const nlohmann::json& month : months) {
      const double x = number(month, "x");
      EXPECT_GT(x, lastX);
      // Neighbouring names must differ; the same name may come back later, where a period reaches
      // the same month of the next year.
      EXPECT_NE(month["text"], lastMonth);
      lastX = x;
      lastMonth = month["text"];
      std::size_t first = 0;
      while (first < cells.size() && number(cells[first], "x") != x) ++first;
      ASSERT_LT(first, cells.size()) << month;
      // The cell found is the earliest day in the column under the name. For the first column that
      // is the first day of the period, which need not be a Monday.
      EXPECT_EQ(month["text"], kMonthNames[static_cast<unsigned>(days[first].date.month()) - 1]);
    }
  }
}

// For print, a row a week named by its first day, each day under its
// weekday with its busy share, or "no log".
TEST(HtmlCalendar, TableForPrintHoldsEachDayUnderItsWeekday) {
  for (const CalendarCase& testCase : kCalendarCases) {
    SCOPED_TRACE(testCase.name);
    const LongPeriod fixture(testCase.lastDate, testCase.days, testCase.zone, testCase.withoutLog);
    const std::vector<Day> days = daysEndingOn(testCase.lastDate, testCase.days);
    const nlohmann::json rows = dailyRowsOf(fixture.report());
    const PageCheck page = testing::checkPage(pageOf(fixture.report()));
    ASSERT_EQ(page.errors, "");
    const nlohmann::json& table = page.contents["tables"]["calendar"];
    // One line more than the weeks, for the heads, and eight cells across: the week's first day
    // and the seven weekdays.
    ASSERT_EQ(table.size(), testCase.weeks + 1);
    ASSERT_EQ(table[0].size(), 8u);
    for (unsigned weekday = 1; weekday <= 7; ++weekday) {
      EXPECT_EQ(table[0][weekday]["text"], kWeekdayNames[weekday - 1]);
    }
    // Walks through the days once for the whole table and moves on only when a cell holds the day
    // expected next.
    std::size_t day = 0;
    for (std::size_t week = 1; week < table.size(); ++week) {
      const nlohmann::json& cells = table[week];
      ASSERT_EQ(cells.size(), 8u);
      ASSERT_LT(day, days.size());
      EXPECT_EQ(cells[0]["text"], dateText(days[day]));
      const std::int64_t thisWeek = days[day].week;
      for (unsigned weekday = 1; weekday <= 7; ++weekday) {
        const nlohmann::json& cell = cells[weekday];
        // A cell is empty when the days have run out, when the next day belongs to a later week,
        // or when its weekday is still to come. The end is tested first, as the other two tests
        // index the days. In a year that begins on Wednesday 1 Jan 2025 the first row has Monday
        // and Tuesday empty.
        if (day >= days.size() || days[day].week != thisWeek || days[day].weekday != weekday) {
          EXPECT_EQ(cell["text"], "") << "week " << week << ", weekday " << weekday;
          EXPECT_FALSE(cell["data"].contains("data-date"));
          continue;
        }
        SCOPED_TRACE(isoDate(days[day]));
        EXPECT_EQ(cell["data"]["data-date"], isoDate(days[day]));
        EXPECT_EQ(cell["class"], shadeClass(rows[day]));
        const std::string dayOfMonth = std::to_string(static_cast<unsigned>(days[day].date.day()));
        const std::string text = cell["text"];
        if (rows[day]["noLog"].get<bool>()) {
          EXPECT_EQ(text, dayOfMonth + " no log");
        } else {
          EXPECT_TRUE(text.starts_with(dayOfMonth + " " +
                                       std::to_string(rows[day]["busyShare"].get<int>()) + "%"))
              << text;
        }
        ++day;
      }
    }
    // All days were met, so none was dropped between two rows or after the last.
    EXPECT_EQ(day, days.size());
  }
}

TEST(HtmlCalendar, ADayWithoutLogShowsAsSuch) {
  const LongPeriod fixture("2025-12-31", 365, "UTC0", someDaysWithoutLog);
  const PageCheck page = testing::checkPage(pageOf(fixture.report()));
  ASSERT_EQ(page.errors, "");
  const nlohmann::json* calendar = chartLabelled(page.contents["charts"], "Busy share of each day");
  ASSERT_NE(calendar, nullptr);
  int withoutLog = 0;
  for (const nlohmann::json& element : (*calendar)["elements"]) {
    if (element["tag"] != "rect") continue;
    const std::string date = element["data"]["data-date"];
    // Turns the cell's date back into the index that LongPeriod passed to someDaysWithoutLog, the
    // days since the period's first day: 2025-01-13 gives 12, the first day of the week without
    // log.
    const int day = static_cast<int>(
        (chrono::sys_days{chrono::year{std::stoi(date.substr(0, 4))} /
                          chrono::month{static_cast<unsigned>(std::stoi(date.substr(5, 2)))} /
                          chrono::day{static_cast<unsigned>(std::stoi(date.substr(8, 2)))}} -
         chrono::sys_days{chrono::year{2025} / chrono::January / chrono::day{1}})
            .count());
    const bool noLog = element["class"] == "no-log";
    EXPECT_EQ(noLog, someDaysWithoutLog(day)) << date;
    // Offline all day, but never shaded as a busy one.
    if (noLog) {
      EXPECT_TRUE(element["title"].get<std::string>().ends_with(": no log"));
    }
    withoutLog += noLog ? 1 : 0;
  }
  // The ninth days are 4, 13, 22 and so on up to 364, which makes 41. Day 13 also lies in the week
  // from 12 to 18, so the sum is 47.
  EXPECT_EQ(withoutLog, 7 + 41 - 1);  // the week, and every ninth day, one of them in the week
  // The legend shows the look, and the JSON document says the same.
  EXPECT_NE(page.contents["text"].get<std::string>().find("No log"), std::string::npos);
  int rowsWithoutLog = 0;
  for (const nlohmann::json& row : dailyRowsOf(fixture.report())) {
    rowsWithoutLog += row["noLog"].get<bool>() ? 1 : 0;
  }
  EXPECT_EQ(rowsWithoutLog, withoutLog);
}

// The y of the lines of the daily chart's scale at 0 and at 100 %.
std::pair<double, double> scaleEnds(const nlohmann::json& chart) {
  // Both start values lie outside any drawing. If the chart has no grid line they come back
  // unchanged, and the caller's check for a plot height above 0 fails.
  double top = 1e9;
  double bottom = -1;
  for (const nlohmann::json& element : chart["elements"]) {
    if (element["group"] != "grid" || element["tag"] != "line") continue;
    top = std::min(top, number(element, "y1"));
    bottom = std::max(bottom, number(element, "y1"));
  }
  // In SVG y grows downward, so the line at 0 % has the largest y; it is returned first.
  return {bottom, top};
}

struct WeekCase {
  const char* name;
  const char* lastDate;
  int days;
  bool (*withoutLog)(int) = everyDayLogged;
};

TEST(HtmlCalendar, WeekColumnsAreTheSumsOfTheirDays) {
  // The lengths run from 32 days, the shortest with columns of weeks, to 366 days that begin on a
  // Sunday and end on a Monday, where the first and the last column stand for one day each.
  const WeekCase cases[] = {
      {"a month and a day", "2025-02-01", 32},
      {"two months", "2025-03-03", 62},
      {"a year with days and a week without log", "2025-12-31", 365, someDaysWithoutLog},
      {"a week of a day at each end", "2025-12-29", 366},
  };
  for (const WeekCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const LongPeriod fixture(testCase.lastDate, testCase.days, "UTC0", testCase.withoutLog);
    const std::vector<Day> days = daysEndingOn(testCase.lastDate, testCase.days);
    const nlohmann::json rows = dailyRowsOf(fixture.report());
    const PageCheck page = testing::checkPage(pageOf(fixture.report()));
    ASSERT_EQ(page.errors, "");
    const nlohmann::json* chart = chartLabelled(page.contents["charts"], "Bytes and busy share of each week");
    ASSERT_NE(chart, nullptr);
    // The columns of weeks replace those of days; a page must not carry both.
    EXPECT_EQ(chartLabelled(page.contents["charts"], "Bytes and busy share of each day"), nullptr);
    EXPECT_EQ(testing::outsideItsViewBox(*chart), "");

    // The weeks from the JSON document's rows.
    struct Week {
      std::size_t first = 0;
      std::size_t count = 0;
      std::int64_t bytes = 0;
      std::int64_t loggedShares = 0;
      std::int64_t logged = 0;
    };
    std::vector<Week> weeks;
    for (std::size_t i = 0; i < days.size(); ++i) {
      // A new week opens at the first day and wherever the week number differs from that of the
      // open week's first day. The braces set only first; the other sums start at 0. The reference
      // is taken after the push, which may move the elements.
      if (weeks.empty() || days[i].week != days[weeks.back().first].week) weeks.push_back({i});
      Week& week = weeks.back();
      ++week.count;
      week.bytes += rows[i]["bytesReceived"].get<std::int64_t>() + rows[i]["bytesSent"].get<std::int64_t>();
      // Days without log add to the week's count of days but not to its mean share.
      if (!rows[i]["noLog"].get<bool>()) {
        week.loggedShares += rows[i]["busyShare"].get<int>();
        ++week.logged;
      }
    }
    // Starting from 1 keeps the division by most valid when no week has any bytes.
    std::int64_t most = 1;
    for (const Week& week : weeks) most = std::max(most, week.bytes);

    std::vector<nlohmann::json> bytesBars;
    std::vector<nlohmann::json> busyBars;
    std::vector<std::string> firstDays;
    for (const nlohmann::json& element : (*chart)["elements"]) {
      if (element["tag"] == "rect" && element["class"] == "k-in") bytesBars.push_back(element);
      if (element["tag"] == "rect" && element["class"] == "k-off") busyBars.push_back(element);
      if (element["class"] == "day-of-month") firstDays.push_back(element["text"]);
    }
    // Each week must have one bar of bytes, one bar of busy share and one label, which makes the
    // common index below valid.
    ASSERT_EQ(bytesBars.size(), weeks.size());
    ASSERT_EQ(busyBars.size(), weeks.size());
    ASSERT_EQ(firstDays.size(), weeks.size());
    const auto [zeroLine, fullLine] = scaleEnds(*chart);
    const double plotHeight = zeroLine - fullLine;
    ASSERT_GT(plotHeight, 0);
    for (std::size_t i = 0; i < weeks.size(); ++i) {
      const Week& week = weeks[i];
      const std::string from = dateText(days[week.first]);
      SCOPED_TRACE(from);
      const std::string dates =
          week.count == 1 ? from : from + " to " + dateText(days[week.first + week.count - 1]);
      // The mean is rounded down: logged days of 40 and 45 % give 85 / 2 = 42. A week without a
      // logged day has nothing to divide by and counts as 0.
      const std::int64_t busy = week.logged > 0 ? week.loggedShares / week.logged : 0;
      EXPECT_EQ(bytesBars[i]["data"]["data-bytes"], std::to_string(week.bytes));
      EXPECT_EQ(busyBars[i]["data"]["data-busy"], std::to_string(busy));
      EXPECT_EQ(busyBars[i]["data"]["data-days"], std::to_string(week.count));
      // Whole numbers are multiplied before they are divided, so the heaviest week reaches the
      // full plot height and a lighter one is rounded down to a whole unit.
      EXPECT_EQ(number(bytesBars[i], "height"),
                static_cast<double>(week.bytes * static_cast<std::int64_t>(plotHeight) / most));
      EXPECT_EQ(number(busyBars[i], "height"),
                static_cast<double>(busy * static_cast<std::int64_t>(plotHeight) / 100));
      // A bar is placed by its upper edge, so y and height together must end on the line at 0 %.
      EXPECT_EQ(number(bytesBars[i], "y") + number(bytesBars[i], "height"), zeroLine);
      EXPECT_TRUE(bytesBars[i]["title"].get<std::string>().starts_with(dates + ": ")) << dates;
      const std::string busyTitle = busyBars[i]["title"];
      if (week.logged == 0) {
        EXPECT_EQ(busyTitle, dates + ": no log");
      } else {
        // The text compared stops at "day", so that it fits both one day and several.
        EXPECT_TRUE(busyTitle.starts_with(dates + ": busy " + std::to_string(busy) + "%, the mean of " +
                                          std::to_string(week.logged) + " day"))
            << busyTitle;
      }
      EXPECT_EQ(firstDays[i], std::to_string(static_cast<unsigned>(days[week.first].date.day())));
      if (i > 0) {
        // A week's bytes bar must begin to the right of where the busy bar of the week before
        // begins.
        EXPECT_GT(number(bytesBars[i], "x"), number(busyBars[i - 1], "x"));
      }
    }
  }
}

// The daily chart has a column a day up to a month's days; a calendar
// comes with more than two months' days. Shorter periods' pages carry
// none of the long period's style.
TEST(HtmlCalendar, OnlyALongPeriodHasWeeksAndACalendar) {
  // The lengths stand on both sides of each limit: 31 and 32 for the change from days to weeks, 62
  // and 63 for the calendar.
  const struct {
    int days;
    bool weeks;
    bool calendar;
  } cases[] = {
      {2, false, false}, {31, false, false}, {32, true, false}, {62, true, false}, {63, true, true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.days);
    const LongPeriod fixture("2025-03-31", testCase.days);
    const std::string text = pageOf(fixture.report());
    const PageCheck page = testing::checkPage(text);
    ASSERT_EQ(page.errors, "");
    const nlohmann::json& charts = page.contents["charts"];
    const nlohmann::json* dayChart = chartLabelled(charts, "Bytes and busy share of each day");
    // The two charts exclude each other: the one by day is missing exactly where the one by week
    // is there.
    EXPECT_EQ(dayChart == nullptr, testCase.weeks);
    EXPECT_EQ(chartLabelled(charts, "Bytes and busy share of each week") != nullptr, testCase.weeks);
    if (dayChart != nullptr) {
      int columns = 0;
      for (const nlohmann::json& element : (*dayChart)["elements"]) {
        // The daily chart has one bar of class k-in a day, so counting them counts the columns.
        columns += element["class"] == "k-in" ? 1 : 0;
      }
      EXPECT_EQ(columns, testCase.days);
    }
    EXPECT_EQ(chartLabelled(charts, "Busy share of each day") != nullptr, testCase.calendar);
    std::vector<std::string> sections = {"graph", "work-load", "traffic", "mailers", "daily"};
    if (testCase.calendar) sections.push_back("calendar");
    // The whole list is compared, so the order counts as well, with the calendar as the last
    // section.
    EXPECT_EQ(page.contents["sections"].get<std::vector<std::string>>(), sections);
    // The style of the shades comes with the weeks, so pages of 32 and 62 days have it although
    // they show no calendar.
    EXPECT_EQ(text.find(".busy0") != std::string::npos, testCase.weeks);
    EXPECT_EQ(page.contents["tables"].contains("calendar"), testCase.calendar);
  }
}

}  // namespace
}  // namespace quillmet
