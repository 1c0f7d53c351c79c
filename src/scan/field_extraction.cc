#include "scan/field_extraction.h"

namespace quillmet {

AddressUpdate takeRemoteAddress(const CategoryMatcher& matcher, std::string_view text) {
  char address[kAddressFieldSize] = {};
  const FieldRequest field{'1', address, sizeof address};
  matcher.matchFirstTemplate(kCategoryRemoteAddress, text, {&field, 1});
  // The fields as parseFtnAddress stores them: the point becomes 0 first,
  // and the numbers read before a mismatch stay. An address with a domain
  // suffix is stored in full although the parse reports a mismatch at the
  // suffix, so the result is not looked at.
  AddressUpdate update;
  update.fields = AddressUpdate::kPoint;
  const char* at = address;
  const auto number = [&at](std::int16_t& into) {
    if (*at < '0' || *at > '9') return false;
    std::uint16_t value = 0;
    while (*at >= '0' && *at <= '9') {
      value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*at++ - '0'));
    }
    into = static_cast<std::int16_t>(value);
    return true;
  };
  if (!number(update.address.zone)) return update;
  update.fields |= AddressUpdate::kZone;
  if (*at++ != ':' || !number(update.address.net)) return update;
  update.fields |= AddressUpdate::kNet;
  if (*at++ != '/' || !number(update.address.node)) return update;
  update.fields |= AddressUpdate::kNode;
  if (*at == '.') {
    ++at;
    number(update.address.point);
  }
  return update;
}

void takeMailerStrings(const CategoryMatcher& matcher, std::string_view text,
                       MailerStrings& strings) {
  // Zeros after each string keep the buffers whole to copy.
  strings.clear();
  const FieldRequest fields[] = {{'1', strings.name, kMailerStringSize},
                                 {'2', strings.version, kMailerStringSize},
                                 {'3', strings.info, kMailerStringSize}};
  matcher.matchFirstTemplate(kCategoryRemoteMailer, text, fields);
}

void takeByteCounts(const CategoryMatcher& matcher, std::string_view text, std::int64_t& sent,
                    std::int64_t& received) {
  char sentField[kByteCountFieldSize] = {};
  char receivedField[kByteCountFieldSize] = {};
  const FieldRequest fields[] = {{'1', sentField, sizeof sentField},
                                 {'2', receivedField, sizeof receivedField}};
  matcher.matchFirstTemplate(kCategorySessionTraffic, text, fields);
  sent = readDecimal64(sentField);
  received = readDecimal64(receivedField);
}

}  // namespace quillmet
