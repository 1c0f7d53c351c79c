// A log that cannot be read is no empty log: the run ends with the reason
// and no report, whatever it was asked for.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace quillmet::testing {
namespace {

std::string runsPath(const std::string& name) {
  return std::string(QUILLMET_TEST_DATA) + "/runs/" + name;
}

// A log of 12 Mar 2000 longer than the reader reads at once.
std::string megabyteLog() {
  const std::string day = readFile(runsPath("systems.log"));
  std::string log;
  while (log.size() < (std::size_t{1} << 20)) log += day;
  return log;
}

std::string afterBanner(const std::string& out) {
  const std::size_t end = out.find("\n\n");
  return end == std::string::npos ? out : out.substr(end + 2);
}

// Where the log comes from, and the error its reading ends in.
enum class Source { closedInput, directoryInput, unreadableFile, resetSocket, wholeSocket };

struct SourceCase {
  const char* name;
  Source source;
  int error;
};

// Sends the log through a socket and closes it. When the peer holds data
// that was never read, the close is a reset, which the reader receives
// after the whole log.
void sendAndClose(int peer, const std::string& log) {
  for (std::size_t at = 0; at < log.size();) {
    const ssize_t sent = send(peer, log.data() + at, log.size() - at, MSG_NOSIGNAL);
    if (sent <= 0) break;
    at += static_cast<std::size_t>(sent);
  }
  close(peer);
}

ProgramResult runOn(const SourceCase& c, std::vector<std::string> arguments,
                    const std::string& log) {
  RunOptions options;
  std::string logArgument = "-";
  int descriptors[2] = {-1, -1};
  ScratchDirectory directory;
  switch (c.source) {
    case Source::closedInput:
      options.closedStandardInput = true;
      break;
    case Source::directoryInput:
      descriptors[0] = open(directory.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      break;
    case Source::unreadableFile:
      // Opens as a file, and no read of its first bytes succeeds.
      logArgument = "/proc/self/mem";
      break;
    case Source::resetSocket:
    case Source::wholeSocket:
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, descriptors) == 0) {
        // Left unread at the peer, this byte makes its close a reset.
        if (c.source == Source::resetSocket) {
          EXPECT_EQ(send(descriptors[0], "x", 1, MSG_NOSIGNAL), 1);
        }
        options.whileRunning = [&](int) {
          sendAndClose(descriptors[1], log);
          descriptors[1] = -1;
        };
      }
      break;
  }
  if (c.source != Source::closedInput && c.source != Source::unreadableFile) {
    EXPECT_GE(descriptors[0], 0) << std::strerror(errno);
    options.standardInputDescriptor = descriptors[0];
  }
  for (std::string& argument : arguments) {
    if (argument == "LOG") argument = logArgument;
  }
  const ProgramResult result = runProgramWith(arguments, options);
  for (const int descriptor : descriptors) {
    if (descriptor >= 0) close(descriptor);
  }
  return result;
}

TEST(ReadFailure, EndsTheRunWithTheReasonAndNoReport) {
  const SourceCase sources[] = {
      {"standard input closed", Source::closedInput, EBADF},
      {"a directory as standard input", Source::directoryInput, EISDIR},
      {"a file whose reads fail", Source::unreadableFile, EIO},
      {"standard input reset after the log", Source::resetSocket, ECONNRESET},
  };
  const std::string lng = englishLanguageFile();
  struct Run {
    std::vector<std::string> arguments;
    bool banner;  // a text report begins with the banner
  };
  // 12 Mar 2000 is the log's last day: every run reads it to its end. On
  // that day the lines are read ahead where the machine has the CPUs for
  // it; on any other the reader searches the log for the day alone.
  const Run runs[] = {
      {{"LOG", lng, "12.3.00"}, true},
      {{"LOG", lng, "20.12.26"}, true},
      {{"LOG", lng}, true},
      {{"--days", "3", "LOG", lng, "12.3.00"}, true},
      {{"--format", "json", "LOG", lng, "12.3.00"}, false},
      {{"--format", "csv", "--days", "2", "LOG", lng, "12.3.00"}, false},
      {{"--format", "html", "LOG", lng, "12.3.00"}, false},
  };
  const std::string log = megabyteLog();
  for (const SourceCase& source : sources) {
    const std::string message =
        std::string("cannot read log-file: ") + std::strerror(source.error) + "\n";
    for (const Run& run : runs) {
      const ProgramResult result = runOn(source, run.arguments, log);
      const std::string what = std::string(source.name) + ", " + run.arguments[0] + " " +
                               run.arguments[run.arguments.size() - 1];
      EXPECT_EQ(result.exitCode, 2) << what;
      EXPECT_EQ(result.err, message) << what;
      // Nothing but the banner that came before the log was opened.
      EXPECT_EQ(run.banner ? afterBanner(result.out) : result.out, "") << what;
      EXPECT_EQ(result.out.rfind("Quillmet/2 v", 0), run.banner ? 0u : std::string::npos) << what;
    }
  }
}

// The same log through the same socket, closed without a reset, gives the
// reports of the file: the failure, not the log, ends the runs above.
TEST(ReadFailure, TheLogSentWholeGivesItsReports) {
  ScratchDirectory directory;
  const std::string log = megabyteLog();
  const std::string path = directory.write("day.log", log);
  const std::string lng = englishLanguageFile();
  for (const char* day : {"12.3.00", "20.12.26"}) {
    const ProgramResult expected = runProgram({path, lng, day});
    const ProgramResult result =
        runOn({"the whole log", Source::wholeSocket, 0}, {"LOG", lng, day}, log);
    EXPECT_EQ(result.exitCode, 0) << day;
    EXPECT_EQ(result.err, expected.err) << day;
    EXPECT_EQ(result.out, expected.out) << day;
  }
  EXPECT_NE(runProgram({path, lng, "12.3.00"}).out.find("Traffic statistics for"),
            std::string::npos);
}

}  // namespace
}  // namespace quillmet::testing
