// Run in the page after its own script: for every rectangle, line and text
// of each SVG chart, the box the browser laid it out in, in the chart's
// own units, beside the chart's viewBox; written into the page as JSON so
// that a dump of the DOM carries it.
(function () {
  var charts = [];
  document.querySelectorAll("svg").forEach(function (svg) {
    var view = svg.viewBox.baseVal;
    var boxes = [];
    svg.querySelectorAll("rect, line, text").forEach(function (element) {
      var box = element.getBBox();
      boxes.push({ tag: element.tagName, text: element.textContent,
                   x: box.x, y: box.y, width: box.width, height: box.height });
    });
    charts.push({ label: svg.getAttribute("aria-label"),
                  viewBox: [view.x, view.y, view.width, view.height], boxes: boxes });
  });
  var result = document.createElement("pre");
  result.id = "chart-boxes";
  result.textContent = JSON.stringify(charts);
  document.body.appendChild(result);
})();
