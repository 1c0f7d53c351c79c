// Running out of memory: whichever allocation of a run fails, the run ends
// with the message and exit code of the step that needed the memory, never
// with a crash, and (in a sanitizer build) without a leak. The 512th
// distinct address of a day is refused like memory that cannot be had.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/document_check.h"
#include "support/program_run.h"

namespace quillmet::testing {
namespace {

const std::string kNotEnoughMemory = "\nnot anough memory";
const std::string kCannotStore = "cannot store info: Cannot allocate memory\n";

struct FailingRun {
  ProgramResult result;
  std::uint64_t allocations = 0;  // made by the run
};

// quillmet with its n-th allocation failing (0: none).
FailingRun runFailing(std::uint64_t n, const std::vector<std::string>& arguments) {
  ScratchDirectory dir;
  std::vector<std::string> all{std::to_string(n), dir.file("count")};
  all.insert(all.end(), arguments.begin(), arguments.end());
  FailingRun run;
  run.result = runCommand(FAILING_ALLOCATION_BINARY, all);
  run.allocations = std::stoull("0" + readFile(dir.file("count")));
  return run;
}

std::string afterBanner(const std::string& out) {
  const std::size_t end = out.find("\n\n");
  return end == std::string::npos ? out : out.substr(end + 2);
}

std::string runsPath(const std::string& name) {
  return std::string(QUILLMET_TEST_DATA) + "/runs/" + name;
}

// Every n from the first allocation to one past the last, for a run with
// its reports redirected and for one on a UTF-8 terminal.
class EveryAllocation : public ::testing::TestWithParam<bool> {};

TEST_P(EveryAllocation, EndsWithTheMessageOfItsStep) {
  const bool terminal = GetParam();
  ScratchDirectory dir;
  const std::string emptyLog = dir.write("empty.log", "");
  const auto arguments = [&](const std::string& log, const char* showList = "/gwtam") {
    std::vector<std::string> all;
    if (terminal) all.push_back("--terminal");
    for (const std::string& argument : {log, englishLanguageFile(), std::string("12.3.00"),
                                        std::string(showList)}) {
      all.push_back(argument);
    }
    return all;
  };

  // Where the steps' allocations end: the language file's load alone (the
  // log is missing), then opening an empty log, then the scan of a day with
  // several remote systems without reports, then the reports.
  const FailingRun loadOnly = runFailing(0, arguments(dir.file("missing.log")));
  ASSERT_EQ(loadOnly.result.exitCode, 2);
  const FailingRun empty = runFailing(0, arguments(emptyLog));
  ASSERT_EQ(empty.result.exitCode, 0);
  const FailingRun scanOnly = runFailing(0, arguments(runsPath("systems.log"), "/x"));
  ASSERT_EQ(scanOnly.result.exitCode, 0);
  const FailingRun whole = runFailing(0, arguments(runsPath("systems.log")));
  ASSERT_EQ(whole.result.exitCode, 0) << whole.result.err;
  if (terminal) {
    EXPECT_NE(whole.result.out.find("\u2502"), std::string::npos) << "box lines as UTF-8";
  } else {
    EXPECT_EQ(whole.result.out, runProgram(arguments(runsPath("systems.log"))).out);
  }
  const std::uint64_t loading = loadOnly.allocations;
  const std::uint64_t opening = empty.allocations;
  const std::uint64_t scanning = scanOnly.allocations;
  ASSERT_GT(loading, 50u) << "every template of the language file is an allocation";
  ASSERT_GT(opening, loading);
  ASSERT_GT(scanning, opening + 5) << "the records of the remote systems";
  ASSERT_GE(whole.allocations, scanning);

  for (std::uint64_t n = 1; n <= whole.allocations + 1; ++n) {
    const ProgramResult run = runFailing(n, arguments(runsPath("systems.log"))).result;
    const std::string at = "allocation " + std::to_string(n);
    if (n <= loading) {
      ASSERT_EQ(run.exitCode, 1) << at << run.err;
      ASSERT_EQ(afterBanner(run.out), kNotEnoughMemory) << at;
      ASSERT_EQ(run.err, "") << at;
    } else if (n <= opening) {
      ASSERT_EQ(run.exitCode, 2) << at << run.err;
      ASSERT_EQ(afterBanner(run.out), "") << at;
      ASSERT_EQ(run.err, "cannot open log-file: Cannot allocate memory\n") << at;
    } else if (n <= scanning) {
      ASSERT_EQ(run.exitCode, 1) << at << run.err;
      ASSERT_EQ(afterBanner(run.out), "") << at;
      ASSERT_EQ(run.err, kCannotStore) << at;
    } else {
      // The reports need no memory of their own: the figures they print
      // are computed in place.
      ASSERT_EQ(run.exitCode, 0) << at << run.err;
      ASSERT_EQ(run.out, whole.result.out) << at;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OutOfMemory, EveryAllocation, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "OnAUtf8Terminal" : "Redirected";
                         });

// One session with a remote system, and its traffic line.
std::string sessionWith(int node) {
  return "10:00:00  Incoming call\n"
         "10:00:05  MDM CONNECT 33600/ARQ/V34\n"
         "10:00:06  Handshake started\n"
         "10:00:07  Remote address 2:5020/" + std::to_string(node) + "\n"
         "10:00:08  Remote uses BinkleyTerm 2.60 (XE)\n"
         "10:00:20  Session ended normally\n"
         "10:00:21  Sent 1000 bytes, received 2000 bytes\n";
}

TEST(OutOfMemory, TheDayHoldsAtMost511RemoteSystems) {
  ScratchDirectory dir;
  std::string log = std::string(10, '\xC4') + "  5 Mar 2000\n";
  for (int node = 1; node <= 511; ++node) log += sessionWith(node);
  const std::string full = dir.write("511.log", log);
  const std::string over = dir.write("512.log", log + sessionWith(512));

  const ProgramResult fits = runProgram({full, englishLanguageFile(), "5.3.00", "/m"});
  EXPECT_EQ(fits.exitCode, 0) << fits.err;
  EXPECT_NE(fits.out.find("BinkleyTerm"), std::string::npos) << fits.out;
  EXPECT_NE(fits.out.find("511\xB3"), std::string::npos) << fits.out;

  const ProgramResult refused = runProgram({over, englishLanguageFile(), "5.3.00"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, kCannotStore);
  EXPECT_EQ(afterBanner(refused.out), "") << "no report of a day that could not be stored";
}

// The JSON, CSV and HTML writers take no memory: a run that writes a
// document makes the allocations of the scan alone, so none of them can
// fail while the document is written.
TEST(OutOfMemory, TheDocumentsTakeNoMemoryOfTheirOwn) {
  const auto arguments = [](std::vector<std::string> options, const char* showList) {
    for (const std::string& argument : {runsPath("systems.log"), englishLanguageFile(),
                                        std::string("12.3.00"), std::string(showList)}) {
      options.push_back(argument);
    }
    return options;
  };
  const FailingRun scanOnly = runFailing(0, arguments({}, "/x"));
  ASSERT_EQ(scanOnly.result.exitCode, 0);
  for (const char* format : {"--format=json", "--format=csv", "--format=html"}) {
    const FailingRun run = runFailing(0, arguments({format}, "/gwtm"));
    EXPECT_EQ(run.result.exitCode, 0) << format;
    EXPECT_GT(run.result.out.size(), 700u) << format;
    EXPECT_EQ(run.allocations, scanOnly.allocations) << format;
    if (std::string(format) == "--format=json") {
      EXPECT_EQ(schemaErrors(run.result.out), "");
    }
  }
}

// The help and the warning about options after the file names are written
// as they are read, with no memory of their own, so that neither can fail
// for want of it.
TEST(OutOfMemory, TheHelpAndTheLateOptionWarningTakeNoMemory) {
  const FailingRun version = runFailing(0, {"--version"});
  const FailingRun help = runFailing(0, {"--help"});
  EXPECT_EQ(help.result.exitCode, 0);
  EXPECT_GT(help.result.out.size(), 1000u);
  EXPECT_EQ(help.allocations, version.allocations);

  const std::vector<std::string> files{runsPath("systems.log"), englishLanguageFile(), "12.3.00",
                                       "/x"};
  std::vector<std::string> late = files;
  for (const char* argument : {"--links", "--days", "it's 7", "--utf8"}) late.push_back(argument);
  const FailingRun plain = runFailing(0, files);
  const FailingRun warned = runFailing(0, late);
  EXPECT_EQ(warned.result.exitCode, 0);
  EXPECT_NE(warned.result.err.find("write them first: quillmet --links --days 'it'\\''s 7' --utf8 "),
            std::string::npos)
      << warned.result.err;
  EXPECT_EQ(warned.allocations, plain.allocations);
}

}  // namespace
}  // namespace quillmet::testing
