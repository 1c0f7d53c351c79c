/*
 * Checks JSON, HTML, CSV and OpenMetrics output by writing it to a scratch file, running a Python
 * script on it and turning the exit code, error text and printed JSON into a result. An empty
 * error string means the output passed, and only then is the JSON printed by the script read. The
 * summary of a page is compared with the JSON document of the day in this process, by reading the
 * shown times and sizes back into numbers.
 */
#include "support/document_check.h"

#include "report/html_report.h"
#include "support/captured_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>

#include "day/traffic_records.h"

#include "support/program_run.h"

namespace quillmet::testing {

namespace {

std::string checker() { return sourcePath("tests/support/check_output.py"); }

ProgramResult runChecker(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{checker()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runCommand(QUILLMET_PYTHON, all);
}

// Callers take an empty text as success, so a checker that failed without a message still has to
// yield one.
std::string failureText(const ProgramResult& run) {
  return run.err.empty() ? "the checker failed with exit code " + std::to_string(run.exitCode)
                         : run.err;
}

// "2h 05'", or with a minus sign, as minutes; nullopt for any other text.
std::optional<std::int64_t> minutesOf(const std::string& text) {
  // U+2212 in UTF-8, three bytes that sscanf does not read as a sign, so they are skipped and the
  // sign is applied at the end.
  const std::string minus = "\xE2\x88\x92";
  const bool negative = text.starts_with(minus);
  long hours = 0;
  long minutes = 0;
  char tail = '\0';
  const char* start = text.c_str() + (negative ? minus.size() : 0);
  // The %c catches a character after the quote: "2h 05'" converts two values, "2h 05'x" three and
  // is refused.
  if (std::sscanf(start, "%ldh %2ld'%c", &hours, &minutes, &tail) != 2) return std::nullopt;
  const std::int64_t all = hours * 60 + minutes;
  return negative ? -all : all;
}

// "1,234 bytes" or "7.3 MiB": what a byte count shown so says of the count.
std::string byteSizeDifference(const std::string& shown, std::int64_t bytes) {
  const std::string expected = " (" + std::to_string(bytes) + " bytes)";
  if (shown.ends_with(" bytes")) {
    // "1,234 bytes" loses its last 6 characters and then the comma, leaving 1234.
    std::string digits = shown.substr(0, shown.size() - 6);
    std::erase(digits, ',');
    return digits == std::to_string(bytes) ? "" : "traffic " + shown + expected;
  }
  long whole = 0;
  int tenth = 0;
  char unit[8] = {};
  if (std::sscanf(shown.c_str(), "%ld.%1d %7s", &whole, &tenth, unit) != 3) {
    return "traffic not a size: " + shown;
  }
  const std::string units[] = {"KiB", "MiB", "GiB", "TiB"};
  Int128 size = 1;
  bool known = false;
  bool largest = false;
  for (const std::string& name : units) {
    size *= 1024;
    if (name == unit) {
      known = true;
      largest = &name == &units[3];
      break;
    }
  }
  if (!known) return "traffic in an unknown unit: " + shown;
  // Cut, not rounded: 7,700,000 bytes are 73 tenths of a MiB and must show as 7.3. Int128 keeps
  // the product by 10 from overflowing.
  const Int128 tenths = static_cast<Int128>(bytes) * 10 / size;
  if (tenths != static_cast<Int128>(whole) * 10 + tenth) return "traffic " + shown + expected;
  // 1,048,576 bytes shown as "1024.0 KiB" pass the check of the tenths but belong in MiB. TiB has
  // no larger unit to move to, so it has no upper limit.
  if (bytes < size || (!largest && bytes >= size * 1024)) {
    return "traffic in the wrong unit: " + shown + expected;
  }
  return "";
}

}  // namespace

std::string summaryDifferences(const nlohmann::json& summary, const nlohmann::json& document) {
  std::string differences;
  const auto note = [&differences](const std::string& difference) {
    if (!difference.empty()) differences += difference + "\n";
  };
  if (document.contains("workload")) {
    const nlohmann::json& workload = document["workload"];
    const auto busy = minutesOf(summary.value("Busy", ""));
    // An absent or unreadable time is nullopt, which equals no number and so is noted too.
    if (busy != workload["busy"]["minutes"].get<std::int64_t>()) {
      note("busy " + summary.value("Busy", "(none)"));
    }
    const std::int64_t sessions = workload["outgoingSession"]["minutes"].get<std::int64_t>() +
                                  workload["incomingSession"]["minutes"].get<std::int64_t>();
    if (minutesOf(summary.value("In sessions", "")) != sessions) {
      note("in sessions " + summary.value("In sessions", "(none)"));
    }
  }
  if (document.contains("traffic")) {
    const nlohmann::json& totals = document["traffic"]["totals"];
    if (summary.value("Remote systems", "") != std::to_string(totals["addresses"].get<long>())) {
      note("remote systems " + summary.value("Remote systems", "(none)"));
    }
    note(byteSizeDifference(summary.value("Traffic", ""), totals["bytes"].get<std::int64_t>()));
  }
  // Two labels belong to each section the document has, so a label too many is caught as well.
  std::size_t expected = 0;
  expected += document.contains("workload") ? 2 : 0;
  expected += document.contains("traffic") ? 2 : 0;
  if (summary.size() != expected) note("the summary has " + summary.dump());
  return differences;
}

std::string schemaErrors(const std::vector<std::string>& documents) {
  ScratchDirectory dir;
  std::vector<std::string> arguments{"schema"};
  for (std::size_t i = 0; i < documents.size(); ++i) {
    // Numbered names keep the documents apart in one directory, and one run checks them all.
    arguments.push_back(dir.write("document" + std::to_string(i) + ".json", documents[i]));
  }
  const ProgramResult run = runChecker(arguments);
  return run.exitCode == 0 ? "" : failureText(run);
}

nlohmann::json parseJson(const std::string& document) {
  // With exceptions turned off, text that is not JSON gives a discarded value instead of throwing
  // out of the test.
  nlohmann::json parsed = nlohmann::json::parse(document, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << "not a JSON document:\n" << document;
  return parsed.is_discarded() ? nlohmann::json() : parsed;
}

PageCheck checkPage(const std::string& page) {
  ScratchDirectory dir;
  const ProgramResult run = runChecker({"html", dir.write("page.html", page)});
  if (run.exitCode != 0) return PageCheck{failureText(run), nullptr};
  return PageCheck{"", nlohmann::json::parse(run.out)};
}

CsvCheck checkCsv(const std::string& table) {
  ScratchDirectory dir;
  const ProgramResult run = runChecker({"csv", dir.write("table.csv", table)});
  if (run.exitCode != 0) return CsvCheck{failureText(run), {}};
  return CsvCheck{"", nlohmann::json::parse(run.out).get<std::vector<std::vector<std::string>>>()};
}

MetricsCheck checkOpenMetrics(const std::string& text) {
  ScratchDirectory dir;
  const ProgramResult run = runChecker({"openmetrics", dir.write("metrics.txt", text)});
  if (run.exitCode != 0) return MetricsCheck{failureText(run), {}};
  return MetricsCheck{"", nlohmann::json::parse(run.out)};
}

std::string pageOf(const DayReport& day) {
  CapturedReport report;
  writeHtmlReport(report.out, day);
  return report.text();
}

}  // namespace quillmet::testing
