// Whether bytes are well-formed UTF-8, for the tests and the fuzz targets.
#ifndef QUILLMET_TESTS_SUPPORT_UTF8_CHECK_H_
#define QUILLMET_TESTS_SUPPORT_UTF8_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillmet::testing {

// True when the bytes are well-formed UTF-8: no stray continuation byte,
// no overlong form, no surrogate, nothing above U+10FFFF.
inline bool isValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      codePoint = lead & 0x07u;
    } else {
      return false;
    }
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = codePoint << 6 | (next & 0x3Fu);
    }
    constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF) return false;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
    i += length;
  }
  return true;
}

}  // namespace quillmet::testing

#endif  // QUILLMET_TESTS_SUPPORT_UTF8_CHECK_H_
