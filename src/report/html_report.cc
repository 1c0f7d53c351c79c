#include "report/html_report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "day/ftn_address.h"
#include "day/sort_order.h"
#include "report/cp437.h"
#include "report/day_figures.h"
#include "report/link_report.h"

namespace quillmet {

namespace {

constexpr const char kStyle[] = R"css(
:root {
  color-scheme: light dark;
  --ink: #1c232c; --muted: #5d6875; --page: #eef1f5; --paper: #ffffff; --line: #dde2e8;
  --accent: #2563a8; --zebra: rgba(120, 130, 145, .07);
  --call: #2563a8; --out: #2f9e6b; --in: #e29a2d; --spawn: #8b5cc4; --off: #a2abb6; --free: #e8ecf1;
  --fail: #d0453d;
}
@media (prefers-color-scheme: dark) {
  :root {
    --ink: #e4e8ee; --muted: #9aa6b3; --page: #11151b; --paper: #1a2028; --line: #2d3542;
    --accent: #6ea6e8; --zebra: rgba(255, 255, 255, .04); --call: #4d8fd8; --off: #66707c; --free: #262d37;
  }
}
* { box-sizing: border-box; }
body {
  margin: 0; background: var(--page); color: var(--ink);
  font: 16px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
}
header, main, footer { max-width: 68rem; margin: 0 auto; padding: 0 1rem; }
header { padding-top: 1.5rem; }
.kicker { margin: 0; color: var(--accent); font-size: .78rem; font-weight: 650; letter-spacing: .06em; text-transform: uppercase; }
h1 { margin: .1rem 0 .2rem; font-size: 1.8rem; line-height: 1.2; }
.window { margin: 0 0 1rem; color: var(--muted); }
.summary { display: grid; grid-template-columns: repeat(auto-fit, minmax(10rem, 1fr)); gap: .75rem; margin: 0 0 1rem; padding: 0; list-style: none; }
.summary li, section { background: var(--paper); border: 1px solid var(--line); border-radius: 10px; }
.summary li { padding: .65rem .9rem; }
.summary .label { display: block; color: var(--muted); font-size: .8rem; }
.summary .value { font-size: 1.4rem; font-weight: 650; font-variant-numeric: tabular-nums; }
section { margin: 0 0 1rem; padding: 1rem 1.25rem 1.25rem; }
h2 { margin: 0 0 .8rem; font-size: 1.15rem; }
h2 small { color: var(--muted); font-size: .85rem; font-weight: 400; }
figure { margin: 0; }
svg.chart { display: block; width: 100%; height: auto; }
svg.chart text { fill: var(--muted); font-size: 12px; font-family: inherit; }
svg.chart .grid line { stroke: var(--line); stroke-width: 1; }
svg.chart .axis { stroke: var(--muted); stroke-width: 1; }
svg.daybar { display: block; width: 100%; height: 1.75rem; border-radius: 5px; }
.daybar-scale { display: flex; justify-content: space-between; margin: .2rem 0 1rem; color: var(--muted); font-size: .75rem; }
.k-call { fill: var(--call); background: var(--call); }
.k-out { fill: var(--out); background: var(--out); }
.k-in { fill: var(--in); background: var(--in); }
.k-spawn { fill: var(--spawn); background: var(--spawn); }
.k-off { fill: var(--off); background: var(--off); }
.k-free { fill: var(--free); background: var(--free); }
.k-fail { fill: var(--fail); background: var(--fail); }
.reasons { margin: .8rem 0 0; padding: 0; list-style: none; color: var(--muted); font-size: .88rem; }
.legend { display: flex; flex-wrap: wrap; gap: .3rem 1.1rem; margin: .6rem 0 0; padding: 0; list-style: none; color: var(--muted); font-size: .88rem; }
.swatch { display: inline-block; width: .8rem; height: .8rem; margin-right: .45rem; border-radius: 2px; vertical-align: -.05rem; }
.legend .k-free, .workload .k-free { box-shadow: inset 0 0 0 1px var(--line); }
.scroll { overflow-x: auto; -webkit-overflow-scrolling: touch; }
table { width: 100%; border-collapse: collapse; font-variant-numeric: tabular-nums; }
th, td { padding: .42rem .6rem; border-bottom: 1px solid var(--line); text-align: left; white-space: nowrap; }
thead th { color: var(--muted); font-size: .72rem; font-weight: 650; letter-spacing: .04em; text-transform: uppercase; vertical-align: bottom; white-space: normal; }
table.traffic th, table.traffic td { padding-left: .45rem; padding-right: .45rem; }
tbody tr:nth-child(even) { background: var(--zebra); }
tbody th { font-weight: 500; }
tfoot th, tfoot td { border-top: 2px solid var(--line); border-bottom: 0; font-weight: 650; }
.num { text-align: right; }
td.mailer { white-space: normal; min-width: 9rem; }
.mailer b { font-weight: 600; }
.muted { color: var(--muted); }
details { margin-top: 1rem; }
summary { color: var(--accent); cursor: pointer; }
details table { margin-top: .5rem; }
.workload { max-width: 40rem; }
.mailers td.bar { width: 55%; }
.mailers .bar span { display: block; height: .8rem; min-width: 3px; border-radius: 3px; background: var(--accent); }
th button { all: inherit; margin: 0; padding: 0; border: 0; background: none; cursor: pointer; }
th button:focus-visible { outline: 2px solid var(--accent); outline-offset: 2px; }
th[aria-sort=ascending] button::after { content: " \25B2"; }
th[aria-sort=descending] button::after { content: " \25BC"; }
footer { padding-bottom: 2rem; color: var(--muted); font-size: .85rem; }
@media (max-width: 40rem) {
  body { font-size: 15px; }
  header, main, footer { padding: 0 .6rem; }
  h1 { font-size: 1.45rem; }
  section { padding: .8rem .75rem 1rem; border-radius: 8px; }
  th, td { padding: .36rem .45rem; }
  .summary { grid-template-columns: 1fr 1fr; gap: .5rem; }
  .summary .value { font-size: 1.15rem; }
  svg.chart text { font-size: 20px; }
  td.mailer { white-space: nowrap; }
  .workload th, .workload td { padding-left: .3rem; padding-right: .3rem; }
}
@media print {
  :root { --ink: #000; --muted: #444; --page: #fff; --paper: #fff; --line: #bbb; --zebra: transparent; --free: #eee; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  body { font-size: 10pt; }
  header, main, footer { max-width: none; padding: 0; }
  section, .summary li { border: 0; border-radius: 0; padding: 0; }
  section { margin: 0 0 1.2rem; break-inside: avoid; }
  .scroll { overflow: visible; }
  summary { display: none; }
  th[aria-sort] button::after { content: none; }
}
)css";

// Lets a click on a column heading of the traffic table sort its rows,
// the second click the other way round. Without it the table keeps the
// order of the sort key.
constexpr const char kScript[] = R"js(
(function () {
  var table = document.getElementById("traffic-table");
  if (!table || !table.tHead || !table.tBodies.length) return;
  var heads = table.tHead.rows[0].cells;
  var body = table.tBodies[0];
  var sorted = -1;
  var ascending = true;
  function keyOf(row, column, numeric) {
    var cell = row.cells[column];
    var key = cell.hasAttribute("data-sort") ? cell.getAttribute("data-sort") : cell.textContent;
    return numeric ? Number(key) : key.toLowerCase();
  }
  function sortBy(column) {
    var numeric = heads[column].classList.contains("num");
    ascending = column === sorted ? !ascending : true;
    sorted = column;
    var rows = Array.prototype.map.call(body.rows, function (row, index) {
      return { row: row, index: index, key: keyOf(row, column, numeric) };
    });
    rows.sort(function (a, b) {
      var order = a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
      return (ascending ? order : -order) || a.index - b.index;
    });
    rows.forEach(function (entry) { body.appendChild(entry.row); });
    Array.prototype.forEach.call(heads, function (head, index) {
      head.setAttribute("aria-sort", index !== column ? "none" : ascending ? "ascending" : "descending");
    });
  }
  Array.prototype.forEach.call(heads, function (head, column) {
    var button = document.createElement("button");
    button.type = "button";
    while (head.firstChild) button.appendChild(head.firstChild);
    head.appendChild(button);
    button.addEventListener("click", function () { sortBy(column); });
  });
})();
)js";

// The kinds of time, bottom to top in a column of the graph and left to
// right in the day bar, with their CSS classes and names.
struct TimeKind {
  const char* cssClass;
  const char* name;
  std::int32_t HourColumn::*counter;
};
constexpr TimeKind kTimeKinds[] = {
    {"k-call", "Outgoing call", &HourColumn::outgoingCall},
    {"k-out", "Outgoing session", &HourColumn::outgoingSession},
    {"k-in", "Incoming session", &HourColumn::incomingSession},
    {"k-spawn", "External programs", &HourColumn::spawn},
    {"k-off", "Offline", &HourColumn::offline},
};
constexpr const char kFreeClass[] = "k-free";
constexpr const char kFreeName[] = "Free";

// The hour graph: 24 columns of kColumnWidth, an hour's 3600 seconds
// kPlotHeight high (15 seconds a unit), below a margin and beside the
// scale.
constexpr int kPlotLeft = 64;
constexpr int kPlotTop = 14;
constexpr int kColumnWidth = 29;
constexpr int kBarWidth = 23;
constexpr int kPlotHeight = 240;
constexpr int kSecondsPerUnit = 15;
constexpr int kGraphWidth = kPlotLeft + 24 * kColumnWidth + 12;
constexpr int kGraphHeight = kPlotTop + kPlotHeight + 36;
constexpr std::int32_t kDayMinutes = 1440;

void writeMinutesAndSeconds(ReportOutput& out, std::int32_t seconds) {
  out.print("%ld:%02ld", static_cast<long>(seconds / 60), static_cast<long>(seconds % 60));
}

// "2h 05'", as the text reports write a time of the day's totals.
void writeHoursAndMinutes(ReportOutput& out, std::int32_t minutes) {
  const std::int32_t size = minutes < 0 ? -minutes : minutes;
  out.print("%s%ldh %02ld'", minutes < 0 ? "\xE2\x88\x92" : "", static_cast<long>(size / 60),
            static_cast<long>(size % 60));
}

// An exact number with commas between the groups of three digits.
void writeGrouped(ReportOutput& out, std::int64_t value) {
  const std::uint64_t size = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                       : static_cast<std::uint64_t>(value);
  char digits[24];
  const int length = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(size));
  if (value < 0) out.write("\xE2\x88\x92");
  for (int i = 0; i < length; ++i) {
    if (i > 0 && (length - i) % 3 == 0) out.write(",");
    out.write(std::string_view(digits + i, 1));
  }
}

