// Byte searches on the hot path of the log reader, with the vector
// instructions of the processor where it has them.
#ifndef QUILLMET_PLATFORM_BYTE_SEARCH_H_
#define QUILLMET_PLATFORM_BYTE_SEARCH_H_

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Has the compiler write a function out where it is called: for the steps
// of the loop that every line of a log goes through.
#if defined(__GNUC__)
#define QUILLMET_ALWAYS_INLINE __attribute__((always_inline)) inline
#elif defined(_MSC_VER)
#define QUILLMET_ALWAYS_INLINE __forceinline
#else
#define QUILLMET_ALWAYS_INLINE inline
#endif

namespace quillmet {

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

// The last byte among the bytes that equals the given one, or nullptr.
inline const char* findLastByte(const char* bytes, std::size_t length, char byte) {
#if defined(__GLIBC__)
  return length > 0 ? static_cast<const char*>(memrchr(bytes, byte, length)) : nullptr;
#else
  while (length > 0) {
    if (bytes[--length] == byte) return bytes + length;
  }
  return nullptr;
#endif
}

}  // namespace quillmet

#endif  // QUILLMET_PLATFORM_BYTE_SEARCH_H_
