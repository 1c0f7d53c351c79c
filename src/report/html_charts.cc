#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "report/html_parts.h"
#include "report/html_report.h"

namespace quillmet::html {

namespace {

// The hour graph: 24 columns of kColumnWidth, an hour's 3600 seconds
// kPlotHeight high (15 seconds a unit), below a margin and beside the
// scale. The margin holds the top label of the scale also in the 20-unit
// text of narrow screens.
constexpr int kPlotLeft = 64;
constexpr int kPlotTop = 16;
constexpr int kColumnWidth = 29;
constexpr int kBarWidth = 23;
constexpr int kPlotHeight = 240;
constexpr int kSecondsPerUnit = 15;
constexpr int kGraphWidth = kPlotLeft + 24 * kColumnWidth + 12;
constexpr int kGraphHeight = kPlotTop + kPlotHeight + 36;
constexpr std::int32_t kDayMinutes = 1440;

void writeLegend(ReportOutput& out, bool withFree) {
  out.print("<ul class=\"legend\">");
  for (const TimeKind& kind : kTimeKinds) {
    out.print("<li><span class=\"swatch %s\"></span>%s</li>", kind.cssClass, kind.name);
  }
  if (withFree) out.print("<li><span class=\"swatch %s\"></span>%s</li>", kFreeClass, kFreeName);
  out.print("</ul>\n");
}

void writeGraphScale(ReportOutput& out) {
  out.print("<g class=\"grid\">");
  for (int quarter = 0; quarter <= 4; ++quarter) {
    const int y = kPlotTop + kPlotHeight - quarter * kPlotHeight / 4;
    out.print("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>", kPlotLeft, y,
              kPlotLeft + 24 * kColumnWidth, y);
  }
  out.print("</g>\n");
  for (int quarter = 0; quarter <= 4; ++quarter) {
    const int y = kPlotTop + kPlotHeight - quarter * kPlotHeight / 4;
    out.print("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%d%%</text>", kPlotLeft - 6, y + 4,
              quarter * 25);
  }
  for (int hour = 0; hour < 24; hour += 2) {
    out.print("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%d</text>",
              kPlotLeft + hour * kColumnWidth + kColumnWidth / 2, kPlotTop + kPlotHeight + 22, hour);
  }
  out.print("\n");
}

// One column of `days` days: the kinds stacked from the bottom, each
// rectangle ending where the running sum of seconds ends, so that no gap
// opens between them.
void writeGraphColumn(ReportOutput& out, int hour, const HourColumn& slot, int days) {
  const int x = kPlotLeft + hour * kColumnWidth + (kColumnWidth - kBarWidth) / 2;
  const int base = kPlotTop + kPlotHeight;
  const std::int32_t unit = kSecondsPerUnit * days;
  std::int32_t below = 0;
  for (const TimeKind& kind : kTimeKinds) {
    const std::int32_t seconds = slot.*kind.counter;
    if (seconds <= 0) continue;
    const std::int32_t top = std::min<std::int32_t>(below + seconds, 3600 * days);
    const int bottomEdge = base - below / unit;
    const int y = base - top / unit;
    below = top;
    const int height = bottomEdge - y;
    if (height <= 0) continue;
    out.print("<rect class=\"%s\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"><title>%d:00 to %d:00, %s: ",
              kind.cssClass, x, y, kBarWidth, height, hour, hour + 1, kind.name);
    writeMinutesAndSeconds(out, seconds);
    out.print("</title></rect>");
  }
}

}  // namespace

void writeHourChart(ReportOutput& out, const HourColumns& normalised, int days,
                    const char* title) {
  out.print("<figure>\n<svg class=\"chart\" viewBox=\"0 0 %d %d\" role=\"img\" "
            "aria-label=\"How busy the station was in each hour of %s\">\n",
            kGraphWidth, kGraphHeight, title);
  writeGraphScale(out);
  for (std::size_t hour = 0; hour < normalised.size(); ++hour) {
    writeGraphColumn(out, static_cast<int>(hour), normalised[hour], days);
    out.print("\n");
  }
  out.print("<line class=\"axis\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>\n</svg>\n"
            "<figcaption>",
            kPlotLeft, kPlotTop + kPlotHeight, kPlotLeft + 24 * kColumnWidth, kPlotTop + kPlotHeight);
  writeLegend(out, false);
  out.print("</figcaption>\n</figure>\n");
}

// The minutes of the day, or of the period's days, side by side, and what
// they leave free; activities that overlap to more than all the hours are
// drawn to their own length.
void writeDayBar(ReportOutput& out, const WorkloadTotals& totals, int days) {
  const std::int32_t minutes[] = {totals.outgoingCall, totals.outgoingSession,
                                  totals.incomingSession, totals.spawn, totals.offline};
  std::int32_t used = 0;
  for (std::int32_t part : minutes) used += std::max<std::int32_t>(part, 0);
  const std::int32_t length = std::max(used, kDayMinutes * days);
  out.print("<svg class=\"daybar\" viewBox=\"0 0 %ld 10\" preserveAspectRatio=\"none\" role=\"img\" "
            "aria-label=\"The day's time by activity\">",
            static_cast<long>(length));
  std::int32_t left = 0;
  for (std::size_t i = 0; i < std::size(kTimeKinds); ++i) {
    if (minutes[i] <= 0) continue;
    out.print("<rect class=\"%s\" x=\"%ld\" y=\"0\" width=\"%ld\" height=\"10\"><title>%s: ",
              kTimeKinds[i].cssClass, static_cast<long>(left), static_cast<long>(minutes[i]),
              kTimeKinds[i].name);
    writeHoursAndMinutes(out, minutes[i]);
    out.print("</title></rect>");
    left += minutes[i];
  }
  if (left < length) {
    out.print("<rect class=\"%s\" x=\"%ld\" y=\"0\" width=\"%ld\" height=\"10\"><title>%s: ",
              kFreeClass, static_cast<long>(left), static_cast<long>(length - left), kFreeName);
    writeHoursAndMinutes(out, length - left);
    out.print("</title></rect>");
  }
  out.print("</svg>\n<div class=\"daybar-scale\" aria-hidden=\"true\">");
  for (int quarter = 0; quarter <= 4; ++quarter) out.print("<span>%dh</span>", quarter * 6 * days);
  out.print("</div>\n");
}

namespace {

// The daily chart: for each day a bar of its bytes, received and sent, of
// the most of any day, and beside it a bar of its busy share of its hours.
constexpr int kDailyPlotHeight = 160;
constexpr int kDailyColumnWidth = 30;

// A day's bytes as the text reports total them, wrapping at 64 bits; a
// total that wrapped below 0 draws no bar.
std::int64_t dayBytes(const DailyRow& row) {
  return std::max<std::int64_t>(addWrapping(row.bytesReceived, row.bytesSent), 0);
}

// The lines of the scale and its shares, which both the bars of the bytes
// and those of the busy share are drawn to.
void writeDailyScale(ReportOutput& out, int width, int base) {
  out.print("<g class=\"grid\">");
  for (int quarter = 0; quarter <= 4; ++quarter) {
    const int y = base - quarter * kDailyPlotHeight / 4;
    out.print("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>", kPlotLeft, y, width - 12, y);
  }
  out.print("</g>\n");
  for (int quarter = 0; quarter <= 4; ++quarter) {
    out.print("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%d%%</text>", kPlotLeft - 6,
              base - quarter * kDailyPlotHeight / 4 + 4, quarter * 25);
  }
}

void writeDailyAxis(ReportOutput& out, int width, int base, const char* unit) {
  out.print("<line class=\"axis\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>\n</svg>\n"
            "<figcaption><ul class=\"legend\"><li><span class=\"swatch k-in\"></span>Bytes, of "
            "the busiest %s's</li><li><span class=\"swatch k-off\"></span>Busy</li></ul>"
            "</figcaption>\n</figure>\n",
            kPlotLeft, base, width - 12, base, unit);
}

// The height of a bar of `bytes` of the most; up to 160 times a count of
// 63 bits: in 128.
int bytesBarHeight(std::int64_t bytes, std::int64_t most) {
  return static_cast<int>(static_cast<Int128>(bytes) * kDailyPlotHeight / most);
}

void writeDaysChart(ReportOutput& out, const DailySummary& summary) {
  std::int64_t most = 1;
  for (const DailyRow& row : summary.days) most = std::max(most, dayBytes(row));
  const int width = kPlotLeft + static_cast<int>(summary.days.size()) * kDailyColumnWidth + 12;
  const int base = kPlotTop + kDailyPlotHeight;
  out.print("<figure>\n<svg class=\"chart\" viewBox=\"0 0 %d %d\" role=\"img\" "
            "aria-label=\"Bytes and busy share of each day\">\n",
            width, base + 36);
  writeDailyScale(out, width, base);
  for (std::size_t day = 0; day < summary.days.size(); ++day) {
    const DailyRow& row = summary.days[day];
    const int x = kPlotLeft + static_cast<int>(day) * kDailyColumnWidth + 3;
    const std::int64_t bytes = dayBytes(row);
    const int bytesHeight = bytesBarHeight(bytes, most);
    const int busyHeight = std::clamp(row.busyShare, 0, 100) * kDailyPlotHeight / 100;
    out.print("<rect class=\"k-in\" x=\"%d\" y=\"%d\" width=\"13\" height=\"%d\"><title>",
              x, base - bytesHeight, bytesHeight);
    writeHtmlText(out, row.dateText);
    out.print(": ");
    writeByteSize(out, bytes);
    out.print("</title></rect><rect class=\"k-off\" x=\"%d\" y=\"%d\" width=\"9\" height=\"%d\">"
              "<title>",
              x + 14, base - busyHeight, busyHeight);
    writeHtmlText(out, row.dateText);
    out.print(": busy %ld%%%s</title></rect>", static_cast<long>(row.busyShare),
              row.noLog ? ", no log" : "");
    out.print("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%.2s</text>\n",
              x + 12, base + 22, row.dateText);
  }
  writeDailyAxis(out, width, base, "day");
}

// The weekly chart: a column a week, as wide as a day's while the weeks
// fit the width of a month's daily chart, and narrower for more, down to
// room for two digits under each. Its width is also the chart's own, so
// that a few weeks are not blown up to the page's width.
constexpr int kWeekColumnsWidth = static_cast<int>(kMostDailyColumns) * kDailyColumnWidth;
constexpr int kNarrowestWeekColumn = 17;
// The month under a column takes the room of two: "Sep" in the larger text
// of narrow screens.
constexpr std::size_t kMonthLabelWeeks = 2;

std::int64_t weekBytes(const PeriodWeek& week) {
  return std::max<std::int64_t>(addWrapping(week.bytesReceived, week.bytesSent), 0);
}

// "6 Jan 2025 to 12 Jan 2025", or the one day of a week that the period
// holds only one day of.
void writeWeekDates(ReportOutput& out, const DailySummary& summary, const PeriodWeek& week) {
  writeHtmlText(out, summary.days[week.firstDay].dateText);
  if (week.dayCount < 2) return;
  out.print(" to ");
  writeHtmlText(out, summary.days[week.firstDay + week.dayCount - 1].dateText);
}

void writeWeeksChart(ReportOutput& out, const DailySummary& summary) {
  const std::vector<PeriodWeek> weeks = weeksOf(summary);
  const int count = static_cast<int>(weeks.size());
  const int column = std::clamp(kWeekColumnsWidth / std::max(count, 1), kNarrowestWeekColumn,
                                kDailyColumnWidth);
  const int bytesWidth = (column - 4) * 3 / 5;
  const int busyWidth = column - 5 - bytesWidth;
  const int width = kPlotLeft + count * column + 12;
  const int base = kPlotTop + kDailyPlotHeight;
  std::int64_t most = 1;
  for (const PeriodWeek& week : weeks) most = std::max(most, weekBytes(week));
  const std::vector<bool> naming = weeksNamingTheirMonth(weeks, kMonthLabelWeeks);
  out.print("<figure>\n<svg class=\"chart weeks\" width=\"%d\" viewBox=\"0 0 %d %d\" "
            "role=\"img\" aria-label=\"Bytes and busy share of each week\">\n",
            width, width, base + 40);
  writeDailyScale(out, width, base);
  for (int i = 0; i < count; ++i) {
    const PeriodWeek& week = weeks[static_cast<std::size_t>(i)];
    const int x = kPlotLeft + i * column + 2;
    const std::int64_t bytes = weekBytes(week);
    const int bytesHeight = bytesBarHeight(bytes, most);
    const int busyHeight = std::clamp(week.busyShare, 0, 100) * kDailyPlotHeight / 100;
    out.print("<rect class=\"k-in\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
              "data-bytes=\"%lld\"><title>",
              x, base - bytesHeight, bytesWidth, bytesHeight, static_cast<long long>(bytes));
    writeWeekDates(out, summary, week);
    out.print(": ");
    writeByteSize(out, bytes);
    out.print("</title></rect><rect class=\"k-off\" x=\"%d\" y=\"%d\" width=\"%d\" "
              "height=\"%d\" data-busy=\"%ld\" data-days=\"%zu\"><title>",
              x + bytesWidth + 1, base - busyHeight, busyWidth, busyHeight,
              static_cast<long>(week.busyShare), week.dayCount);
    writeWeekDates(out, summary, week);
    const std::size_t logged = week.dayCount - static_cast<std::size_t>(week.daysWithoutLog);
    if (logged == 0) {
      out.print(": no log");
    } else {
      out.print(": busy %ld%%, the mean of %zu day%s", static_cast<long>(week.busyShare), logged,
                logged == 1 ? "" : "s");
      if (week.daysWithoutLog > 0) out.print(" with a log");
    }
    const int middle = x + (column - 4) / 2;
    out.print("</title></rect><text class=\"day-of-month\" x=\"%d\" y=\"%d\" "
              "text-anchor=\"middle\">%ld</text>",
              middle, base + 16, static_cast<long>(week.firstDate.day));
    if (naming[static_cast<std::size_t>(i)]) {
      out.print("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>", middle, base + 32,
                monthAbbreviation(week.firstDate.month));
    }
    out.print("\n");
  }
  writeDailyAxis(out, width, base, "week");
}

}  // namespace

void writeDailyChart(ReportOutput& out, const DailySummary& summary) {
  if (summary.days.size() > kMostDailyColumns) {
    writeWeeksChart(out, summary);
  } else {
    writeDaysChart(out, summary);
  }
}

}  // namespace quillmet::html
