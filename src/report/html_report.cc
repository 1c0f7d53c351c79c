// The page: its head with the style sheet, the header, the summary, the
// sections of the show-list in their order, and the footer with the script.
// What the sections draw is in the files html_parts.h names.
#include "report/html_report.h"

#include <cstdint>

#include "day/sort_order.h"
#include "report/day_figures.h"
#include "report/html_parts.h"

namespace quillmet {

namespace {

// The hours of the day, or summed over the period's days.
HourColumns columnsOf(const DayReport& day) {
  return day.period != nullptr ? periodColumns(*day.period) : dayColumns(day.hours);
}

// The daily summary of a period too long for a column a day.
bool drawsWeeks(const DayReport& day) {
  return day.options.showDaily && day.period != nullptr &&
         day.period->days.size() > html::kMostDailyColumns;
}

bool drawsCalendar(const DayReport& day) {
  return day.options.showDaily && day.period != nullptr &&
         day.period->days.size() > html::kMostDaysWithoutCalendar;
}

void writeHead(ReportOutput& out, const DayReport& day) {
  out.print("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"generator\" content=\"quillmet %s\">\n"
            "<title>Station statistics for %s</title>\n<style>",
            day.programVersion, day.title());
  out.write(html::kStyle);
  if (drawsWeeks(day)) out.write(html::kLongPeriodStyle);
  out.print("</style>\n</head>\n<body>\n");
}

void writeHeader(ReportOutput& out, const DayReport& day) {
  const DayWindow& first = day.firstWindow();
  const DayWindow& last = day.lastWindow();
  // A day on which the clocks change has 23 or 25 hours.
  const long hours = static_cast<long>((last.endTime - first.startTime) / 3600);
  out.print("<header>\n<p class=\"kicker\">Station statistics</p>\n<h1>%s</h1>\n"
            "<p class=\"window\">%ld hours from ",
            day.title(), hours);
  html::writeTimeElement(out, first.startTime, first.startDateText);
  out.print(" to ");
  html::writeTimeElement(out, last.endTime, last.endDateText);
  out.print("</p>\n</header>\n");
}

void writeSummaryItem(ReportOutput& out, const char* label) {
  out.print("<li><span class=\"label\">%s</span><span class=\"value\">", label);
}

// The day at a glance, from the sections that are shown.
void writeSummary(ReportOutput& out, const DayReport& day) {
  if (!day.options.showWorkLoad && !day.options.showTraffic) return;
  out.print("<ul class=\"summary\">\n");
  if (day.options.showWorkLoad) {
    const WorkloadTable table =
        computeWorkloadTable(computeWorkloadTotals(columnsOf(day), day.days()), day.days());
    writeSummaryItem(out, "Busy");
    html::writeHoursAndMinutes(out, table.busy.minutes);
    out.print("</span></li>\n");
    writeSummaryItem(out, "In sessions");
    html::writeHoursAndMinutes(out, table.outgoingSession.minutes + table.incomingSession.minutes);
    out.print("</span></li>\n");
  }
  if (day.options.showTraffic) {
    const TrafficTotals totals = computeTrafficTotals(day.records);
    writeSummaryItem(out, "Remote systems");
    out.print("%ld</span></li>\n", static_cast<long>(totals.addresses));
    writeSummaryItem(out, "Traffic");
    html::writeByteSize(out, totals.bytes());
    out.print("</span></li>\n");
  }
  out.print("</ul>\n");
}

void writeGraphSection(ReportOutput& out, const DayReport& day) {
  HourColumns slots = columnsOf(day);
  for (HourColumn& slot : slots) normaliseColumn(slot, day.days());
  out.print("<section id=\"graph\">\n<h2>Work-load by hour <small>share of each clock hour</small></h2>\n");
  html::writeHourChart(out, slots, day.days(), day.title());
  html::writeHourTable(out, slots, day.days());
  out.print("</section>\n");
}

void writeWorkloadSection(ReportOutput& out, const DayReport& day) {
  const WorkloadTotals totals = computeWorkloadTotals(columnsOf(day), day.days());
  out.print("<section id=\"work-load\">\n<h2>Overall work-load</h2>\n");
  html::writeDayBar(out, totals, day.days());
  html::writeWorkloadTable(out, computeWorkloadTable(totals, day.days()), day.days());
  out.print("</section>\n");
}

void writeTrafficSection(ReportOutput& out, const DayReport& day) {
  out.print("<section id=\"traffic\">\n<h2>Traffic <small>sorted by %s</small></h2>\n",
            sortOrderFor(day.options.sortKey).name);
  html::writeTrafficTable(out, day.records, computeTrafficTotals(day.records), day.names);
  out.print("</section>\n");
}

void writeMailerSection(ReportOutput& out, const DayReport& day) {
  out.print("<section id=\"mailers\">\n<h2>Mailer usage <small>remote systems by the mailer they "
            "last used</small></h2>\n");
  html::writeMailerTable(out, computeMailerUsage(day.records));
  out.print("</section>\n");
}

void writeDailySection(ReportOutput& out, const DayReport& day) {
  const DailySummary summary = computeDailySummary(*day.period);
  out.print("<section id=\"daily\">\n<h2>Daily summary</h2>\n");
  html::writeDailyChart(out, summary);
  html::writeDailyTable(out, summary);
  out.print("</section>\n");
}

}  // namespace

void writeHtmlReport(ReportOutput& out, const DayReport& day) {
  writeHead(out, day);
  writeHeader(out, day);
  out.print("<main>\n");
  writeSummary(out, day);
  if (day.options.showGraph) writeGraphSection(out, day);
  if (day.options.showWorkLoad) writeWorkloadSection(out, day);
  if (day.options.showTraffic) writeTrafficSection(out, day);
  if (day.options.showMailers) writeMailerSection(out, day);
  if (day.options.showDaily && day.period != nullptr) writeDailySection(out, day);
  // Each further section comes here in the order of the text reports, drawn
  // in a file of its own as the calendar and the link section are.
  if (drawsCalendar(day)) html::writeCalendarSection(out, computeDailySummary(*day.period));
  if (day.links != nullptr) html::writeLinksSection(out, day, *day.links);
  out.print("</main>\n<footer>Written by quillmet %s from the mailer's log.</footer>\n<script>",
            day.programVersion);
  out.write(html::kScript);
  out.print("</script>\n</body>\n</html>\n");
}

}  // namespace quillmet
