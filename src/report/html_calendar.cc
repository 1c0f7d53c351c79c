// The calendar of a long period: a cell for each day in columns of weeks,
// Monday at the top, shaded in tenths of the day's busy share, with the
// day's traffic in its title; and for print the same figures in a table
// of a row a week, since paper shows no titles.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "report/html_parts.h"
#include "report/html_report.h"

namespace quillmet::html {

namespace {

// Cells of 15 units, 18 apart, right of the weekdays' names and below the
// months' names, which hold also the larger text of narrow screens.
constexpr int kCellsLeft = 32;
constexpr int kCellsTop = 32;
constexpr int kCellPitch = 18;
constexpr int kCellSize = 15;
constexpr int kMonthBaseline = 26;
// A month's name, left-aligned on its week, takes three columns in the
// 26-unit text of narrow screens.
constexpr std::size_t kMonthLabelWeeks = 3;

// Each day's date, in the order of the summary's days.
std::vector<CalendarDate> datesOf(const DailySummary& summary) {
  std::vector<CalendarDate> dates;
  dates.reserve(summary.days.size());
  for (const DailyRow& row : summary.days) dates.push_back(calendarDateOf(row.startTime));
  return dates;
}

// 0 for a day without busy time, 1 for up to a tenth of its hours, ...,
// 10 for more than nine tenths.
int shadeOf(std::int32_t busyShare) { return std::clamp((busyShare + 9) / 10, 0, 10); }

void writeDayClass(ReportOutput& out, const DailyRow& row) {
  if (row.noLog) {
    out.print(" class=\"no-log\"");
  } else {
    out.print(" class=\"busy%d\"", shadeOf(row.busyShare));
  }
}

// "Wed 1 Jan 2025: 174.6 MiB received, 166.2 MiB sent, 2,474 sessions;
// busy 46%", or "...: no log".
void writeDayTitle(ReportOutput& out, const DailyRow& row, const CalendarDate& date) {
  out.print("<title>%s ", weekdayAbbreviation(date.weekday));
  writeHtmlText(out, row.dateText);
  if (row.noLog) {
    out.print(": no log</title>");
    return;
  }
  out.print(": ");
  writeByteSize(out, row.bytesReceived);
  out.print(" received, ");
  writeByteSize(out, row.bytesSent);
  out.print(" sent, ");
  writeGrouped(out, row.incomingSessions + row.outgoingSessions);
  out.print(" sessions; busy %ld%%</title>", static_cast<long>(row.busyShare));
}

void writeMonthLabels(ReportOutput& out, const std::vector<PeriodWeek>& weeks,
                      std::int64_t columns) {
  const std::vector<bool> naming = weeksNamingTheirMonth(weeks, kMonthLabelWeeks);
  for (std::size_t i = 0; i < weeks.size(); ++i) {
    const std::int64_t column = weeks[i].firstDate.week - weeks.front().firstDate.week;
    if (!naming[i] || column + static_cast<std::int64_t>(kMonthLabelWeeks) > columns) continue;
    out.print("<text x=\"%ld\" y=\"%d\">%s</text>",
              static_cast<long>(kCellsLeft + column * kCellPitch), kMonthBaseline,
              monthAbbreviation(weeks[i].firstDate.month));
  }
  out.print("\n");
}

void writeWeekdayLabels(ReportOutput& out) {
  for (const int weekday : {0, 2, 4}) {
    out.print("<text class=\"weekday\" x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>",
              kCellsLeft - 5, kCellsTop + weekday * kCellPitch + 12, weekdayAbbreviation(weekday));
  }
  out.print("\n");
}

void writeLegend(ReportOutput& out) {
  out.print("<figcaption><ul class=\"legend\"><li class=\"calendar-key\">Busy 0%%");
  for (int shade = 0; shade <= 10; ++shade) out.print("<span class=\"swatch busy%d\"></span>", shade);
  out.print("100%%</li><li><span class=\"swatch no-log\"></span>No log</li></ul></figcaption>\n");
}

void writeCalendarChart(ReportOutput& out, const DailySummary& summary,
                        const std::vector<CalendarDate>& dates,
                        const std::vector<PeriodWeek>& weeks) {
  const std::int64_t firstWeek = weeks.front().firstDate.week;
  const std::int64_t columns = weeks.back().firstDate.week - firstWeek + 1;
  const long width = static_cast<long>(kCellsLeft + columns * kCellPitch);
  const int height = kCellsTop + 7 * kCellPitch;
  out.print("<figure>\n<svg class=\"calendar\" width=\"%ld\" viewBox=\"0 0 %ld %d\" role=\"img\" "
            "aria-label=\"Busy share of each day, a column a week\">\n",
            width, width, height);
  writeMonthLabels(out, weeks, columns);
  writeWeekdayLabels(out);
  for (std::size_t i = 0; i < summary.days.size(); ++i) {
    const DailyRow& row = summary.days[i];
    const CalendarDate& date = dates[i];
    out.print("<rect");
    writeDayClass(out, row);
    out.print(" x=\"%ld\" y=\"%d\" width=\"%d\" height=\"%d\" data-date=\"",
              static_cast<long>(kCellsLeft + (date.week - firstWeek) * kCellPitch),
              kCellsTop + date.weekday * kCellPitch, kCellSize, kCellSize);
    writeIsoDate(out, date);
    out.print("\">");
    writeDayTitle(out, row, date);
    out.print("</rect>\n");
  }
  out.print("</svg>\n");
  writeLegend(out);
  out.print("</figure>\n");
}

void writeTableCell(ReportOutput& out, const DailyRow& row, const CalendarDate& date) {
  out.print("<td");
  writeDayClass(out, row);
  out.print(" data-date=\"");
  writeIsoDate(out, date);
  out.print("\"><b>%ld</b> ", static_cast<long>(date.day));
  if (row.noLog) {
    out.print("no log</td>");
    return;
  }
  out.print("%ld%%<small>", static_cast<long>(row.busyShare));
  writeByteSize(out, std::max<std::int64_t>(addWrapping(row.bytesReceived, row.bytesSent), 0));
  out.print("</small></td>");
}

// A row a week, its days under their weekdays, named by its first day.
void writeCalendarTable(ReportOutput& out, const DailySummary& summary,
                        const std::vector<CalendarDate>& dates,
                        const std::vector<PeriodWeek>& weeks) {
  out.print("<div class=\"scroll calendar-print\"><table class=\"calendar\">\n<thead><tr>"
            "<th scope=\"col\">Week</th>");
  for (int weekday = 0; weekday < 7; ++weekday) {
    out.print("<th scope=\"col\">%s</th>", weekdayAbbreviation(weekday));
  }
  out.print("</tr></thead>\n<tbody>\n");
  for (const PeriodWeek& week : weeks) {
    out.print("<tr><th scope=\"row\">");
    writeHtmlText(out, summary.days[week.firstDay].dateText);
    out.print("</th>");
    // The day under each weekday, if the period holds it.
    constexpr std::size_t kNone = ~std::size_t{0};
    std::size_t days[7] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    for (std::size_t day = week.firstDay; day < week.firstDay + week.dayCount; ++day) {
      days[dates[day].weekday] = day;
    }
    for (const std::size_t day : days) {
      if (day == kNone) {
        out.print("<td></td>");
      } else {
        writeTableCell(out, summary.days[day], dates[day]);
      }
    }
    out.print("</tr>\n");
  }
  out.print("</tbody>\n</table></div>\n");
}

}  // namespace

void writeCalendarSection(ReportOutput& out, const DailySummary& summary) {
  if (summary.days.empty()) return;
  const std::vector<CalendarDate> dates = datesOf(summary);
  const std::vector<PeriodWeek> weeks = weeksOf(summary);
  out.print("<section id=\"calendar\">\n<h2>Calendar <small>busy share of each day</small></h2>\n");
  writeCalendarChart(out, summary, dates, weeks);
  writeCalendarTable(out, summary, dates, weeks);
  out.print("</section>\n");
}

}  // namespace quillmet::html
