/*
 * Turns a text into addresses by cutting one line at a time off its front, dropping the comment
 * and outer blanks, and passing the rest to readAddress. That function checks and removes a
 * domain, then applies stricter rules than parseFtnAddress before calling it. A line that fails is
 * kept only as its number, so one bad line does not stop the rest.
 */
#include "day/expected_links.h"

#include <algorithm>
#include <string>

namespace quillmet {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool isDomainCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// The address of a line's text, without its comment and blanks.
bool readAddress(std::string_view text, FtnAddress& address) {
  const std::size_t at = text.find('@');
  if (at != std::string_view::npos) {
    const std::string_view domain = text.substr(at + 1);
    if (domain.empty() || !std::all_of(domain.begin(), domain.end(), isDomainCharacter)) {
      return false;
    }
    // The domain is checked but not kept, so "2:5/6@a" and "2:5/6@b" become the same address and
    // count once.
    text = text.substr(0, at);
  }
  // Each number has its digits, as the log writes them: "1:2/3." is no address.
  if (text.empty() || text.back() == '.' || text.size() >= kFtnAddressTextSize) return false;
  const std::string written(text);
  // parseFtnAddress stops content at a blank or comma, so "2:5/6 junk" would pass without this
  // test.
  return written.find_first_of(" \t,") == std::string::npos &&
         parseFtnAddress(written.c_str(), address);
}

}  // namespace

ExpectedLinks parseExpectedLinks(std::string_view text) {
  ExpectedLinks expected;
  std::uint32_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The comment goes first, so that blanks before "#" are trimmed too; without a "#", find gives
    // npos and substr keeps the whole line.
    line = trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    FtnAddress address;
    if (!readAddress(line, address)) {
      expected.badLines.push_back(lineNumber);
      continue;
    }
    if (std::find(expected.addresses.begin(), expected.addresses.end(), address) ==
        expected.addresses.end()) {
      expected.addresses.push_back(address);
    }
  }
  return expected;
}

}  // namespace quillmet
