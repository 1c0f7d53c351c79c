// The charts and the summary of the page as a parser reads them: every
// element inside its chart's viewBox, bars that end on the lines of their
// scale, and the summary's figures those of the JSON document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "day/period.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/link_report.h"
#include "support/captured_report.h"
#include "support/chart_check.h"
#include "support/day_fixture.h"
#include "support/document_check.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

using testing::pageOf;

using testing::CapturedReport;
using testing::DayFixture;
using testing::PageCheck;
using testing::number;
using testing::outsideItsViewBox;

std::string jsonOf(const DayReport& day) {
  CapturedReport report;
  writeJsonReport(report.out, day);
  return report.text();
}

// The charts of a valid page.
nlohmann::json chartsOf(const DayReport& day) {
  // A page with errors fails the test here without ending it, since a helper that returns a value
  // cannot use ASSERT. The empty array it gives back then trips the caller's own ASSERT on the
  // chart count or on the chart it looks up.
  const PageCheck check = testing::checkPage(pageOf(day));
  EXPECT_EQ(check.errors, "");
  return check.errors.empty() ? check.contents["charts"] : nlohmann::json::array();
}

// Finds the first chart whose label begins with start, or nullptr. The result points into charts,
// so the caller must keep that array in a variable for as long as it uses the pointer.
const nlohmann::json* chartLabelled(const nlohmann::json& charts, const std::string& start) {
  for (const nlohmann::json& chart : charts) {
    if (chart["label"].get<std::string>().starts_with(start)) return &chart;
  }
  return nullptr;
}

// A period of `days` days that ends on the fixture's day, each day with
// the fixture's hours and the given bytes.
struct PeriodFixture {
  DayFixture day;
  Period period;

  // The byte counts go to the days by index. Where there are fewer counts than days, the rest
  // receive 0, so {} gives a period with no bytes received.
  PeriodFixture(int days, const std::vector<std::int64_t>& bytesReceived) {
    period = makePeriod(day.window, days);
    for (std::size_t i = 0; i < period.days.size(); ++i) {
      PeriodDay& periodDay = period.days[i];
      // Days 1, 4, 7 and so on count as not found but keep their hours and bytes; the daily chart
      // test still expects a bar for day 1.
      periodDay.found = i % 3 != 1;  // some days without a line of the log
      periodDay.hours = day.hours;
      periodDay.activity.bytesReceived = i < bytesReceived.size() ? bytesReceived[i] : 0;
      // A day's total is therefore its received bytes plus 1000, and a case that wants a round
      // total subtracts 1000 first.
      periodDay.activity.bytesSent = 1000;
    }
    day.options.showDaily = true;
  }

  DayReport report() const {
    DayReport report = day.report();
    // The report holds a pointer to this fixture's period, so the fixture must outlive the report.
    report.period = &period;
    return report;
  }
};

// Two called systems, one of them failing every call.
struct LinkFixture {
  CategoryTable categories = testing::sessionEndMessages({{1098, "Session ended normally"}});
  LinkRecordList links;
  LinkFigures figures;

  LinkFixture() {
    const FtnAddress hub{2, 5020, 52, 0};
    // Five digits in each part, a far wider address to write than the hub's 2:5020/52.
    const FtnAddress far{32767, 32767, 32767, 32767};
    for (int i = 0; i < 12; ++i) links.countCall(hub);
    for (int i = 0; i < 9; ++i) links.countAnsweredCall(hub);
    links.countSession(hub, false, 0);
    links.countCall(far);
    // Must follow the counting above, as the figures are computed from links. It is an EXPECT
    // because ASSERT does not compile in a constructor.
    EXPECT_TRUE(computeLinkFigures(links, categories, figures));
  }
};

