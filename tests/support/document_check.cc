#include "support/document_check.h"

#include <gtest/gtest.h>

#include "support/program_run.h"

namespace quillmet::testing {

namespace {

std::string checker() { return sourcePath("tests/support/check_output.py"); }

ProgramResult runChecker(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{checker()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runCommand(QUILLMET_PYTHON, all);
}

std::string failureText(const ProgramResult& run) {
  return run.err.empty() ? "the checker failed with exit code " + std::to_string(run.exitCode)
                         : run.err;
}

}  // namespace

std::string schemaErrors(const std::vector<std::string>& documents) {
  ScratchDirectory dir;
  std::vector<std::string> arguments{"schema"};
  for (std::size_t i = 0; i < documents.size(); ++i) {
    arguments.push_back(dir.write("document" + std::to_string(i) + ".json", documents[i]));
  }
  const ProgramResult run = runChecker(arguments);
  return run.exitCode == 0 ? "" : failureText(run);
}

nlohmann::json parseJson(const std::string& document) {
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

}  // namespace quillmet::testing
