// Where the elements of a page's SVG chart lie, as the page's parser reads
// them (PageCheck's contents["charts"]), for the checks that nothing is
// drawn outside its chart.
#ifndef QUILLMET_TESTS_SUPPORT_CHART_CHECK_H_
#define QUILLMET_TESTS_SUPPORT_CHART_CHECK_H_

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace quillmet::testing {

// A number attribute of a chart element; 0 when it has none.
inline double number(const nlohmann::json& element, const char* name) {
  return element.contains(name) ? element[name].get<double>() : 0.0;
}

struct Box {
  double left, top, right, bottom;
};

// The charts' text is 12 units high; a character is taken as at most 0.6
// of that wide, 0.75 of it above the baseline and 0.25 below.
inline constexpr double kChartFontSize = 12;

inline Box boxOf(const nlohmann::json& element) {
  const std::string tag = element["tag"];
  if (tag == "line") {
    return Box{std::min(number(element, "x1"), number(element, "x2")),
               std::min(number(element, "y1"), number(element, "y2")),
               std::max(number(element, "x1"), number(element, "x2")),
               std::max(number(element, "y1"), number(element, "y2"))};
  }
  const double x = number(element, "x");
  const double y = number(element, "y");
  if (tag == "text") {
    const std::string text = element["text"];
    const double width = static_cast<double>(text.size()) * 0.6 * kChartFontSize;
    const std::string anchor = element["anchor"];
    const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2 : x;
    return Box{left, y - 0.75 * kChartFontSize, left + width, y + 0.25 * kChartFontSize};
  }
  return Box{x, y, x + number(element, "width"), y + number(element, "height")};
}

// The elements of a chart that reach outside its viewBox, or have a
// negative size, one line each.
inline std::string outsideItsViewBox(const nlohmann::json& chart) {
  const std::vector<double> view = chart["viewBox"];
  if (view.size() != 4) return "no viewBox\n";
  std::string outside;
  for (const nlohmann::json& element : chart["elements"]) {
    const Box box = boxOf(element);
    const bool negative = number(element, "width") < 0 || number(element, "height") < 0;
    if (negative || box.left < view[0] || box.top < view[1] || box.right > view[0] + view[2] ||
        box.bottom > view[1] + view[3]) {
      outside += element.dump() + "\n";
    }
  }
  return outside;
}

}  // namespace quillmet::testing

#endif  // QUILLMET_TESTS_SUPPORT_CHART_CHECK_H_
