// Cutting the bytes of a log into the pieces that are read as lines.
#ifndef QUILLMET_SCAN_LINE_SPLIT_H_
#define QUILLMET_SCAN_LINE_SPLIT_H_

#include <cstddef>
#include <cstring>

#include "platform/byte_search.h"
#include "scan/line_layout.h"

namespace quillmet {

// A line is read as a C text stream reads it into 256 bytes: at most 255
// bytes including the line end.
inline constexpr std::size_t kPieceLimit = kLineCapacity - 1;

// The length of the piece that the bytes begin with, or 0 when they end
// before the piece does; textLength is where a NUL byte ends its text.
inline std::size_t pieceAt(const char* bytes, std::size_t available, std::size_t& textLength) {
  const std::size_t window = available < kPieceLimit ? available : kPieceLimit;
  bool nul = false;
  const char* newline = findLineFeed(bytes, window, nul);
  std::size_t length = 0;
  if (newline != nullptr) {
    length = static_cast<std::size_t>(newline - bytes) + 1;
  } else if (available >= kPieceLimit) {
    length = kPieceLimit;
  } else {
    return 0;
  }
  const auto* end = nul ? static_cast<const char*>(std::memchr(bytes, '\0', length)) : nullptr;
  textLength = end != nullptr ? static_cast<std::size_t>(end - bytes) : length;
  return length;
}

}  // namespace quillmet

#endif  // QUILLMET_SCAN_LINE_SPLIT_H_
