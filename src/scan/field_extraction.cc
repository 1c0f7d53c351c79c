#include "scan/field_extraction.h"

#include <cstring>

namespace quillmet {

namespace {

// The beginning of a field that a buffer of the capacity holds.
std::string_view heldBy(std::size_t capacity, std::string_view field) {
  return field.substr(0, capacity - 1);
}

// setMailerString in a few moves of whole words: the buffer is zeroed,
// then the string's bytes are copied in words that may overlap, read and
// written only within the string.
void storeMailerString(char (&field)[kMailerStringSize], std::string_view text) {
  const std::size_t length = text.size() < kMailerStringSize ? text.size() : kMailerStringSize - 1;
  std::memset(field, 0, sizeof field);
  const char* from = text.data();
  if (length >= 8) {
    for (std::size_t at = 0; at + 8 <= length; at += 8) std::memcpy(field + at, from + at, 8);
    std::memcpy(field + length - 8, from + length - 8, 8);
  } else if (length >= 4) {
    std::memcpy(field, from, 4);
    std::memcpy(field + length - 4, from + length - 4, 4);
  } else {
    for (std::size_t at = 0; at < length; ++at) field[at] = from[at];
  }
}

}  // namespace

AddressUpdate remoteAddressOf(const MatchFields& fields) {
  const std::string_view address = heldBy(kAddressFieldSize, fields['1']);
  // The fields as parseFtnAddress stores them: the point becomes 0 first,
  // and the numbers read before a mismatch stay. An address with a domain
  // suffix is stored in full although the parse reports a mismatch at the
  // suffix, so the result is not looked at. The end of the field reads as
  // the terminator of its buffer.
  AddressUpdate update;
  update.fields = AddressUpdate::kPoint;
  const char* at = address.data();
  const char* const end = at + address.size();
  const auto number = [&at, end](std::int16_t& into) {
    if (at == end || !isDecimalDigit(*at)) return false;
    std::uint16_t value = 0;
    for (; at != end && isDecimalDigit(*at); ++at) {
      value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*at - '0'));
    }
    into = static_cast<std::int16_t>(value);
    return true;
  };
  const auto separator = [&at, end](char c) {
    if (at == end || *at != c) return false;
    ++at;
    return true;
  };
  if (!number(update.address.zone)) return update;
  update.fields |= AddressUpdate::kZone;
  if (!separator(':') || !number(update.address.net)) return update;
  update.fields |= AddressUpdate::kNet;
  if (!separator('/') || !number(update.address.node)) return update;
  update.fields |= AddressUpdate::kNode;
  if (separator('.')) number(update.address.point);
  return update;
}

void mailerStringsOf(const MatchFields& fields, MailerStrings& strings) {
  // Zeros after each string keep the buffers whole to copy.
  storeMailerString(strings.name, fields['1']);
  storeMailerString(strings.version, fields['2']);
  storeMailerString(strings.info, fields['3']);
}

// A count as readDecimal64 reads it; one that begins with a digit, as a
// count mostly does, has neither blanks nor a sign to pass over.
std::int64_t byteCount(std::string_view field) {
  if (field.empty() || !isDecimalDigit(field.front())) return readDecimal64(field);
  std::uint64_t value = 0;
  for (const char c : field) {
    if (!isDecimalDigit(c)) break;
    value = value * 10u + static_cast<std::uint64_t>(c - '0');
  }
  return static_cast<std::int64_t>(value);
}

void byteCountsOf(const MatchFields& fields, std::int64_t& sent, std::int64_t& received) {
  sent = byteCount(heldBy(kByteCountFieldSize, fields['1']));
  received = byteCount(heldBy(kByteCountFieldSize, fields['2']));
}

}  // namespace quillmet
