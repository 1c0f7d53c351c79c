// A list of expected links and a nodelist from arbitrary bytes: the input
// up to its first NUL is the list, the rest the nodelist. Neither reader may
// fail otherwise than by counting the lines it passes over; every address
// of the list is there once; and the nodelist gives names only to the
// nodes the list asks for, with the blanks its underscores stand for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "day/expected_links.h"
#include "day/system_names.h"
#include "nodelist/nodelist_reader.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::size_t linesOf(std::string_view text) {
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines + (text.empty() || text.back() == '\n' ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmet;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view list = input.substr(0, split);
  const std::string_view nodelist =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const ExpectedLinks expected = parseExpectedLinks(list);
  check(expected.addresses.size() + expected.badLines.size() <= linesOf(list));
  for (const std::uint32_t line : expected.badLines) check(line >= 1 && line <= linesOf(list));
  for (std::size_t i = 0; i < expected.addresses.size(); ++i) {
    for (std::size_t j = i + 1; j < expected.addresses.size(); ++j) {
      check(!(expected.addresses[i] == expected.addresses[j]));
    }
  }

  SystemNames names;
  for (const FtnAddress& address : expected.addresses) names.want(address);
  const NodelistResult result = readNodelistText(nodelist, names);
  check(result.status == NodelistStatus::ok);
  check(result.skippedLines <= linesOf(nodelist));
  for (const FtnAddress& address : expected.addresses) {
    const std::string* name = names.nameOf(address);
    if (name == nullptr) continue;
    check(name->find('_') == std::string::npos && name->find(',') == std::string::npos);
    check(name->find('\n') == std::string::npos);
  }
  const FtnAddress unwanted{12345, 21553, 777, 0};
  if (!names.wanted(unwanted)) check(names.nameOf(unwanted) == nullptr);
  return 0;
}