// A byte count in KiB, MiB or GiB with one decimal, for the summary.
void writeByteSize(ReportOutput& out, std::int64_t bytes) {
  const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) {
    writeGrouped(out, bytes);
    out.print(" %s", units[0]);
    return;
  }
  std::size_t unit = 0;
  std::int64_t scaled = bytes;
  while (scaled >= 1024 * 1024 && unit + 2 < std::size(units)) {
    scaled /= 1024;
    ++unit;
  }
  const std::int64_t tenths = scaled * 10 / 1024;
  out.print("%lld.%lld %s", static_cast<long long>(tenths / 10),
            static_cast<long long>(tenths % 10), units[unit + 1]);
}

void writeTimeElement(ReportOutput& out, std::int64_t time, const char* dateText) {
  char iso[kIsoTimeSize];
  formatIsoLocalTime(time, iso);
  // The clock time of "2026-12-20T14:00:00+01:00".
  out.print("<time datetime=\"%s\">%s %.5s</time>", iso, dateText, iso + 11);
}

// The hours of the day, or summed over the period's days.
HourColumns columnsOf(const DayReport& day) {
  return day.period != nullptr ? periodColumns(*day.period) : dayColumns(day.hours);
}

void writeHead(ReportOutput& out, const DayReport& day) {
  out.print("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"generator\" content=\"quillmet %s\">\n"
            "<title>Station statistics for %s</title>\n<style>",
            day.programVersion, day.title());
  out.write(kStyle);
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
  writeTimeElement(out, first.startTime, first.startDateText);
  out.print(" to ");
  writeTimeElement(out, last.endTime, last.endDateText);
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
    writeHoursAndMinutes(out, table.busy.minutes);
    out.print("</span></li>\n");
    writeSummaryItem(out, "In sessions");
    writeHoursAndMinutes(out, table.outgoingSession.minutes + table.incomingSession.minutes);
    out.print("</span></li>\n");
  }
  if (day.options.showTraffic) {
    writeSummaryItem(out, "Remote systems");
    out.print("%d</span></li>\n", static_cast<int>(day.records.count()));
    writeSummaryItem(out, "Traffic");
    writeByteSize(out, day.records.totalBytes);
    out.print("</span></li>\n");
  }
  out.print("</ul>\n");
}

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

