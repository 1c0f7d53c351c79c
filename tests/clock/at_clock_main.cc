// quillmet with its clock set, for the tests of the days that /y and the
// last 24 hours name:
//
//   quillmet_at_clock SECONDS logfile lng-file ...
//
// SECONDS is the current time, in seconds since 1970, that the run takes
// instead of the system's clock. The other arguments are quillmet's.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "driver/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: quillmet_at_clock SECONDS logfile lng-file ...\n", stderr);
    return 64;
  }
  const auto now = static_cast<std::time_t>(std::strtoll(argv[1], nullptr, 10));
  std::vector<const char*> arguments{argv[0]};
  arguments.insert(arguments.end(), argv + 2, argv + argc);
  quillmet::prepareStandardStreams();
  return quillmet::runQuillmet(static_cast<int>(arguments.size()), arguments.data(), now,
                               quillmet::systemConsole());
}
