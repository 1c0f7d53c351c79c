// Whole runs of the program on small fixture days: the complete report
// bytes on standard output, after the banner, against files checked by hand.
// QUILLMET_UPDATE_GOLDEN=1 rewrites the files from the program's output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/golden_runs.h"
#include "support/program_run.h"

namespace quillmet::testing {
namespace {

const GoldenRun kRuns[] = {
    {"day.all.out", "day.log", {"5.3.00"}},
    {"day.by-cps.out", "day.log", {"05.03.2000", "/TC"}},
    {"day.graph-and-traffic.out", "day.log", {"5.3.00", "/tg"}},
    {"day.work-load.out", "day.log", {"5.3.00", "/w"}},
    {"day.none.out", "day.log", {"5.3.00", "/x"}},
    {"day.next-day.out", "day.log", {"6.3.00"}},
    {"day.missing-day.out", "day.log", {"7.3.00", "/gwm"},
     "quillmet: warning: no line of 7 Mar 2000 in the log\n"},
    {"day.before-the-log.out", "day.log", {"4.3.00", "/gwt"}},
    {"systems.all.out", "systems.log", {"12.3.00", "/gwtam"}},
    {"systems.by-traffic.out", "systems.log", {"12.3.00", "/tt"}},
    {"systems.by-online-time.out", "systems.log", {"12.3.00", "/to"}},
    {"systems.by-sessions.out", "systems.log", {"12.3.00", "/ts"}},
    {"systems.by-efficiency.out", "systems.log", {"12.3.00", "/te"}},
    {"systems.mailers.out", "systems.log", {"12.3.00", "/m"}},
    // A day of more than 4 GiB: a line of 3e9 bytes, an address of 4.3e9.
    {"bytes.all.out", "bytes.log", {"20.12.26"}},
    {"bytes.by-traffic.out", "bytes.log", {"20.12.26", "/tt"}},
};

std::string runsPath(const std::string& name) {
  return std::string(QUILLMET_TEST_DATA) + "/runs/" + name;
}

std::string withoutBanner(const std::string& out) {
  const std::size_t end = out.find('\n');
  return end == std::string::npos ? out : out.substr(end + 1);
}

TEST(GoldenRun, ReportsAreByteForByteAsChecked) {
  const bool update = std::getenv("QUILLMET_UPDATE_GOLDEN") != nullptr;
  for (const GoldenRun& run : kRuns) {
    std::vector<std::string> arguments{runsPath(run.log), englishLanguageFile()};
    arguments.insert(arguments.end(), run.days.begin(), run.days.end());
    const ProgramResult result = runProgram(arguments);
    EXPECT_EQ(result.exitCode, 0) << run.golden;
    EXPECT_EQ(result.err, run.err) << run.golden;
    const std::string reports = withoutBanner(result.out);
    if (update) {
      std::ofstream(runsPath(run.golden), std::ios::binary) << reports;
      continue;
    }
    const std::string expected = readFile(runsPath(run.golden));
    ASSERT_FALSE(expected.empty()) << "missing golden file " << run.golden;
    EXPECT_EQ(reports, expected) << run.golden;
  }
}

// Through a pipe, as to a pager or a mail from cron, the bytes are those of
// the file, banner included.
TEST(GoldenRun, ReportsThroughAPipeAreThoseWrittenToAFile) {
  for (const GoldenRun& run : kRuns) {
    std::vector<std::string> arguments{runsPath(run.log), englishLanguageFile()};
    arguments.insert(arguments.end(), run.days.begin(), run.days.end());
    const ProgramResult toFile = runProgram(arguments);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string piped;
    RunOptions options;
    options.stdoutDescriptor = ends[1];
    options.whileRunning = [&](int) {
      close(ends[1]);
      char bytes[4096];
      for (ssize_t got; (got = read(ends[0], bytes, sizeof bytes)) > 0;) {
        piped.append(bytes, static_cast<std::size_t>(got));
      }
    };
    const ProgramResult throughPipe = runProgramWith(arguments, options);
    close(ends[0]);
    EXPECT_EQ(throughPipe.exitCode, 0) << run.golden;
    EXPECT_EQ(piped, toFile.out) << run.golden;
    EXPECT_EQ(withoutBanner(piped), readFile(runsPath(run.golden))) << run.golden;
  }
}

}  // namespace

std::span<const GoldenRun> goldenRuns() { return kRuns; }

}  // namespace quillmet::testing
