/*
 * Converts between address text and four signed 16-bit numbers. Parsing moves one pointer through
 * the text, with readNumber taking the digits and parseFtnAddress the separators between them.
 */
#include "day/ftn_address.h"

#include <cstdio>
#include <cstring>

namespace quillmet {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits as a 16-bit number; false when there is none.
bool readNumber(const char*& text, std::int16_t& number) {
  if (!isDigit(*text)) return false;
  // Unsigned arithmetic keeps the wrap defined: 65535 is stored as -1, and 65536 as 0.
  std::uint16_t value = 0;
  while (isDigit(*text)) value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*text++ - '0'));
  number = static_cast<std::int16_t>(value);
  return true;
}

}  // namespace

bool parseFtnAddress(const char* text, FtnAddress& address) {
  address.point = 0;
  if (!readNumber(text, address.zone)) return false;
  if (*text++ != ':') return false;
  if (!readNumber(text, address.net)) return false;
  if (*text++ != '/') return false;
  if (!readNumber(text, address.node)) return false;
  if (*text == '.') {
    ++text;
    // The result is ignored on purpose of the grammar here: "1:2/3." is accepted with point 0,
    // which callers wanting digits must rule out themselves.
    readNumber(text, address.point);
  }
  return *text == '\0' || std::strchr(" \t\n\v\f\r,", *text) != nullptr;
}

void formatFtnAddress(const FtnAddress& address, char (&text)[kFtnAddressTextSize]) {
  if (address.point == 0) {
    std::snprintf(text, sizeof text, "%d:%d/%d", address.zone, address.net, address.node);
  } else {
    std::snprintf(text, sizeof text, "%d:%d/%d.%d", address.zone, address.net, address.node,
                  address.point);
  }
}

}  // namespace quillmet
