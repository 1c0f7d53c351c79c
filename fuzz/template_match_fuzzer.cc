// The template matcher on an arbitrary template and text, with the field
// written into a buffer of a few bytes; the template's lines also serve as
// the templates of a whole table. The straightforward matcher is the
// reference: the compiled one and the category matcher must give the same
// result and leave the same fields, since the scan uses the fields whether
// or not the match succeeded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "lang/language_file.h"
#include "lang/matcher.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// A buffer of exactly the capacity asked for, so that a write past it is
// caught; its content up to the terminator.
struct FieldBuffer {
  explicit FieldBuffer(std::size_t size)
      : capacity(size), bytes(new char[size == 0 ? 1 : size]) {
    std::memset(bytes.get(), 'x', size == 0 ? 1 : size);
  }
  std::string text() const {
    if (capacity == 0) return {};
    const std::size_t length = strnlen(bytes.get(), capacity);
    check(length < capacity);  // always terminated inside the buffer
    return std::string(bytes.get(), length);
  }
  std::size_t capacity;
  std::unique_ptr<char[]> bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmet;
  if (size < 2) return 0;
  // First byte: the field asked for; second: the buffer's capacity; then the
  // template, a NUL, and the text.
  const char fieldNumber = static_cast<char>('0' + data[0] % 10);
  const std::size_t capacity = data[1] % 40;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t split = rest.find('\0');
  const std::string templateText(rest.substr(0, split));
  const std::string text(split == std::string_view::npos ? std::string_view() : rest.substr(split + 1));

  FieldBuffer reference(capacity);
  const bool matched = matchTemplate(templateText, text, fieldNumber, reference.bytes.get(), capacity);
  check(matchTemplate(templateText, text) == matched);

  const CompiledTemplate compiled(templateText);
  FieldBuffer single(capacity);
  check(compiled.match(text, fieldNumber, single.bytes.get(), capacity) == matched);
  check(single.text() == reference.text());
  check(compiled.match(text) == matched);

  // Three fields at once, each as a match for it alone leaves it.
  const char others[2] = {static_cast<char>('0' + (data[0] / 10) % 10),
                          static_cast<char>('0' + (data[0] / 100) % 10)};
  FieldBuffer first(capacity), second(7), third(1);
  const FieldRequest fields[] = {{fieldNumber, first.bytes.get(), first.capacity},
                                 {others[0], second.bytes.get(), second.capacity},
                                 {others[1], third.bytes.get(), third.capacity}};
  check(compiled.match(text, fields) == matched);
  check(first.text() == reference.text());
  FieldBuffer alone(7);
  matchTemplate(templateText, text, others[0], alone.bytes.get(), alone.capacity);
  check(second.text() == alone.text());
  third.text();

  // The template's lines as the templates of a table, spread over the
  // categories, against the text as a log line: the category matcher, with
  // its tree of leading literals, agrees with the plain test in every
  // category, and takes the same fields from each category's first template.
  CategoryTable table;
  std::size_t from = 0;
  for (int index = 0; from <= templateText.size(); ++index) {
    std::size_t to = templateText.find('\n', from);
    if (to == std::string::npos) to = templateText.size();
    const std::string line = templateText.substr(from, to - from);
    if (!line.empty() && line.size() <= 255) {
      table.templates[static_cast<std::size_t>((data[0] + index * 7) % kCategoryCount)].push_back(line);
    }
    from = to + 1;
  }
  const CategoryMatcher matcher(table);
  const std::string line = "01:02:03  " + text;
  std::string_view walked = line;
  // One walk over every category, with the fields of each first template.
  CategoryFields walkFields;
  const std::uint32_t found =
      cutLineEnd(walked) ? matcher.matchingCategoriesOfText(messageText(walked), 0x7FF, 0x7FF,
                                                            &walkFields)
                         : 0;
  walked = line;
  for (int category = 0; category < kCategoryCount; ++category) {
    std::string_view plain = line;
    check(matcher.matches(walked, category) == matchesCategory(plain, table, category));
    check(plain == walked);
    const auto& templates = table.templates[static_cast<std::size_t>(category)];
    FieldBuffer extracted(capacity);
    const FieldRequest request{fieldNumber, extracted.bytes.get(), capacity};
    const bool firstMatched = matcher.matchFirstTemplate(category, messageText(walked),
                                                         std::span<const FieldRequest>(&request, 1));
    // Without a template the buffer is only emptied.
    FieldBuffer direct(capacity);
    if (capacity > 0) direct.bytes[0] = '\0';
    const bool expected = !templates.empty() &&
        matchTemplate(templates.front(), messageText(walked), fieldNumber, direct.bytes.get(), capacity);
    check(firstMatched == expected);
    check(extracted.text() == direct.text());
    check(((found >> category) & 1u) == (matchesCategory(plain, table, category) ? 1u : 0u));
    if (((found >> category) & 1u) != 0) {
      MatchFields own;
      matcher.matchFirstTemplate(category, messageText(walked), own);
      check(walkFields[category] == own);
      // A buffer's text ends at a NUL byte of the field.
      const std::string_view held = own[fieldNumber].substr(0, capacity == 0 ? 0 : capacity - 1);
      check(capacity == 0 || held.substr(0, held.find('\0')) == direct.text());
    }
    // Which template the text is: the first of the category that matches.
    int firstMatching = -1;
    for (std::size_t i = 0; i < templates.size() && firstMatching < 0; ++i) {
      if (matchTemplate(templates[i], messageText(walked))) firstMatching = static_cast<int>(i);
    }
    check(matcher.firstMatchingTemplate(category, messageText(walked)) == firstMatching);
  }
  return 0;
}
