/*
 * Starts a child program with posix_spawn, connects its standard streams to files, descriptors or
 * a pipe, and collects its output and exit code. The run functions all end in runCommandWith,
 * which prepares the stream actions, signal attributes, arguments and environment, then spawns,
 * feeds input, waits and reads the files back. Standard error goes through a scratch directory
 * that is removed when the call returns, so the results are read before that. The remaining
 * functions locate files of the build and source tree and load the example station's messages.
 */
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quillmet::testing {

ScratchDirectory::ScratchDirectory() {
  // mkdtemp replaces the X characters in place, so the pattern must be a writable string and
  // becomes the path only after the call succeeds.
  std::string pattern = (std::filesystem::temp_directory_path() / "quillmet-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // The overload with an error code reports failure without throwing, which matters in a
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::write(const std::string& name, const std::string& bytes) const {
  const std::string path = file(name);
  // The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and the
  // file is closed before a program is given its path.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

ProgramResult runCommand(const std::string& binary, const std::vector<std::string>& arguments,
                         const std::string& stdoutPath) {
  RunOptions options;
  options.stdoutPath = stdoutPath;
  return runCommandWith(binary, arguments, options);
}

ProgramResult runCommandWith(const std::string& binary, const std::vector<std::string>& arguments,
                             const RunOptions& options) {
  ScratchDirectory streams;
  // A descriptor takes precedence over stdoutPath, and the result's out then stays empty.
  const bool toFile = options.stdoutDescriptor < 0;
  const std::string outPath =
      !toFile ? "" : options.stdoutPath.empty() ? streams.file("out") : options.stdoutPath;
  const std::string errPath = streams.file("err");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int inputPipe[2] = {-1, -1};
  // The first choice that applies wins: closed input, a descriptor, bytes through a pipe, then
  // /dev/null. The last also serves when the pipe cannot be created.
  if (options.closedStandardInput) {
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  } else if (options.standardInputDescriptor >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.standardInputDescriptor, STDIN_FILENO);
  } else if (options.standardInput != nullptr && pipe(inputPipe) == 0) {
    posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    // The child must not keep the writing end, or it would hold its own input open and never see
    // the end of file.
    posix_spawn_file_actions_addclose(&actions, inputPipe[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (toFile) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
  } else {
    posix_spawn_file_actions_adddup2(&actions, options.stdoutDescriptor, STDOUT_FILENO);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);

  // An ignored signal stays ignored across exec; a default one is set so.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  struct sigaction previous {};
  if (options.ignoreBrokenPipe) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
  } else {
    // Ignoring SIGPIPE for the feeder below outlasts the run; this attribute keeps later children
    // from inheriting it.
    posix_spawnattr_setsigdefault(&attributes, &brokenPipe);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }

  std::vector<std::string> argvText{binary};
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  // These pointers refer into argvText, which must not change from here until the spawn.
  std::vector<char*> argv;
  for (std::string& argument : argvText) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::vector<std::string> environmentText;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    // Only a match at position 0 counts, so TZ=UTC0 is dropped while TZDIR=/x is kept. The child
    // thus gets exactly one TZ entry.
    if (std::string(*variable).rfind("TZ=", 0) != 0) environmentText.emplace_back(*variable);
  }
  environmentText.emplace_back("TZ=" + options.timeZone);
  std::vector<char*> environment;
  for (std::string& variable : environmentText) environment.push_back(variable.data());
  environment.push_back(nullptr);

  ProgramResult result;
  pid_t child = 0;
  const bool started = posix_spawn(&child, binary.c_str(), &actions, &attributes, argv.data(),
                                   environment.data()) == 0;
  if (options.ignoreBrokenPipe) sigaction(SIGPIPE, &previous, nullptr);
  std::thread feeder;
  if (inputPipe[0] >= 0) {
    // With the parent's reading end closed, a write fails once the child has ended instead of
    // blocking on a full pipe.
    close(inputPipe[0]);
    // The program may stop reading early; its end of the pipe then closes.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    // A pipe holds a limited amount, so writing from this thread could block before whileRunning
    // is called. A write may also take only part of the bytes, hence the loop.
    feeder = std::thread([&options, fd = inputPipe[1]] {
      const std::string& bytes = *options.standardInput;
      for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t written = write(fd, bytes.data() + at, bytes.size() - at);
        if (written <= 0) break;
        at += static_cast<std::size_t>(written);
      }
      // Closing the last writing end gives the program its end of file.
      close(fd);
    });
  }
  if (started) {
    if (options.whileRunning) options.whileRunning(child);
    int status = 0;
    waitpid(child, &status, 0);
    // Death by a signal is reported as a shell does: signal 9 gives 137. A program that could not
    // be started leaves the exit code at -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The feeder refers to the caller's options and input bytes, so it must finish before this
  // function returns.
  if (feeder.joinable()) feeder.join();
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // A device such as /dev/full has no content to give back.
  if (toFile && std::filesystem::is_regular_file(outPath)) result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

bool isRunning(int pid) {
  // With WNOHANG, waitid succeeds and leaves the process id 0 while the child runs. WNOWAIT leaves
  // an ended child for the later waitpid. An error, such as a pid that is no child, gives false.
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

ProgramResult runProgram(const std::vector<std::string>& arguments, const std::string& stdoutPath) {
  // An empty variable counts as unset.
  const char* other = std::getenv("QUILLMET_PROGRAM");
  return runCommand(other != nullptr && *other != '\0' ? other : QUILLMET_BINARY, arguments,
                    stdoutPath);
}

ProgramResult runProgramWith(const std::vector<std::string>& arguments, const RunOptions& options) {
  return runCommandWith(QUILLMET_BINARY, arguments, options);
}

std::string loggenBinary() {
  return (std::filesystem::path(QUILLMET_BINARY).parent_path() / "loggen").string();
}

std::string sourcePath(const std::string& relative) {
  return std::string(QUILLMET_SOURCE_DIR) + "/" + relative;
}

std::string englishLanguageFile() { return sourcePath("examples/english.lng"); }

const CategoryTable& stationCategories() {
  static const CategoryTable table = [] {
    CategoryTable loaded;
    EXPECT_EQ(loadLanguageFile(englishLanguageFile().c_str(), loaded).status, LoadStatus::ok);
    return loaded;
  }();
  return table;
}

}  // namespace quillmet::testing
