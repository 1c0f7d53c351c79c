// The template matcher on an arbitrary template and text, with the field
// written into a buffer of a few bytes. The straightforward matcher is the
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

  // The template as the only one of its category, against the text as a
  // log line: the category matcher and the straightforward test agree.
  if (templateText.empty() || templateText.size() > 255) return 0;
  CategoryTable table;
  const int category = data[0] % kCategoryCount;
  table.templates[static_cast<std::size_t>(category)].push_back(templateText);
  const CategoryMatcher matcher(table);
  const std::string line = "01:02:03  " + text;
  std::string_view plain = line;
  std::string_view walked = line;
  const bool expected = matchesCategory(plain, table, category);
  check(matcher.matches(walked, category, 1) == expected);
  check(plain == walked);
  for (int other = 0; other < kCategoryCount; ++other) {
    std::string_view again = walked;
    check(matcher.matches(again, other, 1) == (other == category && expected));
  }
  FieldBuffer extracted(capacity);
  const FieldRequest request{fieldNumber, extracted.bytes.get(), capacity};
  const bool firstMatched =
      matcher.matchFirstTemplate(category, messageText(walked), std::span<const FieldRequest>(&request, 1));
  FieldBuffer direct(capacity);
  check(matchTemplate(templateText, messageText(walked), fieldNumber, direct.bytes.get(), capacity) ==
        firstMatched);
  check(extracted.text() == direct.text());
  return 0;
}