TEST(HtmlCharts, EveryElementLiesInsideItsViewBox) {
  DayFixture day;
  DayFixture overfull;
  // Slot 0 is exactly full. The others hold more than 3600 seconds: slot 4 has -20 + 4000 + 100 =
  // 4080 with a negative part, slot 9 has 6500 and slot 23 has 10800. A column as tall as such a
  // sum would rise past the full hour.
  overfull.hours.slots[0] = HourSlot{3600, 0, 0, 0, 0};
  overfull.hours.slots[4] = HourSlot{-20, 4000, 0, 0, 100};
  overfull.hours.slots[9] = HourSlot{3000, 3000, 0, 0, 500};
  overfull.hours.slots[23] = HourSlot{0, 0, 3600, 3600, 3600};
  DayFixture idle;
  idle.hours = HourTable();
  idle.records.records.clear();
  const PeriodFixture week(7, {5, 0, 700000, 123456789, 0, 1, 42});
  const PeriodFixture huge(3, {100000000000000000, 50000000000000000, 0});
  // With the 1000 bytes sent, the first day's total is exactly the 64-bit maximum, the largest
  // that does not overflow. The other 365 days have 1000 bytes.
  const PeriodFixture year(366, {std::numeric_limits<std::int64_t>::max() - 1000});
  const LinkFixture links;
  DayReport withLinks = day.report();
  withLinks.links = &links.figures;

  const struct {
    const char* name;
    DayReport report;
    // A day alone has 2 charts. A period adds the daily chart, the year also its calendar, and
    // link figures add one chart.
    std::size_t charts;
  } pages[] = {
      {"a day", day.report(), 2},
      {"hours over their time", overfull.report(), 2},
      {"a day without a line", idle.report(), 2},
      {"a week", week.report(), 3},
      {"days of 10^17 bytes", huge.report(), 3},
      {"a year, with its calendar", year.report(), 4},
      {"the link chart", withLinks, 3},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    const nlohmann::json charts = chartsOf(page.report);
    ASSERT_EQ(charts.size(), page.charts);
    for (const nlohmann::json& chart : charts) {
      SCOPED_TRACE(chart["label"].get<std::string>());
      // A chart without elements would pass the next check with nothing looked at.
      EXPECT_GT(chart["elements"].size(), 0u);
      EXPECT_EQ(outsideItsViewBox(chart), "");
    }
  }
}

// The check itself finds what lies outside.
TEST(HtmlCharts, TheViewBoxCheckFindsWhatLiesOutside) {
  // The rectangle fills the box and the line runs from corner to corner, so an element that
  // touches the border still counts as inside.
  const nlohmann::json inside = nlohmann::json::parse(R"({"viewBox": [0, 0, 100, 50], "elements": [
      {"tag": "rect", "x": 0, "y": 0, "width": 100, "height": 50},
      {"tag": "line", "x1": 100, "y1": 0, "x2": 0, "y2": 50},
      {"tag": "text", "x": 50, "y": 40, "anchor": "middle", "text": "100%"}]})");
  EXPECT_EQ(outsideItsViewBox(inside), "");
  // Each element breaks one rule: a right edge at 1 + 100 = 101, a negative height (30 - 24 = 6
  // would still be in the box, so the sign itself must be noticed), an end at y 51 of 50, a text
  // that runs left from x 10, and a text whose baseline at y 5 leaves too little room above.
  for (const char* element : {
           R"({"tag": "rect", "x": 1, "y": 0, "width": 100, "height": 50})",
           R"({"tag": "rect", "x": 0, "y": 30, "width": 10, "height": -24})",
           R"({"tag": "line", "x1": 0, "y1": 51, "x2": 0, "y2": 0})",
           R"({"tag": "text", "x": 10, "y": 40, "anchor": "end", "text": "100%"})",
           R"({"tag": "text", "x": 50, "y": 5, "anchor": "start", "text": "1"})",
       }) {
    // A fresh copy for each element, so that a fault found comes from this one and not from an
    // earlier case.
    nlohmann::json chart = inside;
    chart["elements"].push_back(nlohmann::json::parse(element));
    EXPECT_NE(outsideItsViewBox(chart), "") << element;
  }
}

// The y of the gridline that each share of the hour graph's scale labels.
std::vector<std::pair<int, double>> scaleOf(const nlohmann::json& chart) {
  // The gridlines are gathered in a pass of their own, so a label finds its line whatever the
  // order of the elements.
  std::vector<double> gridlines;
  for (const nlohmann::json& element : chart["elements"]) {
    if (element["group"] == "grid" && element["tag"] == "line") {
      gridlines.push_back(number(element, "y1"));
    }
  }
  std::vector<std::pair<int, double>> scale;
  for (const nlohmann::json& element : chart["elements"]) {
    const std::string text = element.value("text", "");
    // Elements without a text read as "" and drop out here. Without gridlines no label may go on,
    // as min_element would return the end of an empty vector.
    if (element["tag"] != "text" || !text.ends_with("%") || gridlines.empty()) continue;
    const double y = number(element, "y");
    // A label's y is that of its text, not of its line, so the closest gridline is taken. With
    // lines at 10 and 35, a label at 13 is 3 and 22 away and gets 10.
    const double nearest = *std::min_element(gridlines.begin(), gridlines.end(),
                                              [y](double a, double b) {
                                                return std::abs(a - y) < std::abs(b - y);
                                              });
    // stoi stops at the percent sign: "25%" gives 25.
    scale.emplace_back(std::stoi(text), nearest);
  }
  return scale;
}

