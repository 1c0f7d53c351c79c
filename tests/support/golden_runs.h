// The whole runs whose reports are checked byte for byte against golden
// files, for the tests that compare other output of the same runs.
#ifndef QUILLMET_TESTS_SUPPORT_GOLDEN_RUNS_H_
#define QUILLMET_TESTS_SUPPORT_GOLDEN_RUNS_H_

#include <span>
#include <string>
#include <vector>

namespace quillmet::testing {

struct GoldenRun {
  const char* golden;  // file under tests/data/runs
  const char* log;     // file under tests/data/runs
  std::vector<std::string> days;  // day argument and show-list
  const char* err = "";           // what standard error holds
};

// The table of the golden test (tests/run/golden_test.cc).
std::span<const GoldenRun> goldenRuns();

}  // namespace quillmet::testing

#endif  // QUILLMET_TESTS_SUPPORT_GOLDEN_RUNS_H_
