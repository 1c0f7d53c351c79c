// The options of the store and of a period given by its dates, as a user
// types them: what a mistake in them says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"

namespace quillmet {
namespace {

using testing::ProgramResult;
using testing::runProgram;

// Each case is checked in three places: the exit status, the exact line on standard error, and the
// usage text on standard output.
TEST(StoreOptions, AMistakeInThemIsAUsageError) {
  struct Case {
    std::vector<std::string> options;
    const char* message;
  };
  // A clash names --days first even where --to was typed before it. In a bad pair of dates --to is
  // blamed, whether it lies before --from or too far after it: 1 Jan 2025 to 2 Jan 2026 is 367
  // days, both ends counted.
  const Case cases[] = {
      {{"--days", "7", "--from", "2026-12-01"}, "quillmet: option --days cannot go with --from\n"},
      {{"--to=2026-12-01", "--days=2"}, "quillmet: option --days cannot go with --to\n"},
      {{"--from", "2026-12-05", "--to", "2026-12-01"},
       "quillmet: option --to does not take the value 2026-12-01\n"},
      {{"--from", "2025-01-01", "--to", "2026-01-02"},
       "quillmet: option --to does not take the value 2026-01-02\n"},
      {{"--from", "/y"}, "quillmet: option --from does not take the value /y\n"},
      {{"--store="}, "quillmet: option --store does not take the value \n"},
      {{"--log", ""}, "quillmet: option --log does not take the value \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> arguments = c.options;
    // A day cannot go with --from either, so those cases also show that the mistake in the options
    // is the one reported.
    arguments.insert(arguments.end(), {testing::sourcePath("examples/station.log"),
                                       testing::englishLanguageFile(), "21.12.26"});
    const ProgramResult run = runProgram(arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_NE(run.out.find("\n\nusage: quillmet "), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace quillmet
