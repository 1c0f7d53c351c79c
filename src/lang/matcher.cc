#include "lang/matcher.h"

#include <algorithm>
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

namespace {

// Cuts trailing carriage returns and line feeds off the line; false, with
// the line as it was, when nothing else is left of it.
bool cutLineEnd(std::string_view& line) {
  std::size_t length = line.size();
  while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) {
    --length;
  }
  if (length == 0) {
    return false;
  }
  line = line.substr(0, length);
  return true;
}

}  // namespace

bool matchesCategory(std::string_view& line, const CategoryTable& table,
                     int category) {
  if (!cutLineEnd(line)) {
    return false;
  }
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

namespace {

std::uint64_t loadHead(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

CompiledTemplate::CompiledTemplate(std::string_view templateText) {
  std::size_t t = nextPlaceholder(templateText, 0);
  leading_ = templateText.substr(0, t);
  minimumLength_ = leading_.size();
  while (t < templateText.size()) {
    const std::size_t literalStart = t + 2;
    const std::size_t literalEnd = nextPlaceholder(templateText, literalStart);
    const std::string_view literal = templateText.substr(literalStart, literalEnd - literalStart);
    placeholders_.push_back({templateText[t + 1], literal, false});
    minimumLength_ += literal.size();
    t = literalEnd;
  }
  bool placeholdersOnly = true;
  for (auto placeholder = placeholders_.rbegin(); placeholder != placeholders_.rend();
       ++placeholder) {
    placeholdersOnly = placeholdersOnly && placeholder->literal.empty();
    placeholder->restIsPlaceholdersOnly = placeholdersOnly;
  }
  const std::size_t headLength = std::min(leading_.size(), sizeof head_);
  char head[sizeof head_] = {};
  std::memcpy(head, leading_.data(), headLength);
  head_ = loadHead(head);
  char mask[sizeof headMask_] = {};
  std::memset(mask, 0xFF, headLength);
  headMask_ = loadHead(mask);
}

bool CompiledTemplate::match(std::string_view text, char fieldNumber, char* buffer,
                             std::size_t capacity) const {
  const bool wantField = buffer != nullptr && fieldNumber != 0;
  if (buffer != nullptr && capacity > 0) {
    buffer[0] = '\0';
  }
  // A text that begins otherwise fails within the leading literal, before
  // any field is known. One too short for the ordinary characters fails
  // too, but maybe after some fields, which a caller asking for one sees.
  if (text.size() < leading_.size() || (!wantField && text.size() < minimumLength_)) {
    return false;
  }
  if (text.size() >= sizeof head_ ? (loadHead(text.data()) & headMask_) != head_
                                  : text.substr(0, leading_.size()) != leading_) {
    return false;
  }
  if (leading_.size() > sizeof head_ &&
      std::memcmp(text.data() + sizeof head_, leading_.data() + sizeof head_,
                  leading_.size() - sizeof head_) != 0) {
    return false;
  }
  std::size_t x = leading_.size();
  if (placeholders_.empty()) {
    return x == text.size();
  }
  for (std::size_t i = 0; i < placeholders_.size(); ++i) {
    const Placeholder& placeholder = placeholders_[i];
    // The text ends at a placeholder: the fields left are empty, and the
    // template may hold nothing but placeholders from here on.
    if (x == text.size()) {
      return placeholder.restIsPlaceholdersOnly;
    }
    const bool wanted = wantField && placeholder.number == fieldNumber;
    if (i + 1 == placeholders_.size()) {
      const std::size_t rest = text.size() - x;
      const std::string_view literal = placeholder.literal;
      if (rest < literal.size() || text.substr(text.size() - literal.size()) != literal) {
        return false;
      }
      if (wanted) {
        writeField(text.substr(x, rest - literal.size()), buffer, capacity);
      }
      return true;
    }
    const std::size_t found = text.find(placeholder.literal, x);
    if (found == std::string_view::npos) {
      return false;
    }
    if (wanted) {
      writeField(text.substr(x, found - x), buffer, capacity);
    }
    x = found + placeholder.literal.size();
  }
  return false;  // not reached: the last placeholder decides
}

CategoryMatcher::CategoryMatcher(const CategoryTable& table) {
  for (int category = 0; category < kCategoryCount; ++category) {
    PreparedCategory& prepared = categories_[static_cast<std::size_t>(category)];
    for (const std::string& templateText :
         table.templates[static_cast<std::size_t>(category)]) {
      const CompiledTemplate& compiled = prepared.templates.emplace_back(templateText);
      if (compiled.leadingLiteral().empty()) {
        prepared.anyFirstByte = true;
      } else {
        prepared.firstBytes.set(static_cast<unsigned char>(compiled.leadingLiteral()[0]));
      }
    }
  }
}

bool CategoryMatcher::matches(std::string_view& line, int category) const {
  if (!cutLineEnd(line) || category < 0 || category >= kCategoryCount) {
    return false;
  }
  const PreparedCategory& prepared = categories_[static_cast<std::size_t>(category)];
  const std::string_view text = messageText(line);
  if (!prepared.anyFirstByte &&
      (text.empty() || !prepared.firstBytes.test(static_cast<unsigned char>(text[0])))) {
    return false;
  }
  for (const CompiledTemplate& compiled : prepared.templates) {
    if (compiled.match(text)) {
      return true;
    }
  }
  return false;
}

bool CategoryMatcher::matchFirstTemplate(int category, std::string_view text, char fieldNumber,
                                         char* buffer, std::size_t capacity) const {
  if (buffer != nullptr && capacity > 0) {
    buffer[0] = '\0';
  }
  if (category < 0 || category >= kCategoryCount) {
    return false;
  }
  const std::vector<CompiledTemplate>& templates =
      categories_[static_cast<std::size_t>(category)].templates;
  return !templates.empty() && templates.front().match(text, fieldNumber, buffer, capacity);
}

}  // namespace quillmet