struct FullHourCase {
  const char* name;
  // With 1 the report is of the day alone; with more it gets the period too.
  int days;
  int hour;
  HourSlot slot;  // of each day
  int share;      // the line of the scale the column reaches
};

// The expected share is the sum of the slot over 3600 seconds, held at 100: 900 gives 25, 1799 + 1
// gives 50, and 4000 + 100 still gives 100. In a period each day has the same slot, so the share
// is that of a single day.
TEST(HtmlCharts, AColumnEndsOnTheLineOfItsShare) {
  const FullHourCase cases[] = {
      {"a full hour of calls", 1, 3, {3600, 0, 0, 0, 0}, 100},
      {"a full hour of two kinds", 1, 5, {1800, 0, 0, 0, 1800}, 100},
      {"a full hour of three kinds", 1, 7, {0, 1200, 1200, 1200, 0}, 100},
      {"more than the hour", 1, 4, {0, 4000, 0, 0, 100}, 100},
      {"offline all the hour", 1, 23, {0, 0, 0, 0, 3600}, 100},
      {"a quarter of the hour", 1, 11, {0, 0, 900, 0, 0}, 25},
      {"half of it", 1, 12, {0, 0, 0, 1799, 1}, 50},
      {"full hours of a period", 2, 9, {0, 3600, 0, 0, 0}, 100},
      {"full hours of a week", 7, 0, {0, 0, 2000, 0, 1600}, 100},
  };
  for (const FullHourCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    PeriodFixture fixture(testCase.days, {});
    fixture.day.hours = HourTable();
    fixture.day.hours.slots[testCase.hour] = testCase.slot;
    // The fixture's constructor has already copied the old hours into the days, so the changed
    // table must be copied again.
    for (PeriodDay& day : fixture.period.days) day.hours = fixture.day.hours;
    DayReport report = fixture.day.report();
    if (testCase.days > 1) report.period = &fixture.period;
    const nlohmann::json charts = chartsOf(report);
    const nlohmann::json* graph = chartLabelled(charts, "How busy the station was");
    ASSERT_NE(graph, nullptr);

    const std::vector<std::pair<int, double>> scale = scaleOf(*graph);
    ASSERT_EQ(scale.size(), 5u);
    // -1 marks a line not found. The two ASSERT_GE below stop the test then, before a missing line
    // can be compared with the column.
    double shareLine = -1;
    double zeroLine = -1;
    for (const auto& [share, y] : scale) {
      if (share == testCase.share) shareLine = y;
      if (share == 0) zeroLine = y;
    }
    ASSERT_GE(shareLine, 0);
    ASSERT_GE(zeroLine, 0);

    // Matched at the start of the title, so hour 3 does not also take the column of 13:00 or
    // 23:00.
    const std::string title = std::to_string(testCase.hour) + ":00 to ";
    // In SVG y grows downwards: the top of the stacked rectangles is their smallest y, the bottom
    // their largest y + height. The starting values give way to the first rectangle, and the count
    // below catches a column with none.
    double top = zeroLine;
    double bottom = 0;
    int rectangles = 0;
    for (const nlohmann::json& element : (*graph)["elements"]) {
      if (element["tag"] != "rect" || !element.value("title", "").starts_with(title)) continue;
      top = std::min(top, number(element, "y"));
      bottom = std::max(bottom, number(element, "y") + number(element, "height"));
      ++rectangles;
    }
    EXPECT_GT(rectangles, 0);
    // Compared exactly, so a column that misses its line by a fraction of a unit fails.
    EXPECT_EQ(top, shareLine);
    EXPECT_EQ(bottom, zeroLine);
    for (const nlohmann::json& element : (*graph)["elements"]) {
      if (element["class"] == "axis") {
        EXPECT_EQ(number(element, "y1"), zeroLine);
      }
    }
  }
}

