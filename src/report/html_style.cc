#include "report/html_parts.h"

namespace quillmet::html {

// The style sheet: a page that reads well on a screen, light or dark, on a
// narrow one, and on paper.
const std::string_view kStyle = R"css(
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
.total-traffic { margin: .6rem 0 0; color: var(--muted); }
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

// The weekly chart and the calendar of a long period. Their charts are
// never drawn wider than their own units, and on narrow screens name only
// the months. The calendar's shades mix the accent into the colour of
// free time by tenths of the busy share; a printed page shows the table of
// the days instead, the shades lighter behind its text.
const std::string_view kLongPeriodStyle = R"css(
svg.chart.weeks, svg.calendar { display: block; width: auto; max-width: 100%; height: auto; }
svg.calendar text { fill: var(--muted); font-size: 12px; font-family: inherit; }
.busy0 { --busy: 0%; } .busy1 { --busy: 10%; } .busy2 { --busy: 20%; } .busy3 { --busy: 30%; }
.busy4 { --busy: 40%; } .busy5 { --busy: 50%; } .busy6 { --busy: 60%; } .busy7 { --busy: 70%; }
.busy8 { --busy: 80%; } .busy9 { --busy: 90%; } .busy10 { --busy: 100%; }
svg.calendar rect, .calendar-key .swatch { --shade: color-mix(in srgb, var(--accent) var(--busy), var(--free)); }
svg.calendar rect { fill: var(--shade); }
svg.calendar rect.no-log { fill: none; stroke: var(--muted); stroke-width: 1; stroke-dasharray: 3 2; }
.calendar-key .swatch { margin: 0; border-radius: 0; background: var(--shade); }
.calendar-key .busy0 { margin-left: .45rem; }
.calendar-key .busy10 { margin-right: .45rem; }
.swatch.no-log { border: 1px dashed var(--muted); }
.calendar-print { display: none; }
table.calendar td { min-width: 4.5rem; }
table.calendar td[data-date] { background: color-mix(in srgb, var(--accent) calc(var(--busy) / 2), var(--paper)); }
table.calendar td.no-log { background: none; color: var(--muted); font-style: italic; }
table.calendar small { display: block; color: var(--muted); }
@media (max-width: 40rem) {
  svg.calendar text { font-size: 26px; }
  svg.calendar .weekday, svg.chart .day-of-month { display: none; }
}
@media print {
  svg.calendar, .calendar-key { display: none; }
  .calendar-print { display: block; }
  table.calendar { font-size: 8pt; }
  table.calendar th, table.calendar td { padding: .15rem .3rem; }
  table.calendar tr { break-inside: avoid; }
}
)css";

// Lets a click on a column heading of the traffic table sort its rows,
// the second click the other way round. Without it the table keeps the
// order of the sort key.
const std::string_view kScript = R"js(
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

}  // namespace quillmet::html
