// Cutting the bytes of a log into the pieces that are read as lines.
#ifndef QUILLMET_SCAN_LINE_SPLIT_H_
#define QUILLMET_SCAN_LINE_SPLIT_H_

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scan/line_layout.h"

namespace quillmet {

// A line is read as a C text stream reads it into 256 bytes: at most 255
// bytes including the line end.
inline constexpr std::size_t kPieceLimit = kLineCapacity - 1;

// The first line feed among the bytes, or nullptr; nulFirst tells whether a
// NUL byte comes before it (or, without one, anywhere). Lines are short, so
// one pass that looks for both beats two searches.
inline const char* findLineFeed(const char* bytes, std::size_t length, bool& nulFirst) {
  nulFirst = false;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  const __m128i zeros = _mm_setzero_si128();
  for (; i + 16 <= length; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const int found = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, lineFeeds), _mm_cmpeq_epi8(block, zeros)));
    if (found != 0) {
      i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
      break;
    }
  }
#endif
  for (; i < length; ++i) {
    if (bytes[i] == '\n') return bytes + i;
    if (bytes[i] == '\0') break;
  }
  if (i >= length) return nullptr;
  if (bytes[i] == '\n') return bytes + i;
  nulFirst = true;
  return static_cast<const char*>(std::memchr(bytes + i, '\n', length - i));
}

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
