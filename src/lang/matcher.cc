#include "lang/matcher.h"

#include <cstring>

namespace quillmet {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool placeholderAt(std::string_view templateText, std::size_t position) {
  return position + 1 < templateText.size() && templateText[position] == '%' &&
         isDigit(templateText[position + 1]);
}

// Where the next placeholder at or after the position starts, or the end of
// the template.
std::size_t nextPlaceholder(std::string_view templateText, std::size_t position) {
  for (;;) {
    position = templateText.find('%', position);
    if (position == std::string_view::npos) {
      return templateText.size();
    }
    if (placeholderAt(templateText, position)) {
      return position;
    }
    ++position;
  }
}

void writeField(std::string_view field, char* buffer, std::size_t capacity) {
  if (capacity == 0) {
    return;
  }
  const std::size_t length = field.size() < capacity ? field.size() : capacity - 1;
  std::memcpy(buffer, field.data(), length);
  buffer[length] = '\0';
}

}  // namespace

bool matchTemplate(std::string_view templateText, std::string_view text,
                   char fieldNumber, char* buffer, std::size_t capacity) {
  const bool wantField = buffer != nullptr && fieldNumber != 0;
  if (buffer != nullptr && capacity > 0) {
    buffer[0] = '\0';
  }
  std::size_t t = 0;
  std::size_t x = 0;
  while (t < templateText.size() && x < text.size()) {
    if (!placeholderAt(templateText, t)) {
      if (templateText[t] != text[x]) {
        return false;
      }
      ++t;
      ++x;
      continue;
    }
    const bool wanted = wantField && templateText[t + 1] == fieldNumber;
    const std::size_t literalStart = t + 2;
    const std::size_t literalEnd = nextPlaceholder(templateText, literalStart);
    const std::string_view literal =
        templateText.substr(literalStart, literalEnd - literalStart);
    if (literalEnd == templateText.size()) {
      // The last placeholder takes everything up to the trailing literal,
      // which must end the text.
      const std::size_t rest = text.size() - x;
      if (rest < literal.size() ||
          text.substr(text.size() - literal.size()) != literal) {
        return false;
      }
      if (wanted) {
        writeField(text.substr(x, rest - literal.size()), buffer, capacity);
      }
      return true;
    }
    // An inner placeholder ends at the first occurrence of its literal.
    const std::size_t found = text.find(literal, x);
    if (found == std::string_view::npos) {
      return false;
    }
    if (wanted) {
      writeField(text.substr(x, found - x), buffer, capacity);
    }
    x = found + literal.size();
    t = literalEnd;
  }
  if (t == templateText.size()) {
    return x == text.size();
  }
  // The text has ended: placeholders left over stand for empty fields.
  while (placeholderAt(templateText, t)) {
    t += 2;
  }
  return t == templateText.size();
}

std::string_view messageText(std::string_view line) {
  constexpr std::size_t kMessageColumn = 10;
  return line.size() > kMessageColumn ? line.substr(kMessageColumn)
                                      : std::string_view();
}

bool matchesCategory(std::string_view& line, const CategoryTable& table,
                     int category) {
  std::size_t length = line.size();
  while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) {
    --length;
  }
  if (length == 0) {
    return false;
  }
  line = line.substr(0, length);
  if (category < 0 || category >= kCategoryCount) {
    return false;
  }
  const std::string_view text = messageText(line);
  for (const std::string& templateText :
       table.templates[static_cast<std::size_t>(category)]) {
    if (matchTemplate(templateText, text)) {
      return true;
    }
  }
  return false;
}

}  // namespace quillmet
