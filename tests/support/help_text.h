// What --help prints, as text, for the tests of the help.
#ifndef QUILLMET_TESTS_SUPPORT_HELP_TEXT_H_
#define QUILLMET_TESTS_SUPPORT_HELP_TEXT_H_

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/help.h"

namespace quillmet::testing {

inline std::string helpText() {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&data, &size);
  writeHelp(stream);
  std::fclose(stream);
  std::string text(data, size);
  std::free(data);
  return text;
}

}  // namespace quillmet::testing

#endif  // QUILLMET_TESTS_SUPPORT_HELP_TEXT_H_
