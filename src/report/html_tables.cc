/*
 * Prints figures that other code has computed as HTML tables, straight to the output from top to
 * bottom with nothing held back. Each writer outside the unnamed namespace emits one table; the
 * shorter rows are built in its loop, the longer ones by a row helper. Heads and rows are written
 * apart, so a column added, dropped or moved has to change in both, and in the total row where
 * there is one. Mailer names and dates pass through writeHtmlText, while the print formats take
 * numbers and the program's own labels and class names.
 */
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "day/sort_order.h"
#include "report/html_parts.h"
#include "report/html_report.h"

namespace quillmet::html {

namespace {

// A row of the work-load table; cssClass names the swatch, if any.
void writeWorkloadRow(ReportOutput& out, const char* cssClass, const char* name,
                      const WorkloadRow& row, bool hasWorkShare) {
  out.print("<tr><th scope=\"row\">");
  if (cssClass != nullptr) out.print("<span class=\"swatch %s\"></span>", cssClass);
  out.print("%s</th><td class=\"num\" data-minutes=\"%ld\">", name, static_cast<long>(row.minutes));
  writeHoursAndMinutes(out, row.minutes);
  if (hasWorkShare) {
    // The print formats need a doubled percent sign to put out one.
    out.print("</td><td class=\"num\">%ld%%</td>", static_cast<long>(row.workShare));
  } else {
    // An em dash in UTF-8. The cell is written even without a share, or the day share would slip
    // one column to the left.
    out.print("</td><td class=\"num\">\xE2\x80\x94</td>");
  }
  out.print("<td class=\"num\">%ld%%</td></tr>\n", static_cast<long>(row.dayShare));
}

// Hours, minutes and seconds, as the text table writes them.
void writeOnlineTimeCell(ReportOutput& out, std::int64_t online) {
  // The plain seconds go into data-sort because the script turns the key of a numeric column into
  // a number, and a text with colons gives none. Hours are not wrapped at a day: 90061 seconds
  // show as 25:01:01.
  out.print("<td class=\"num\" data-sort=\"%lld\">%02lld:%02lld:%02lld</td>",
            static_cast<long long>(online), static_cast<long long>(online / 3600),
            static_cast<long long>(online % 3600 / 60), static_cast<long long>(online % 60));
}

void writeMailerCell(ReportOutput& out, const MailerStrings& mailer) {
  out.print("<td class=\"mailer\"><b>");
  writeHtmlText(out, mailerText(mailer.name));
  out.print("</b>");
  // Looping over pointers keeps the identity of the field, which the test for the muted style
  // below compares by address.
  for (const auto* field : {&mailer.version, &mailer.info}) {
    const std::string_view text = mailerText(*field);
    // An empty version or info leaves no span and no stray space behind.
    if (text.empty()) continue;
    out.print(field == &mailer.info ? " <span class=\"muted\">" : " <span>");
    writeHtmlText(out, text);
    out.print("</span>");
  }
  out.print("</td>");
}

// The cells follow the head in writeTrafficTable one for one. The sorting script picks a cell by
// the index of the clicked heading, so a cell out of place would sort the wrong figures.
void writeTrafficRow(ReportOutput& out, const TrafficRecord& record, const SystemNames* names) {
  out.print("<tr>");
  writeAddressCell(out, record.address, names);
  writeNumberCell(out, static_cast<std::int64_t>(record.bytesSent));
  writeNumberCell(out, static_cast<std::int64_t>(record.bytesReceived));
  writeNumberCell(out, record.sessions);
  writeNumberCell(out, static_cast<std::int64_t>(record.maxSpeed));
  writeNumberCell(out, static_cast<std::int64_t>(recordCps(record)));
  writeNumberCell(out, record.efficiency);
  writeOnlineTimeCell(out, record.onlineSeconds);
  writeMailerCell(out, record.mailer);
  out.print("</tr>\n");
}

// Every figure of the text table's total line, under the records' columns.
void writeTrafficTotalRow(ReportOutput& out, const TrafficTotals& totals) {
  out.print("<tr><th scope=\"row\">%ld systems</th>", static_cast<long>(totals.addresses));
  // The braced list needs one type for all its elements, hence the widening of the 32-bit figures.
  // Their order is that of writeTrafficRow.
  for (const std::int64_t figure : {totals.bytesSent, totals.bytesReceived,
                                    std::int64_t{totals.sessions}, std::int64_t{totals.highestSpeed},
                                    totals.cps(), std::int64_t{totals.efficiency}}) {
    writeNumberCell(out, figure);
  }
  writeOnlineTimeCell(out, totals.onlineSeconds);
  // Fills the mailer column, for which there is no total.
  out.print("<td></td></tr>");
}

// With total set, the label takes the place of the date and row.dateText is not read.
void writeDailyRow(ReportOutput& out, const DailyRow& row, bool total) {
  out.print(total ? "<tr><th scope=\"row\">Total" : "<tr><th scope=\"row\">");
  if (!total) writeHtmlText(out, row.dateText);
  out.print("</th>");
  for (const std::int64_t count : {row.outgoingCalls, row.incomingSessions, row.outgoingSessions,
                                   row.bytesReceived, row.bytesSent}) {
    writeNumberCell(out, count);
  }
  // Hours stay unpadded and may pass 24, as in a sum over days: 93784 seconds give 26:03:04.
  out.print("<td class=\"num\">%lld:%02lld:%02lld</td><td class=\"num\">%ld%%</td>"
            "<td class=\"num\">%ld%%</td><td>%s</td></tr>\n",
            static_cast<long long>(row.onlineSeconds / 3600),
            static_cast<long long>(row.onlineSeconds % 3600 / 60),
            static_cast<long long>(row.onlineSeconds % 60), static_cast<long>(row.busyShare),
            static_cast<long>(row.offlineShare), row.noLog ? "no log" : "");
}

}  // namespace

// The index of a slot is its clock hour. The number of days goes to freeSeconds because a period's
// slot sums the same hour of several days, so the time it could hold grows with them.
void writeHourTable(ReportOutput& out, const HourColumns& slots, int days) {
  out.print("<details>\n<summary>Minutes and seconds of each hour</summary>\n"
            "<div class=\"scroll\"><table class=\"hours\">\n<thead><tr><th scope=\"col\">Hour</th>");
  for (const TimeKind& kind : kTimeKinds) out.print("<th scope=\"col\" class=\"num\">%s</th>", kind.name);
  out.print("<th scope=\"col\" class=\"num\">%s</th></tr></thead>\n<tbody>\n", kFreeName);
  for (std::size_t hour = 0; hour < slots.size(); ++hour) {
    const HourColumn& slot = slots[hour];
    out.print("<tr><th scope=\"row\">%d:00</th>", static_cast<int>(hour));
    // Head and cells both walk kTimeKinds, and each kind's pointer to member picks its counter, so
    // the columns cannot get out of step.
    for (const TimeKind& kind : kTimeKinds) {
      out.print("<td class=\"num\" data-seconds=\"%d\">", slot.*kind.counter);
      writeMinutesAndSeconds(out, slot.*kind.counter);
      out.print("</td>");
    }
    out.print("<td class=\"num\" data-seconds=\"%ld\">", static_cast<long>(freeSeconds(slot, days)));
    writeMinutesAndSeconds(out, freeSeconds(slot, days));
    out.print("</td></tr>\n");
  }
  out.print("</tbody>\n</table></div>\n</details>\n");
}

void writeWorkloadTable(ReportOutput& out, const WorkloadTable& table, int days) {
  // The last heading names the hours covered: 7 days give "Of 168 hours".
  out.print("<div class=\"scroll\"><table class=\"workload\">\n<thead><tr><th scope=\"col\">Activity</th>"
            "<th scope=\"col\" class=\"num\">Time</th><th scope=\"col\" class=\"num\">Of work time</th>"
            "<th scope=\"col\" class=\"num\">Of %d hours</th></tr></thead>\n<tbody>\n",
            24 * days);
  // Paired with kTimeKinds by index, so this list must keep its order and have a row for each
  // kind; the loop runs to the size of kTimeKinds.
  const WorkloadRow* rows[] = {&table.outgoingCall, &table.outgoingSession, &table.incomingSession,
                               &table.spawn, &table.offline};
  for (std::size_t i = 0; i < std::size(kTimeKinds); ++i) {
    // Offline time is known by its counter, not by its position, and gets the dash instead of a
    // share of work time.
    const bool offline = kTimeKinds[i].counter == &HourColumn::offline;
    writeWorkloadRow(out, kTimeKinds[i].cssClass, kTimeKinds[i].name, *rows[i], !offline);
  }
  out.print("</tbody>\n<tfoot>\n");
  writeWorkloadRow(out, nullptr, "Busy", table.busy, true);
  writeWorkloadRow(out, kFreeClass, kFreeName, table.free, true);
  out.print("</tfoot>\n</table></div>\n");
}

// The script finds this table by its id, compares a column as numbers when its heading has the
// class num, and moves only the rows of the first tbody. The total row stays at the bottom because
// it is in the tfoot.
void writeTrafficTable(ReportOutput& out, const TrafficRecordList& records,
                       const TrafficTotals& totals, const SystemNames* names) {
  out.print("<div class=\"scroll\"><table class=\"traffic\" id=\"traffic-table\">\n<thead><tr>"
            "<th scope=\"col\">Address</th><th scope=\"col\" class=\"num\">Sent</th>"
            "<th scope=\"col\" class=\"num\">Received</th><th scope=\"col\" class=\"num\">Sessions</th>"
            "<th scope=\"col\" class=\"num\">Max speed</th><th scope=\"col\" class=\"num\">CPS</th>"
            "<th scope=\"col\" class=\"num\">Eff. %%</th><th scope=\"col\" class=\"num\">Online</th>"
            "<th scope=\"col\">Last mailer</th></tr></thead>\n<tbody>\n");
  for (const TrafficRecord& record : records.records) writeTrafficRow(out, record, names);
  out.print("</tbody>\n<tfoot>");
  writeTrafficTotalRow(out, totals);
  out.print("</tfoot>\n</table></div>\n<p class=\"total-traffic\">Total traffic: "
            "<data value=\"%lld\">",
            static_cast<long long>(totals.bytes()));
  writeGrouped(out, totals.bytes());
  out.print(" bytes</data></p>\n");
}

void writeMailerTable(ReportOutput& out, const MailerUsage& usage) {
  // Starting at 1 keeps the division below from dividing by zero.
  std::int32_t most = 1;
  for (const MailerCount& mailer : usage) most = std::max<std::int32_t>(most, mailer.addresses);
  out.print("<div class=\"scroll\"><table class=\"mailers\">\n<thead><tr>"
            "<th scope=\"col\">Mailer</th><th scope=\"col\" class=\"num\">Systems</th>"
            "<th scope=\"col\"><span class=\"muted\">Share</span></th></tr></thead>\n<tbody>\n");
  for (const MailerCount& mailer : usage) {
    out.print("<tr><th scope=\"row\">");
    writeHtmlText(out, mailerText(mailer.name));
    // Bars are scaled to the most used mailer, not to the sum: with 8 systems at the top, a mailer
    // on 3 gets 300 / 8, cut to 37%.
    out.print("</th><td class=\"num\">%d</td><td class=\"bar\"><span style=\"width:%ld%%\"></span>"
              "</td></tr>\n",
              mailer.addresses, static_cast<long>(mailer.addresses * 100 / most));
  }
  out.print("</tbody>\n</table></div>\n");
}

void writeDailyTable(ReportOutput& out, const DailySummary& summary) {
  out.print("<div class=\"scroll\"><table class=\"daily\">\n<thead><tr><th scope=\"col\">Day</th>"
            "<th scope=\"col\" class=\"num\">Outgoing calls</th>"
            "<th scope=\"col\" class=\"num\">Incoming sessions</th>"
            "<th scope=\"col\" class=\"num\">Outgoing sessions</th>"
            "<th scope=\"col\" class=\"num\">Received</th><th scope=\"col\" class=\"num\">Sent</th>"
            "<th scope=\"col\" class=\"num\">Online</th><th scope=\"col\" class=\"num\">Busy</th>"
            "<th scope=\"col\" class=\"num\">Offline</th><th scope=\"col\"></th></tr></thead>\n"
            "<tbody>\n");
  for (const DailyRow& row : summary.days) writeDailyRow(out, row, false);
  out.print("</tbody>\n<tfoot>\n");
  // The total comes ready from the summary; nothing is added up here.
  writeDailyRow(out, summary.total, true);
  out.print("</tfoot>\n</table></div>\n");
}

}  // namespace quillmet::html
