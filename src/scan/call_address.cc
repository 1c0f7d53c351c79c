#include "scan/call_address.h"

#include <cstring>

#include "lang/language_file.h"
#include "scan/field_extraction.h"

namespace quillmet {

namespace {

constexpr int kPlaceholderNumbers = 10;  // '0' to '9'

}  // namespace

bool readWholeAddress(const char* field, FtnAddress& address) {
  // Most fields of a call are no address at all: a phone number, a system
  // name, nothing.
  if (*field < '0' || *field > '9' || std::strchr(field, ':') == nullptr) return false;
  char text[kAddressFieldSize];
  std::strncpy(text, field, sizeof text - 1);
  text[sizeof text - 1] = '\0';
  // The domain ends the address as a blank would.
  char* const domain = std::strchr(text, '@');
  if (domain != nullptr) *domain = '\0';
  FtnAddress read;
  if (!parseFtnAddress(text, read)) return false;
  address = read;
  return true;
}

FtnAddress calledAddressOf(const CategoryMatcher& matcher, std::string_view text) {
  char fields[kPlaceholderNumbers][kAddressFieldSize];
  FieldRequest requests[kPlaceholderNumbers];
  for (int number = 0; number < kPlaceholderNumbers; ++number) {
    requests[number] = {static_cast<char>('0' + number), fields[number], sizeof fields[number]};
  }
  FtnAddress address;
  if (matcher.firstMatchingTemplate(kCategoryOutgoingCall, text, requests) < 0) return address;
  for (const char* field : fields) {
    if (readWholeAddress(field, address)) return address;
  }
  return FtnAddress();
}

std::int16_t sessionEndOf(const CategoryMatcher& matcher, std::string_view text) {
  return static_cast<std::int16_t>(matcher.firstMatchingTemplate(kCategorySessionEnd, text));
}

}  // namespace quillmet