void writeHourTable(ReportOutput& out, const HourColumns& slots, int days) {
  out.print("<details>\n<summary>Minutes and seconds of each hour</summary>\n"
            "<div class=\"scroll\"><table class=\"hours\">\n<thead><tr><th scope=\"col\">Hour</th>");
  for (const TimeKind& kind : kTimeKinds) out.print("<th scope=\"col\" class=\"num\">%s</th>", kind.name);
  out.print("<th scope=\"col\" class=\"num\">%s</th></tr></thead>\n<tbody>\n", kFreeName);
  for (std::size_t hour = 0; hour < slots.size(); ++hour) {
    const HourColumn& slot = slots[hour];
    out.print("<tr><th scope=\"row\">%d:00</th>", static_cast<int>(hour));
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

void writeGraphSection(ReportOutput& out, const DayReport& day) {
  HourColumns slots = columnsOf(day);
  for (HourColumn& slot : slots) normaliseColumn(slot, day.days());
  out.print("<section id=\"graph\">\n<h2>Work-load by hour <small>share of each clock hour</small></h2>\n"
            "<figure>\n<svg class=\"chart\" viewBox=\"0 0 %d %d\" role=\"img\" "
            "aria-label=\"How busy the station was in each hour of %s\">\n",
            kGraphWidth, kGraphHeight, day.title());
  writeGraphScale(out);
  for (std::size_t hour = 0; hour < slots.size(); ++hour) {
    writeGraphColumn(out, static_cast<int>(hour), slots[hour], day.days());
    out.print("\n");
  }
  out.print("<line class=\"axis\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>\n</svg>\n"
            "<figcaption>",
            kPlotLeft, kPlotTop + kPlotHeight, kPlotLeft + 24 * kColumnWidth, kPlotTop + kPlotHeight);
  writeLegend(out, false);
  out.print("</figcaption>\n</figure>\n");
  writeHourTable(out, slots, day.days());
  out.print("</section>\n");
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

// A row of the work-load table; cssClass names the swatch, if any.
void writeWorkloadRow(ReportOutput& out, const char* cssClass, const char* name,
                      const WorkloadRow& row, bool hasWorkShare) {
  out.print("<tr><th scope=\"row\">");
  if (cssClass != nullptr) out.print("<span class=\"swatch %s\"></span>", cssClass);
  out.print("%s</th><td class=\"num\" data-minutes=\"%ld\">", name, static_cast<long>(row.minutes));
  writeHoursAndMinutes(out, row.minutes);
  if (hasWorkShare) {
    out.print("</td><td class=\"num\">%ld%%</td>", static_cast<long>(row.workShare));
  } else {
    out.print("</td><td class=\"num\">\xE2\x80\x94</td>");
  }
  out.print("<td class=\"num\">%ld%%</td></tr>\n", static_cast<long>(row.dayShare));
}

void writeWorkloadSection(ReportOutput& out, const DayReport& day) {
  const WorkloadTotals totals = computeWorkloadTotals(columnsOf(day), day.days());
  const WorkloadTable table = computeWorkloadTable(totals, day.days());
  out.print("<section id=\"work-load\">\n<h2>Overall work-load</h2>\n");
  writeDayBar(out, totals, day.days());
  out.print("<div class=\"scroll\"><table class=\"workload\">\n<thead><tr><th scope=\"col\">Activity</th>"
            "<th scope=\"col\" class=\"num\">Time</th><th scope=\"col\" class=\"num\">Of work time</th>"
            "<th scope=\"col\" class=\"num\">Of %d hours</th></tr></thead>\n<tbody>\n",
            24 * day.days());
  const WorkloadRow* rows[] = {&table.outgoingCall, &table.outgoingSession, &table.incomingSession,
                               &table.spawn, &table.offline};
  for (std::size_t i = 0; i < std::size(kTimeKinds); ++i) {
    const bool offline = kTimeKinds[i].counter == &HourColumn::offline;
    writeWorkloadRow(out, kTimeKinds[i].cssClass, kTimeKinds[i].name, *rows[i], !offline);
  }
  out.print("</tbody>\n<tfoot>\n");
  writeWorkloadRow(out, nullptr, "Busy", table.busy, true);
  writeWorkloadRow(out, kFreeClass, kFreeName, table.free, true);
  out.print("</tfoot>\n</table></div>\n</section>\n");
}

// The address order as text: each part unsigned, as the sort orders have it.
void writeAddressKey(ReportOutput& out, const FtnAddress& address) {
  out.print("%05u.%05u.%05u.%05u", static_cast<unsigned>(static_cast<std::uint16_t>(address.zone)),
            static_cast<unsigned>(static_cast<std::uint16_t>(address.net)),
            static_cast<unsigned>(static_cast<std::uint16_t>(address.node)),
            static_cast<unsigned>(static_cast<std::uint16_t>(address.point)));
}

// The address, and the system's name where a nodelist gives one.
void writeAddressCell(ReportOutput& out, const FtnAddress& address, const SystemNames* names) {
  char text[kFtnAddressTextSize];
  formatFtnAddress(address, text);
  out.print("<td data-sort=\"");
  writeAddressKey(out, address);
  out.print("\">%s", text);
  const std::string* name = names != nullptr ? names->nameOf(address) : nullptr;
  if (name != nullptr) {
    out.print(" <span class=\"muted\">");
    writeHtmlText(out, *name);
    out.print("</span>");
  }
  out.print("</td>");
}

void writeNumberCell(ReportOutput& out, std::int64_t value) {
  out.print("<td class=\"num\" data-sort=\"%lld\">", static_cast<long long>(value));
  writeGrouped(out, value);
  out.print("</td>");
}

void writeMailerCell(ReportOutput& out, const MailerStrings& mailer) {
  out.print("<td class=\"mailer\"><b>");
  writeHtmlText(out, mailerText(mailer.name));
  out.print("</b>");
  for (const auto* field : {&mailer.version, &mailer.info}) {
    const std::string_view text = mailerText(*field);
    if (text.empty()) continue;
    out.print(field == &mailer.info ? " <span class=\"muted\">" : " <span>");
    writeHtmlText(out, text);
    out.print("</span>");
  }
  out.print("</td>");
}

void writeTrafficRow(ReportOutput& out, const TrafficRecord& record, const SystemNames* names) {
  out.print("<tr>");
  writeAddressCell(out, record.address, names);
  writeNumberCell(out, static_cast<std::int64_t>(record.bytesSent));
  writeNumberCell(out, static_cast<std::int64_t>(record.bytesReceived));
  writeNumberCell(out, record.sessions);
  writeNumberCell(out, static_cast<std::int64_t>(record.maxSpeed));
  writeNumberCell(out, static_cast<std::int64_t>(recordCps(record)));
  writeNumberCell(out, record.efficiency);
  const std::int64_t online = record.onlineSeconds;
  out.print("<td class=\"num\" data-sort=\"%lld\">%02lld:%02lld:%02lld</td>",
            static_cast<long long>(online), static_cast<long long>(online / 3600),
            static_cast<long long>(online % 3600 / 60), static_cast<long long>(online % 60));
  writeMailerCell(out, record.mailer);
  out.print("</tr>\n");
}

void writeTrafficSection(ReportOutput& out, const DayReport& day) {
  const SortOrder& order = sortOrderFor(day.options.sortKey);
  out.print("<section id=\"traffic\">\n<h2>Traffic <small>sorted by %s</small></h2>\n"
            "<div class=\"scroll\"><table class=\"traffic\" id=\"traffic-table\">\n<thead><tr>"
            "<th scope=\"col\">Address</th><th scope=\"col\" class=\"num\">Sent</th>"
            "<th scope=\"col\" class=\"num\">Received</th><th scope=\"col\" class=\"num\">Sessions</th>"
            "<th scope=\"col\" class=\"num\">Max speed</th><th scope=\"col\" class=\"num\">CPS</th>"
            "<th scope=\"col\" class=\"num\">Eff. %%</th><th scope=\"col\" class=\"num\">Online</th>"
            "<th scope=\"col\">Last mailer</th></tr></thead>\n<tbody>\n",
            order.name);
  for (const TrafficRecord& record : day.records.records) writeTrafficRow(out, record, day.names);
  out.print("</tbody>\n<tfoot><tr><th scope=\"row\">%d systems</th><td class=\"num\" colspan=\"2\" "
            "data-bytes=\"%lld\">",
            static_cast<int>(day.records.count()), static_cast<long long>(day.records.totalBytes));
  writeGrouped(out, day.records.totalBytes);
  out.print(" bytes</td><td colspan=\"3\"></td><td class=\"num\">%d</td><td colspan=\"2\"></td></tr>"
            "</tfoot>\n</table></div>\n</section>\n",
            day.records.averageEfficiency);
}

void writeMailerSection(ReportOutput& out, const DayReport& day) {
  const MailerUsage usage = computeMailerUsage(day.records);
  std::int32_t most = 1;
  for (const MailerCount& mailer : usage) most = std::max<std::int32_t>(most, mailer.addresses);
  out.print("<section id=\"mailers\">\n<h2>Mailer usage <small>remote systems by the mailer they "
            "last used</small></h2>\n<div class=\"scroll\"><table class=\"mailers\">\n<thead><tr>"
            "<th scope=\"col\">Mailer</th><th scope=\"col\" class=\"num\">Systems</th>"
            "<th scope=\"col\"><span class=\"muted\">Share</span></th></tr></thead>\n<tbody>\n");
  for (const MailerCount& mailer : usage) {
    out.print("<tr><th scope=\"row\">");
    writeHtmlText(out, mailerText(mailer.name));
    out.print("</th><td class=\"num\">%d</td><td class=\"bar\"><span style=\"width:%ld%%\"></span>"
              "</td></tr>\n",
              mailer.addresses, static_cast<long>(mailer.addresses * 100 / most));
  }
  out.print("</tbody>\n</table></div>\n</section>\n");
}

// The daily chart: for each day a bar of its bytes, received and sent, of
// the most of any day, and beside it a bar of its busy share of its hours.
constexpr int kDailyPlotHeight = 160;
constexpr int kDailyColumnWidth = 30;

void writeDailyChart(ReportOutput& out, const DailySummary& summary) {
  std::int64_t most = 1;
  for (const DailyRow& row : summary.days) {
    most = std::max(most, row.bytesReceived + row.bytesSent);
  }
  const int width = kPlotLeft + static_cast<int>(summary.days.size()) * kDailyColumnWidth + 12;
  const int base = kPlotTop + kDailyPlotHeight;
  out.print("<figure>\n<svg class=\"chart\" viewBox=\"0 0 %d %d\" role=\"img\" "
            "aria-label=\"Bytes and busy share of each day\">\n<g class=\"grid\">",
            width, base + 36);
  for (int quarter = 0; quarter <= 4; ++quarter) {
    const int y = base - quarter * kDailyPlotHeight / 4;
    out.print("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>", kPlotLeft, y, width - 12, y);
  }
  out.print("</g>\n");
  for (int quarter = 0; quarter <= 4; ++quarter) {
    out.print("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%d%%</text>", kPlotLeft - 6,
              base - quarter * kDailyPlotHeight / 4 + 4, quarter * 25);
  }
  for (std::size_t day = 0; day < summary.days.size(); ++day) {
    const DailyRow& row = summary.days[day];
    const int x = kPlotLeft + static_cast<int>(day) * kDailyColumnWidth + 3;
    const std::int64_t bytes = std::max<std::int64_t>(row.bytesReceived + row.bytesSent, 0);
    const int bytesHeight = static_cast<int>(bytes * kDailyPlotHeight / most);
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
  out.print("<line class=\"axis\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>\n</svg>\n"
            "<figcaption><ul class=\"legend\"><li><span class=\"swatch k-in\"></span>Bytes, of "
            "the busiest day's</li><li><span class=\"swatch k-off\"></span>Busy</li></ul>"
            "</figcaption>\n</figure>\n",
            kPlotLeft, base, width - 12, base);
}

void writeDailyRow(ReportOutput& out, const DailyRow& row, bool total) {
  out.print(total ? "<tr><th scope=\"row\">Total" : "<tr><th scope=\"row\">");
  if (!total) writeHtmlText(out, row.dateText);
  out.print("</th>");
  for (const std::int64_t count : {row.outgoingCalls, row.incomingSessions, row.outgoingSessions,
                                   row.bytesReceived, row.bytesSent}) {
    writeNumberCell(out, count);
  }
  out.print("<td class=\"num\">%lld:%02lld:%02lld</td><td class=\"num\">%ld%%</td>"
            "<td class=\"num\">%ld%%</td><td>%s</td></tr>\n",
            static_cast<long long>(row.onlineSeconds / 3600),
            static_cast<long long>(row.onlineSeconds % 3600 / 60),
            static_cast<long long>(row.onlineSeconds % 60), static_cast<long>(row.busyShare),
            static_cast<long>(row.offlineShare), row.noLog ? "no log" : "");
}

void writeDailySection(ReportOutput& out, const DayReport& day) {
  const DailySummary summary = computeDailySummary(*day.period);
  out.print("<section id=\"daily\">\n<h2>Daily summary</h2>\n");
  writeDailyChart(out, summary);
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
  writeDailyRow(out, summary.total, true);
  out.print("</tfoot>\n</table></div>\n</section>\n");
}

// The link chart: a bar per address that was called, its answered calls
// and then its failed ones, as long as its calls; kLinkBarRow high each.
constexpr int kLinkLabelWidth = 190;
constexpr int kLinkBarArea = 440;
constexpr int kLinkCountWidth = 130;
constexpr int kLinkBarRow = 22;
constexpr int kLinkBarHeight = 14;
constexpr int kLinkChartWidth = kLinkLabelWidth + kLinkBarArea + kLinkCountWidth;

void writeWording(ReportOutput& out, std::string_view templateText) {
  forEachWordingPart(
      templateText, [&out](std::string_view text) { writeHtmlText(out, text); },
      [&out] { out.write(kUnicodeFieldMark); });
}

void writeLinkBar(ReportOutput& out, int row, std::int32_t most, const LinkRecord& record) {
  char address[kFtnAddressTextSize];
  formatFtnAddress(record.address, address);
  const int y = row * kLinkBarRow;
  const auto widthOf = [most](std::int64_t calls) {
    return static_cast<long>(calls * kLinkBarArea / most);
  };
  const long answered = widthOf(record.answeredCalls);
  const long all = widthOf(record.calls);
  out.print("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>", kLinkLabelWidth - 8, y + 15,
            address);
  out.print("<rect class=\"k-out\" x=\"%d\" y=\"%d\" width=\"%ld\" height=\"%d\"><title>%s: %ld "
            "answered</title></rect>",
            kLinkLabelWidth, y + 4, answered, kLinkBarHeight, address,
            static_cast<long>(record.answeredCalls));
  out.print("<rect class=\"k-fail\" x=\"%ld\" y=\"%d\" width=\"%ld\" height=\"%d\"><title>%s: %ld "
            "failed</title></rect>",
            kLinkLabelWidth + answered, y + 4, all - answered, kLinkBarHeight, address,
            static_cast<long>(record.failedCalls()));
  out.print("<text x=\"%ld\" y=\"%d\">%ld of %ld failed</text>\n", kLinkLabelWidth + all + 8,
            y + 15, static_cast<long>(record.failedCalls()), static_cast<long>(record.calls));
}

void writeLinkChart(ReportOutput& out, const DayReport& day, const LinkFigures& figures) {
  std::int32_t most = 0;
  int called = 0;
  for (const LinkRecord* record : figures.records) {
    if (record->calls <= 0) continue;
    most = std::max(most, record->calls);
    ++called;
  }
  if (called == 0) {
    out.print("<p class=\"muted\">No outgoing calls.</p>\n");
    return;
  }
  out.print("<figure>\n<svg class=\"chart\" viewBox=\"0 0 %d %d\" role=\"img\" "
            "aria-label=\"Failed calls per address on %s\">\n",
            kLinkChartWidth, called * kLinkBarRow + 4, day.title());
  int row = 0;
  for (const LinkRecord* record : figures.records) {
    if (record->calls > 0) writeLinkBar(out, row++, most, *record);
  }
  out.print("</svg>\n<figcaption><ul class=\"legend\"><li><span class=\"swatch k-out\"></span>"
            "Answered</li><li><span class=\"swatch k-fail\"></span>Failed</li></ul></figcaption>\n"
            "</figure>\n");
}

void writeLinkCells(ReportOutput& out, const LinkRecord& record, const LinkFigures& figures) {
  for (const std::int32_t count : {record.calls, record.answeredCalls, record.failedCalls(),
                                   record.incomingSessions, record.outgoingSessions,
                                   record.abandonedSessions}) {
    writeNumberCell(out, count);
  }
  for (std::size_t i = 0; i < figures.reasons.size(); ++i) {
    writeNumberCell(out, figures.sessionsEndedBy(record, i));
  }
}

constexpr const char kLastContactHeadings[] =
    "<th scope=\"col\">Last session</th><th scope=\"col\">Last failed call</th>"
    "<th scope=\"col\" class=\"num\">Fails in a row</th>";

void writeContactCell(ReportOutput& out, std::int64_t time) {
  if (time == 0) {
    out.print("<td data-sort=\"0\" class=\"muted\">never</td>");
    return;
  }
  char iso[kIsoTimeSize];
  char shown[kContactTimeSize];
  formatIsoLocalTime(time, iso);
  formatContactTime(time, shown);
  out.print("<td data-sort=\"%lld\"><time datetime=\"%s\">%s</time></td>",
            static_cast<long long>(time), iso, shown);
}

void writeLastContactCells(ReportOutput& out, const LinkRecord* record) {
  writeContactCell(out, record != nullptr ? record->lastSessionTime : 0);
  writeContactCell(out, record != nullptr ? record->lastFailedCallTime : 0);
  writeNumberCell(out, record != nullptr ? record->failureStreak : 0);
}

void writeMissingLinks(ReportOutput& out, const DayReport& day, const LinkFigures& figures) {
  out.print("<h3 id=\"expected-links\">Expected links without a session</h3>\n");
  if (figures.missing.empty()) {
    out.print("<p class=\"muted\">Every expected link held a session.</p>\n");
    return;
  }
  out.print("<div class=\"scroll\"><table class=\"links\" id=\"expected-table\">\n<thead><tr>"
            "<th scope=\"col\">Address</th>%s</tr></thead>\n<tbody>\n",
            kLastContactHeadings);
  for (const MissingLink& link : figures.missing) {
    out.print("<tr>");
    writeAddressCell(out, link.address, day.names);
    writeLastContactCells(out, link.record);
    out.print("</tr>\n");
  }
  out.print("</tbody>\n</table></div>\n");
}

void writeLinksSection(ReportOutput& out, const DayReport& day, const LinkFigures& figures) {
  out.print("<section id=\"links\">\n<h2>Link health <small>calls and sessions per remote "
            "system</small></h2>\n");
  writeLinkChart(out, day, figures);
  out.print("<div class=\"scroll\"><table class=\"links\" id=\"links-table\">\n<thead><tr>"
            "<th scope=\"col\">Address</th><th scope=\"col\" class=\"num\">Calls</th>"
            "<th scope=\"col\" class=\"num\">Answered</th><th scope=\"col\" class=\"num\">Failed</th>"
            "<th scope=\"col\" class=\"num\">In</th><th scope=\"col\" class=\"num\">Out</th>"
            "<th scope=\"col\" class=\"num\">Abandoned</th>");
  for (std::size_t i = 0; i < figures.reasons.size(); ++i) {
    out.print("<th scope=\"col\" class=\"num\"><abbr title=\"");
    writeWording(out, figures.reasons[i].templateText);
    out.print("\">R%d</abbr></th>", static_cast<int>(i + 1));
  }
  out.print("%s</tr></thead>\n<tbody>\n", kLastContactHeadings);
  for (const LinkRecord* record : figures.records) {
    out.print("<tr>");
    writeAddressCell(out, record->address, day.names);
    writeLinkCells(out, *record, figures);
    writeLastContactCells(out, record);
    out.print("</tr>\n");
  }
  out.print("</tbody>\n<tfoot><tr><th scope=\"row\">%ld systems</th>",
            static_cast<long>(figures.addresses));
  writeLinkCells(out, figures.totals, figures);
  out.print("<td colspan=\"3\"></td></tr></tfoot>\n</table></div>\n");
  if (!figures.reasons.empty()) {
    out.print("<ul class=\"reasons\">\n");
    for (std::size_t i = 0; i < figures.reasons.size(); ++i) {
      out.print("<li><b>R%d</b> ", static_cast<int>(i + 1));
      writeWording(out, figures.reasons[i].templateText);
      out.print("</li>\n");
    }
    out.print("</ul>\n");
  }
  if (figures.expectsLinks) writeMissingLinks(out, day, figures);
  out.print("</section>\n");
}

}  // namespace

void writeHtmlText(ReportOutput& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out.write("&amp;"); break;
      case '<': out.write("&lt;"); break;
      case '>': out.write("&gt;"); break;
      case '"': out.write("&quot;"); break;
      case '\'': out.write("&#39;"); break;
      default: out.write(cp437GlyphToUtf8(static_cast<unsigned char>(c))); break;
    }
  }
}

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
  if (day.links != nullptr) writeLinksSection(out, day, *day.links);
  out.print("</main>\n<footer>Written by quillmet %s from the mailer's log.</footer>\n<script>",
            day.programVersion);
  out.write(kScript);
  out.print("</script>\n</body>\n</html>\n");
}

}  // namespace quillmet
