#include "scan/field_extraction.h"

namespace quillmet {

AddressUpdate takeRemoteAddress(const CategoryMatcher& matcher, std::string_view text) {
  char address[kAddressFieldSize] = {};
  const FieldRequest field{'1', address, sizeof address};
  matcher.matchFirstTemplate(kCategoryRemoteAddress, text, {&field, 1});
  // Parsing over two addresses that differ in every field leaves alike
  // those that the text sets. An address with a domain suffix is stored in
  // full although the parse reports a mismatch at the suffix, so the result
  // is not looked at.
  FtnAddress zeros{0, 0, 0, 0};
  FtnAddress ones{1, 1, 1, 1};
  parseFtnAddress(address, zeros);
  parseFtnAddress(address, ones);
  AddressUpdate update;
  update.address = zeros;
  update.fields = static_cast<std::uint8_t>((zeros.zone == ones.zone ? AddressUpdate::kZone : 0) |
                                            (zeros.net == ones.net ? AddressUpdate::kNet : 0) |
                                            (zeros.node == ones.node ? AddressUpdate::kNode : 0) |
                                            (zeros.point == ones.point ? AddressUpdate::kPoint : 0));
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

void takeByteCounts(const CategoryMatcher& matcher, std::string_view text, std::int32_t& sent,
                    std::int32_t& received) {
  char sentField[kByteCountFieldSize] = {};
  char receivedField[kByteCountFieldSize] = {};
  const FieldRequest fields[] = {{'1', sentField, sizeof sentField},
                                 {'2', receivedField, sizeof receivedField}};
  matcher.matchFirstTemplate(kCategorySessionTraffic, text, fields);
  sent = readDecimal(sentField);
  received = readDecimal(receivedField);
}

}  // namespace quillmet
