// The language-file loader on arbitrary bytes: it must never read outside
// them, and every template it keeps must be one a log line can match.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "lang/language_file.h"
#include "lang/matcher.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmet;
  CategoryTable table;
  // A copy of exactly the input's size, so that a read past its end is seen
  // even where the fuzzer's own buffer would be larger.
  auto* bytes = new unsigned char[size == 0 ? 1 : size];
  if (size > 0) std::memcpy(bytes, data, size);
  const LoadStatus status = loadLanguageBytes(bytes, size, table);
  delete[] bytes;

  std::size_t kept = 0;
  for (const auto& templates : table.templates) kept += templates.size();
  if (status != LoadStatus::ok) {
    check(kept == 0);
    return 0;
  }
  check(size >= kLanguageHeaderSize);
  const std::size_t entryCount = data[28] | (data[29] << 8);
  check(kept <= entryCount);

  const CategoryMatcher matcher(table);
  for (int category = 0; category < kCategoryCount; ++category) {
    for (const std::string& text : table.templates[static_cast<std::size_t>(category)]) {
      check(!text.empty() && text.size() <= 255);
      check(text.find('\0') == std::string::npos);
      // A template matches its own wording, in a log line after the time.
      if (text.back() == '\r' || text.back() == '\n') continue;
      const std::string line = "12:34:56  " + text;
      std::string_view reference = line;
      check(matchesCategory(reference, table, category));
      std::string_view tested = line;
      check(matcher.matches(tested, category));
    }
  }
  return 0;
}
