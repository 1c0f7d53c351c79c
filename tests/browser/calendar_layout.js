// Run in the page after its own script: where the browser laid out the
// calendar's cells, in CSS pixels, with the colours it filled them with,
// beside the boxes of the calendar, its section and its table for print;
// written into the page as JSON so that a dump of the DOM carries it.
(function () {
  function box(element) {
    if (!element) return null;
    var rect = element.getBoundingClientRect();
    return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
  }
  var svg = document.querySelector("svg.calendar");
  var cells = [];
  if (svg) {
    svg.querySelectorAll("rect").forEach(function (cell) {
      var style = getComputedStyle(cell);
      var place = box(cell);
      place.date = cell.getAttribute("data-date");
      place.shade = cell.getAttribute("class");
      place.fill = style.fill;
      place.dashes = style.strokeDasharray;
      cells.push(place);
    });
  }
  var table = document.querySelector("table.calendar");
  var tableDays = table ? table.querySelectorAll("td[data-date]") : [];
  var shownDays = 0;
  tableDays.forEach(function (cell) {
    var place = cell.getBoundingClientRect();
    if (place.width > 0 && place.height > 0) shownDays += 1;
  });
  var result = document.createElement("pre");
  result.id = "calendar-layout";
  result.textContent = JSON.stringify({
    calendar: box(svg),
    section: box(document.getElementById("calendar")),
    table: box(table),
    tableDays: tableDays.length,
    shownTableDays: shownDays,
    cells: cells
  });
  document.body.appendChild(result);
})();
