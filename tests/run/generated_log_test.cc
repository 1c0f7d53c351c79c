// The reports of generated logs of a few megabytes, a busy multi-day log
// and one very busy day, must stay byte for byte as they were before the
// scan was tuned for speed: the files were written by the untuned program,
// and written again only where the generator's logs or the figures changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"

namespace quillmet::testing {
namespace {

struct GeneratedRun {
  const char* golden;  // file under tests/data/generated
  std::vector<std::string> generator;
  std::vector<std::string> days;
};

const GeneratedRun kRuns[] = {
    {"multi-last-day.out", {"--size", "4M", "--seed", "11", "--days", "5", "--start", "10.03.2026"},
     {"14.3.26"}},
    {"multi-last-day-by-cps.out",
     {"--size", "4M", "--seed", "11", "--days", "5", "--start", "10.03.2026"},
     {"14.3.26", "/tc"}},
    {"single-day.out",
     {"--size", "4M", "--seed", "12", "--single-day", "--station", "hub", "--start", "20.03.2026"},
     {"20.3.26"}},
    {"single-day-by-sessions.out",
     {"--size", "4M", "--seed", "12", "--single-day", "--station", "hub", "--start", "20.03.2026"},
     {"20.3.26", "/tsm"}},
};

TEST(GeneratedLog, ReportsAreAsBeforeTheScanWasTuned) {
  for (const GeneratedRun& run : kRuns) {
    ScratchDirectory dir;
    const std::string log = dir.file("generated.log");
    std::vector<std::string> generator = run.generator;
    generator.insert(generator.end(), {"-o", log});
    const ProgramResult generated = runCommand(loggenBinary(), generator);
    ASSERT_EQ(generated.exitCode, 0) << generated.err;

    std::vector<std::string> arguments{log, englishLanguageFile()};
    arguments.insert(arguments.end(), run.days.begin(), run.days.end());
    const ProgramResult result = runProgram(arguments);
    EXPECT_EQ(result.exitCode, 0) << run.golden;
    const std::string reports = result.out.substr(result.out.find('\n') + 1);
    const std::string expected =
        readFile(std::string(QUILLMET_TEST_DATA) + "/generated/" + run.golden);
    ASSERT_FALSE(expected.empty()) << run.golden;
    EXPECT_EQ(reports, expected) << run.golden;
  }
}

}  // namespace
}  // namespace quillmet::testing