// The bars of the daily chart are of the busiest day's bytes, also where
// 160 times a day's bytes does not fit 64 bits.
TEST(HtmlCharts, DailyBarsOfHugeByteCountsStayInTheirChart) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  const struct {
    const char* name;
    std::vector<std::int64_t> bytes;  // received; each day also sent 1000
    // The busiest day gets 160 and the others their part of it, cut to a whole number: totals of
    // 4000, 2000 and 1000 give 160, 80 and 40, and a quarter of kMost comes just below 40, so 39.
    // Where kMost + 1000 does not fit, that day is expected at 0 and the second day sets the
    // scale.
    std::vector<int> heights;
  } cases[] = {
      {"10^17 bytes", {100000000000000000 - 1000, 50000000000000000 - 1000, 0}, {160, 80, 0}},
      {"the most 64 bits hold", {kMost - 1000, kMost / 4 - 1000, 0}, {160, 39, 0}},
      {"a total that wraps", {kMost, kMost / 2, 0}, {0, 160, 0}},
      {"small days", {3000, 1000, 0}, {160, 80, 40}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const PeriodFixture fixture(static_cast<int>(testCase.bytes.size()), testCase.bytes);
    const nlohmann::json charts = chartsOf(fixture.report());
    const nlohmann::json* daily = chartLabelled(charts, "Bytes and busy share");
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(outsideItsViewBox(*daily), "");
    std::vector<int> heights;
    for (const nlohmann::json& element : (*daily)["elements"]) {
      // Bars are gathered in the order of the page, those of height 0 too, so the comparison also
      // checks that there is one for each day and that the days are in order.
      if (element["tag"] == "rect" && element["class"] == "k-in") {
        heights.push_back(static_cast<int>(number(element, "height")));
      }
    }
    EXPECT_EQ(heights, testCase.heights);
  }
}

TEST(HtmlReport, SummaryShowsTheFiguresOfTheJsonDocument) {
  // The cases sit on both sides of a change of unit or digit: 1000 + 23 is one byte short of 1 KiB
  // and 1000 + 24 reaches it. Tenths are cut, not rounded: 7.3 MiB is 7654604.8 bytes, so 7654605
  // is the first count to show it.
  const struct {
    std::int64_t sent;
    std::int64_t received;
  } cases[] = {
      {0, 0},
      {1000, 23},
      {1000, 24},
      {7654321, 0},            // 7.2 MiB, never 6.2
      {7654605, 0},            // 7.3 MiB: 7475 KiB and a part of one more
      {7000000, 654321},       // 7.2 MiB across both directions
      {1048575, 0},            // 1023.9 KiB
      {1048576, 0},            // 1.0 MiB
      {1610612736, 1},         // 1.5 GiB
      {5000000000000, 7},      // 4.5 TiB
      {4000000000000000, 0},   // 3637.9 TiB: no larger unit
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(std::to_string(testCase.sent) + " and " + std::to_string(testCase.received));
    DayFixture day;
    // One record is left, so the day's traffic is just this case's two numbers.
    day.records.records.resize(1);
    day.records.records[0].bytesSent = testCase.sent;
    day.records.records[0].bytesReceived = testCase.received;
    const PageCheck page = testing::checkPage(pageOf(day.report()));
    ASSERT_EQ(page.errors, "");
    const nlohmann::json document = testing::parseJson(jsonOf(day.report()));
    EXPECT_EQ(testing::summaryDifferences(page.contents["summary"], document), "");
    EXPECT_EQ(page.contents["summary"].size(), 4u);
  }
}

// The comparison itself finds a summary that is off.
TEST(HtmlReport, SummaryCheckFindsWrongFigures) {
  const DayFixture day;
  const nlohmann::json document = testing::parseJson(jsonOf(day.report()));
  const PageCheck page = testing::checkPage(pageOf(day.report()));
  ASSERT_EQ(page.errors, "");
  const nlohmann::json summary = page.contents["summary"];
  // The untouched summary must agree first; otherwise the differences below could come from
  // something other than the changed value.
  ASSERT_EQ(testing::summaryDifferences(summary, document), "");
  const struct {
    const char* label;
    const char* value;
  } wrong[] = {
      {"Traffic", "0.8 MiB"},    // 927,495 bytes are 905.7 KiB
      {"Traffic", "905.6 KiB"},
      {"Traffic", "905.7 MiB"},
      {"Traffic", "927,494 bytes"},
      {"Busy", "1h 21'"},
      {"In sessions", "0h 02'"},
      {"Remote systems", "3"},
  };
  for (const auto& change : wrong) {
    nlohmann::json changed = summary;
    // The label has to match a key of the summary exactly, as operator[] would add a new entry for
    // an unknown one and leave the real figure unchanged.
    changed[change.label] = change.value;
    EXPECT_NE(testing::summaryDifferences(changed, document), "") << change.value;
  }
}

}  // namespace
}  // namespace quillmet
