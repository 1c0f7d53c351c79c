// Runs the quillmet program as a user would, with its standard streams
// redirected to files, and gives back what it wrote and its exit code.
#ifndef QUILLMET_TESTS_SUPPORT_PROGRAM_RUN_H_
#define QUILLMET_TESTS_SUPPORT_PROGRAM_RUN_H_

#include <functional>
#include <string>
#include <vector>

#include "lang/language_file.h"

namespace quillmet::testing {

struct ProgramResult {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// A fresh scratch directory, removed with its contents at destruction.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file into the directory and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

std::string readFile(const std::string& path);

// Runs a program of the build with the arguments, TZ=UTC0, standard input
// from /dev/null. When stdoutPath is given, standard output goes there
// (appended to, so a file may hold data already) and `out` is its content
// afterwards.
ProgramResult runCommand(const std::string& binary, const std::vector<std::string>& arguments,
                         const std::string& stdoutPath = "");

// How a run's standard output is connected and what the test does while
// the program runs.
struct RunOptions {
  std::string stdoutPath;  // as for runCommand
  int stdoutDescriptor = -1;  // when not -1: standard output is this descriptor
  // Broken pipes: false gives the program the default action of SIGPIPE,
  // true starts it with SIGPIPE ignored.
  bool ignoreBrokenPipe = false;
  // When set, standard input is a pipe that these bytes are written into
  // while the program runs; otherwise it is /dev/null.
  const std::string* standardInput = nullptr;
  // When not -1, standard input is this descriptor instead (a socket, a
  // directory opened for reading).
  int standardInputDescriptor = -1;
  // The program starts with standard input closed.
  bool closedStandardInput = false;
  // Called with the program's process id right after it started; the run
  // is waited for when it returns.
  std::function<void(int pid)> whileRunning;
  // The value of TZ for the program: a zone such as Europe/Berlin.
  std::string timeZone = "UTC0";
};

ProgramResult runCommandWith(const std::string& binary, const std::vector<std::string>& arguments,
                             const RunOptions& options);

// True while the process has not ended; it is not reaped.
bool isRunning(int pid);

// runCommand of quillmet: the program of this build, or the one that the
// environment variable QUILLMET_PROGRAM names (another build of it, such as
// the Windows program behind a script that runs it under wine).
ProgramResult runProgram(const std::vector<std::string>& arguments,
                         const std::string& stdoutPath = "");
ProgramResult runProgramWith(const std::vector<std::string>& arguments, const RunOptions& options);

// The log generator, built beside quillmet.
std::string loggenBinary();

// The path of a file of the source tree.
std::string sourcePath(const std::string& relative);

// The compiled English language file of the example station.
std::string englishLanguageFile();
// Its messages, loaded once; a test that cannot load it fails.
const CategoryTable& stationCategories();

}  // namespace quillmet::testing

#endif  // QUILLMET_TESTS_SUPPORT_PROGRAM_RUN_H_
