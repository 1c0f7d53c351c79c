// What --help prints: the command line, every option of the table, the
// arguments and the letters of the show-list.
#ifndef QUILLMET_DRIVER_HELP_H_
#define QUILLMET_DRIVER_HELP_H_

#include <cstdio>
#include <span>

#include "driver/options.h"

namespace quillmet {

// Writes the help; it takes no memory of its own.
void writeHelp(std::FILE* stream, std::span<const OptionSpec> options = programOptions());

}  // namespace quillmet

#endif  // QUILLMET_DRIVER_HELP_H_
