// Matching log message texts against language-file templates, in which "%"
// and a digit stand for a variable field.
#ifndef QUILLMET_LANG_MATCHER_H_
#define QUILLMET_LANG_MATCHER_H_

#include <cstddef>
#include <string_view>

#include "lang/language_file.h"

namespace quillmet {

// True when the template matches the whole text. When a buffer is given it
// is emptied first, and the field of each placeholder numbered fieldNumber
// ('0'..'9') is written into it as soon as it is known; a field longer than
// the buffer keeps its first capacity - 1 bytes. Nothing is allocated.
bool matchTemplate(std::string_view templateText, std::string_view text,
                   char fieldNumber = 0, char* buffer = nullptr,
                   std::size_t capacity = 0);

// The part of a log line that templates are matched against: from its
// eleventh character on; empty for a shorter line.
std::string_view messageText(std::string_view line);

// True when the line's message text matches any template of the category.
// Trailing carriage returns and line feeds are cut off the line first,
// unless nothing else is left of it.
bool matchesCategory(std::string_view& line, const CategoryTable& table,
                     int category);

}  // namespace quillmet

#endif  // QUILLMET_LANG_MATCHER_H_
