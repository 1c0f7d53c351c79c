// Taking the values the scan needs out of a log line: the remote address,
// the remote mailer's strings, the byte counts of a traffic line and the
// speed of a CONNECT line. Values are always taken with the category's
// first template, whichever template the line matched.
#ifndef QUILLMET_SCAN_FIELD_EXTRACTION_H_
#define QUILLMET_SCAN_FIELD_EXTRACTION_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "day/ftn_address.h"
#include "day/mailer_strings.h"
#include "lang/matcher.h"
#include "scan/line_layout.h"

namespace quillmet {

// The capacities of the field buffers the values are read from.
inline constexpr std::size_t kAddressFieldSize = 64;
inline constexpr std::size_t kByteCountFieldSize = 24;

// An address as its text changes the one before: the fields that parsing
// the text sets, and their values (parseFtnAddress stores the numbers it
// read before a mismatch and leaves the others).
struct AddressUpdate {
  FtnAddress address;
  std::uint8_t fields = 0;  // kZone | kNet | kNode | kPoint

  static constexpr std::uint8_t kZone = 1, kNet = 2, kNode = 4, kPoint = 8;

  void applyTo(FtnAddress& target) const {
    if ((fields & kZone) != 0) target.zone = address.zone;
    if ((fields & kNet) != 0) target.net = address.net;
    if ((fields & kNode) != 0) target.node = address.node;
    if ((fields & kPoint) != 0) target.point = address.point;
  }
};

// The values of a line taken from the fields of its category's first
// template (the fields of a match as the scan's field buffers hold them):
// the address of a remote-address line, the three strings of a
// remote-mailer line, the bytes sent and received of a traffic line.
AddressUpdate remoteAddressOf(const MatchFields& fields);
void mailerStringsOf(const MatchFields& fields, MailerStrings& strings);
void byteCountsOf(const MatchFields& fields, std::int64_t& sent, std::int64_t& received);

// The modem's CONNECT line, which begins a session, and the speed on it.
inline constexpr std::size_t kConnectColumn = 14;
inline constexpr std::string_view kConnectWord = "CONNECT";
inline constexpr std::size_t kSpeedColumn = 21;
inline bool isConnectLine(std::string_view line) {
  return line.size() >= kConnectColumn + kConnectWord.size() &&
         line.substr(kConnectColumn, kConnectWord.size()) == kConnectWord;
}
inline std::int32_t connectSpeedOf(std::string_view line) {
  return line.size() > kSpeedColumn ? readDecimal(line.substr(kSpeedColumn)) : 0;
}

}  // namespace quillmet

#endif  // QUILLMET_SCAN_FIELD_EXTRACTION_H_
