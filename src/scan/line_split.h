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

// The length of the piece that the bytes begin with: up to and including
// the first line feed, or 255 bytes without one. 0 when the bytes end
// before the piece does, unless they are the last of the log
// (endOfInput): then what is left is the last piece, however short.
// textLength is where a NUL byte ends the piece's text.
inline std::size_t pieceAt(const char* bytes, std::size_t available, std::size_t& textLength,
                           bool endOfInput = false) {
  const std::size_t window = available < kPieceLimit ? available : kPieceLimit;
  bool nul = false;
  const char* newline = findLineFeed(bytes, window, nul);
  std::size_t length = 0;
  if (newline != nullptr) {
    length = static_cast<std::size_t>(newline - bytes) + 1;
  } else if (available >= kPieceLimit || (endOfInput && available > 0)) {
    length = window;
  } else {
    return 0;
  }
  const auto* end = nul ? static_cast<const char*>(std::memchr(bytes, '\0', length)) : nullptr;
  textLength = end != nullptr ? static_cast<std::size_t>(end - bytes) : length;
  return length;
}

// Where the piece that holds the byte at the position begins, the bytes
// beginning a piece. A line feed ends a piece, so the pieces after the last
// one before the position follow each other from there as pieceAt cuts
// them.
inline std::size_t pieceStartOf(const char* bytes, std::size_t position) {
  const char* lineFeed = findLastByte(bytes, position, '\n');
  std::size_t start = lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - bytes) + 1 : 0;
  std::size_t textLength = 0;
  while (const std::size_t length = pieceAt(bytes + start, position - start, textLength)) {
    start += length;
  }
  return start;
}

}  // namespace quillmet

#endif  // QUILLMET_SCAN_LINE_SPLIT_H_
