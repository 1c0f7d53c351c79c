// A FidoNet 4D address and how the log writes it.
#ifndef QUILLMET_DAY_FTN_ADDRESS_H_
#define QUILLMET_DAY_FTN_ADDRESS_H_

#include <cstddef>
#include <cstdint>

namespace quillmet {

// A FidoNet 4D address, written zone:net/node, with ".point" when the point
// is not zero.
struct FtnAddress {
  std::int16_t zone = 0;
  std::int16_t net = 0;
  std::int16_t node = 0;
  std::int16_t point = 0;

  friend bool operator==(const FtnAddress&, const FtnAddress&) = default;
};

// Reads an address text into an existing address, field by field. The
// point becomes 0 first; numbers read before a mismatch stay stored, and
// each number wraps at 16 bits. Returns true when the text ends right after
// the address, or a blank or a comma follows it.
bool parseFtnAddress(const char* text, FtnAddress& address);

// Room for the longest address text, "-32768:-32768/-32768.-32768", and its
// terminator.
inline constexpr std::size_t kFtnAddressTextSize = 28;

// The address as the log writes it: zone:net/node, and .point when the
// point is not zero.
void formatFtnAddress(const FtnAddress& address, char (&text)[kFtnAddressTextSize]);

}  // namespace quillmet

#endif  // QUILLMET_DAY_FTN_ADDRESS_H_
