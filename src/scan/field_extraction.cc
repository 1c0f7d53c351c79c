#include "scan/field_extraction.h"

namespace quillmet {

namespace {

// The beginning of a field that a buffer of the capacity holds.
std::string_view heldBy(std::size_t capacity, std::string_view field) {
  return field.substr(0, capacity - 1);
}

}  // namespace

AddressUpdate remoteAddressOf(const MatchFields& fields) {
  const std::string_view address = heldBy(kAddressFieldSize, fields['1']);
  // The fields as parseFtnAddress stores them: the point becomes 0 first,
  // and the numbers read before a mismatch stay. An address with a domain
  // suffix is stored in full although the parse reports a mismatch at the
  // suffix, so the result is not looked at.
  AddressUpdate update;
  update.fields = AddressUpdate::kPoint;
  std::size_t at = 0;
  // The end of the field reads as the terminator of its buffer.
  const auto peek = [&address, &at] { return at < address.size() ? address[at] : '\0'; };
  const auto number = [&](std::int16_t& into) {
    if (peek() < '0' || peek() > '9') return false;
    std::uint16_t value = 0;
    while (peek() >= '0' && peek() <= '9') {
      value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(address[at++] - '0'));
    }
    into = static_cast<std::int16_t>(value);
    return true;
  };
  if (!number(update.address.zone)) return update;
  update.fields |= AddressUpdate::kZone;
  if (peek() != ':') return update;
  ++at;
  if (!number(update.address.net)) return update;
  update.fields |= AddressUpdate::kNet;
  if (peek() != '/') return update;
  ++at;
  if (!number(update.address.node)) return update;
  update.fields |= AddressUpdate::kNode;
  if (peek() == '.') {
    ++at;
    number(update.address.point);
  }
  return update;
}

void mailerStringsOf(const MatchFields& fields, MailerStrings& strings) {
  // Zeros after each string keep the buffers whole to copy.
  setMailerString(strings.name, fields['1']);
  setMailerString(strings.version, fields['2']);
  setMailerString(strings.info, fields['3']);
}

void byteCountsOf(const MatchFields& fields, std::int64_t& sent, std::int64_t& received) {
  sent = readDecimal64(heldBy(kByteCountFieldSize, fields['1']));
  received = readDecimal64(heldBy(kByteCountFieldSize, fields['2']));
}

}  // namespace quillmet
