// Checks of the JSON, CSV and HTML output with the parsers its readers use:
// the JSON Schema validator, Python's csv module and html5lib's strict HTML5
// parser (tests/support/check_output.py), and nlohmann's JSON reader.
#ifndef QUILLMET_TESTS_SUPPORT_DOCUMENT_CHECK_H_
#define QUILLMET_TESTS_SUPPORT_DOCUMENT_CHECK_H_

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "report/day_report.h"
#include "support/utf8_check.h"

namespace quillmet::testing {

// What the schema validator says about each document: "" when every one is
// valid. Every JSON document a test produces goes through this.
std::string schemaErrors(const std::vector<std::string>& documents);
inline std::string schemaErrors(const std::string& document) {
  return schemaErrors(std::vector<std::string>{document});
}

// A JSON document parsed; a test failure and null when it is none.
nlohmann::json parseJson(const std::string& document);

// A page parsed by html5lib's strict parser. `errors` is "" for a valid
// HTML5 page; `contents` then holds what check_output.py tells of it: the
// section ids, each table by id or class as rows of cells (text, class,
// data attributes), the scripts, event-handler attributes, references to
// anything outside the page, the number of SVG charts, each chart's
// viewBox and drawn elements with the numbers that place them, their
// titles and data attributes ("charts"),
// the summary's values by label ("summary") and the body's text.
struct PageCheck {
  std::string errors;
  nlohmann::json contents;
};
PageCheck checkPage(const std::string& page);

// The HTML page of the day, as the program writes it.
std::string pageOf(const DayReport& day);

// What the page's summary (PageCheck's contents["summary"]) shows that
// the JSON document of the same day does not hold: "" when its busy time,
// its time in sessions, its remote systems and its traffic are the
// document's. The traffic, shown as "7.3 MiB", must be the document's
// bytes in the largest unit that leaves at least 1 of it, cut to tenths.
std::string summaryDifferences(const nlohmann::json& summary, const nlohmann::json& document);

// The rows of a CSV text as Python's csv module reads it, with `errors`
// "" when it is UTF-8 and every line ends in CR LF.
struct CsvCheck {
  std::string errors;
  std::vector<std::vector<std::string>> rows;
};
CsvCheck checkCsv(const std::string& table);

// The metric families the Prometheus client's OpenMetrics parser reads
// from the text, with `errors` "" when it reads it whole.
struct MetricsCheck {
  std::string errors;
  nlohmann::json families;
};
MetricsCheck checkOpenMetrics(const std::string& text);

}  // namespace quillmet::testing

#endif  // QUILLMET_TESTS_SUPPORT_DOCUMENT_CHECK_H_
