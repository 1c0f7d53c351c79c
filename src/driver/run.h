// The program's run, from the banner to the exit code.
#ifndef QUILLMET_DRIVER_RUN_H_
#define QUILLMET_DRIVER_RUN_H_

#include <ctime>

#include "platform/platform.h"

namespace quillmet {

// The version that the banner, --version and the documents name, and that
// lngwrite gives too.
inline constexpr char kVersion[] = "3.4";

// Exit codes of the process.
enum ExitCode : int {
  kExitSuccess = 0,
  kExitUsageOrMemory = 1,
  kExitCannotOpen = 2,
  kExitBadLanguageFile = 3,
  kExitCannotWrite = 4,
};

// Runs the program on its arguments, with "now" as the current time.
// Report text goes to standard output, errors to standard error.
int runQuillmet(int argc, const char* const* argv, std::time_t now, Console& console);

}  // namespace quillmet

#endif  // QUILLMET_DRIVER_RUN_H_
