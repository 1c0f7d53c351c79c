#include "scan/separator_search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"
#include "scan/line_layout.h"
#include "scan/line_split.h"

namespace quillmet {

namespace {

constexpr std::size_t kBlockSize = std::size_t{256} << 10;
// No thread is worth starting for less of the file.
constexpr std::int64_t kLeastStretch = std::int64_t{1} << 20;

// Reads up to size bytes at the offset: the bytes read, -1 on a failure.
using ReadAt = std::function<std::int64_t(std::int64_t offset, char* buffer, std::size_t size)>;

// What one thread found in its stretch; line counts from its first piece.
struct Stretch {
  std::vector<DaySeparator> separators;
  std::uint64_t pieces = 0;
  std::uint64_t markPieces = 0;  // those that begin with the mark's first byte
  int readError = 0;
};

int dateOf(std::string_view text, std::span<const std::string_view> dates) {
  if (!text.starts_with(kDaySeparatorMark)) return -1;
  for (std::size_t day = 0; day < dates.size(); ++day) {
    if (separatorDateIs(text, dates[day])) return static_cast<int>(day);
  }
  return -1;
}

// The bytes of the file from `start` on, a block at a time, with the
// unread rest of the block before kept in front of the next.
class Window {
 public:
  Window(const ReadAt& read, std::int64_t length) : read_(read), length_(length) {}

  // Makes the window begin at the position and hold what follows; false
  // at the end of the file or on a failure.
  bool moveTo(std::int64_t position) {
    std::int64_t keep = 0;
    if (position >= start_ && position < end_) {
      keep = end_ - position;
      std::memmove(bytes_.get(), bytes_.get() + (position - start_),
                   static_cast<std::size_t>(keep));
    }
    start_ = position;
    end_ = position + keep;
    const std::int64_t wanted =
        std::min<std::int64_t>(length_ - end_, static_cast<std::int64_t>(kBlockSize) - keep);
    if (wanted <= 0) return keep > 0;
    const std::int64_t got = read_(end_, bytes_.get() + keep, static_cast<std::size_t>(wanted));
    if (got < 0) {
      error = errno != 0 ? errno : EIO;
      return false;
    }
    // A file cut short since its length was taken ends where it ends now.
    if (got < wanted) length_ = end_ + got;
    end_ += got;
    return end_ > start_;
  }
  const char* at(std::int64_t position) const { return bytes_.get() + (position - start_); }
  std::size_t available(std::int64_t position) const {
    return static_cast<std::size_t>(end_ - position);
  }
  bool holdsEnd() const { return end_ == length_; }
  bool holds(std::int64_t position) const { return position >= start_ && position < end_; }
  int error = 0;

 private:
  const ReadAt& read_;
  std::int64_t length_;
  std::unique_ptr<char[]> bytes_{new char[kBlockSize]};
  std::int64_t start_ = 0;
  std::int64_t end_ = 0;
};

// The first line start at or after the position: 0, or just after a line
// feed; -1 when there is none before the end.
std::int64_t firstLineStart(Window& window, std::int64_t position) {
  if (position == 0) return 0;
  std::int64_t at = position - 1;
  while (window.moveTo(at)) {
    const std::size_t size = window.available(at);
    const void* lineFeed = std::memchr(window.at(at), '\n', size);
    if (lineFeed != nullptr) return at + (static_cast<const char*>(lineFeed) - window.at(at)) + 1;
    at += static_cast<std::int64_t>(size);
  }
  return -1;
}

struct ShortLines {
  std::size_t length = 0;  // of the whole lines walked, which end with a line feed
  std::uint64_t lines = 0;
};

// Walks the whole lines at the start of the bytes, each one piece, up to
// the first that is longer than a piece, begins at or after `limit`, or
// does not end among the bytes; calls found(offset, lines before it) for
// each that begins with the mark's first byte. Most lines are short: this
// finds their ends 16 bytes at a time instead of cutting them one by one.
template <typename Found>
ShortLines walkShortLines(const char* bytes, std::size_t size, std::size_t limit, Found&& found) {
  ShortLines walked;
  if (limit == 0) return walked;
  auto endLine = [&](std::size_t lineFeed) {
    if (lineFeed + 1 - walked.length > kPieceLimit) return false;
    if (bytes[walked.length] == kDaySeparatorMark.front()) found(walked.length, walked.lines);
    ++walked.lines;
    walked.length = lineFeed + 1;
    return walked.length < limit;
  };
  // Byte by byte from i to end: false when the walk ends there.
  auto walkBytes = [&](std::size_t i, std::size_t end) {
    for (; i < end; ++i) {
      if (bytes[i] == '\n' && !endLine(i)) return false;
      if (i + 1 - walked.length > kPieceLimit) return false;
    }
    return true;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  const __m128i marks = _mm_set1_epi8(kDaySeparatorMark.front());
  unsigned lineBegins = 1;  // the byte at i begins a line
  for (; i + 16 <= size; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i isLineFeed = _mm_cmpeq_epi8(block, lineFeeds);
    const auto lineFeedBits = static_cast<unsigned>(_mm_movemask_epi8(isLineFeed));
    const auto markBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, marks)));
    const unsigned starts = ((lineFeedBits << 1) | lineBegins) & 0xFFFFu;
    lineBegins = (lineFeedBits >> 15) & 1u;
    // A line that may be a separator begins in the block or goes on in it,
    // or the limit is near: the block is walked byte by byte.
    if ((markBits & starts) != 0 || bytes[walked.length] == kDaySeparatorMark.front() ||
        i + 16 > limit) {
      if (!walkBytes(i, i + 16)) return walked;
      continue;
    }
    if (lineFeedBits == 0) {
      if (i + 16 - walked.length > kPieceLimit) return walked;
      continue;
    }
    const std::size_t first = i + static_cast<std::size_t>(__builtin_ctz(lineFeedBits));
    if (first + 1 - walked.length > kPieceLimit) return walked;
    // The line feeds counted as a sum of ones: without a popcount
    // instruction in the build, __builtin_popcount is a call.
    const __m128i sums = _mm_sad_epu8(_mm_sub_epi8(_mm_setzero_si128(), isLineFeed),
                                      _mm_setzero_si128());
    walked.lines +=
        static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    walked.length = i + 32 - static_cast<std::size_t>(__builtin_clz(lineFeedBits));
    if (walked.length >= limit) return walked;
  }
#endif
  walkBytes(i, size);
  return walked;
}

// Cuts the lines that begin in [from, to) into pieces, as the reader does.
Stretch searchStretch(const ReadAt& read, std::int64_t length, std::int64_t from, std::int64_t to,
                      std::span<const std::string_view> dates) {
  Stretch stretch;
  Window window(read, length);
  std::int64_t position = firstLineStart(window, from);
  bool lineStart = true;
  auto noteSeparator = [&](std::int64_t at, const char* bytes, std::size_t available,
                           std::uint64_t line) {
    ++stretch.markPieces;
    std::size_t textLength = 0;
    pieceAt(bytes, available, textLength, window.holdsEnd());
    const int day = dateOf(std::string_view(bytes, textLength), dates);
    if (day >= 0) stretch.separators.push_back({at, line, day, stretch.markPieces});
  };
  while (position >= 0 && !(lineStart && position >= to)) {
    if (!window.holds(position) && !window.moveTo(position)) break;
    if (lineStart) {
      const char* start = window.at(position);
      const std::size_t available = window.available(position);
      const auto limit = static_cast<std::size_t>(std::min<std::int64_t>(to - position, INT32_MAX));
      const ShortLines walked = walkShortLines(
          start, available, limit, [&](std::size_t offset, std::uint64_t linesBefore) {
            noteSeparator(position + static_cast<std::int64_t>(offset), start + offset,
                          available - offset, stretch.pieces + linesBefore + 1);
          });
      stretch.pieces += walked.lines;
      position += static_cast<std::int64_t>(walked.length);
      if (walked.length > 0) continue;
    }
    std::size_t textLength = 0;
    std::size_t piece = pieceAt(window.at(position), window.available(position), textLength,
                                window.holdsEnd());
    if (piece == 0) {
      if (!window.moveTo(position)) break;
      piece = pieceAt(window.at(position), window.available(position), textLength,
                      window.holdsEnd());
      if (piece == 0) break;
    }
    ++stretch.pieces;
    const char* bytes = window.at(position);
    if (bytes[0] == kDaySeparatorMark.front()) {
      noteSeparator(position, bytes, window.available(position), stretch.pieces);
    }
    lineStart = bytes[piece - 1] == '\n';
    position += static_cast<std::int64_t>(piece);
  }
  stretch.readError = window.error;
  return stretch;
}

// The lines of each stretch are searched on a thread of their own, up to
// `threads` at once; 0 threads: all on the calling thread.
SeparatorSearch search(const ReadAt& read, std::int64_t length,
                       std::span<const std::string_view> dates, std::size_t count,
                       unsigned threads) {
  std::vector<Stretch> stretches(count);
  auto bound = [&](std::size_t i) {
    if (i == count) return length;
    return length / static_cast<std::int64_t>(count) * static_cast<std::int64_t>(i);
  };
  std::vector<char> outOfMemory(count, 0);
  auto run = [&](std::size_t i) {
    try {
      stretches[i] = searchStretch(read, length, bound(i), bound(i + 1), dates);
    } catch (const std::bad_alloc&) {
      outOfMemory[i] = 1;
    }
  };
  if (count == 1 || threads == 0) {
    for (std::size_t i = 0; i < count; ++i) run(i);
  } else {
    std::vector<std::thread> workers;
    workers.reserve(count - 1);
    // A thread that cannot be had leaves its stretch to this one.
    std::size_t started = 0;
    try {
      for (; started + 1 < count; ++started) workers.emplace_back(run, started + 1);
    } catch (...) {
    }
    run(0);
    for (std::thread& worker : workers) worker.join();
    for (std::size_t i = started + 1; i < count; ++i) run(i);
  }
  if (std::find(outOfMemory.begin(), outOfMemory.end(), 1) != outOfMemory.end()) {
    throw std::bad_alloc();
  }
  SeparatorSearch found;
  std::uint64_t linesBefore = 0;
  std::uint64_t markLinesBefore = 0;
  for (const Stretch& stretch : stretches) {
    if (found.readError == 0) found.readError = stretch.readError;
    for (DaySeparator separator : stretch.separators) {
      separator.line += linesBefore;
      separator.markLine += markLinesBefore;
      found.separators.push_back(separator);
    }
    linesBefore += stretch.pieces;
    markLinesBefore += stretch.markPieces;
  }
  return found;
}

}  // namespace

SeparatorSearch findDaySeparators(std::FILE* file, std::int64_t length,
                                  std::span<const std::string_view> dates, unsigned threads) {
  const ReadAt read = [file](std::int64_t offset, char* buffer, std::size_t size) {
    return readFileAt(file, offset, buffer, size);
  };
  const std::int64_t most = std::max<std::int64_t>(1, length / kLeastStretch);
  return search(read, length, dates,
                static_cast<std::size_t>(std::clamp<std::int64_t>(threads, 1, most)), threads);
}

SeparatorSearch findDaySeparatorsIn(std::string_view bytes,
                                    std::span<const std::string_view> dates,
                                    std::size_t stretches) {
  const ReadAt read = [bytes](std::int64_t offset, char* buffer, std::size_t size) {
    const auto start = static_cast<std::size_t>(offset);
    const std::size_t got = std::min(size, bytes.size() - std::min(start, bytes.size()));
    if (got > 0) std::memcpy(buffer, bytes.data() + start, got);
    return static_cast<std::int64_t>(got);
  };
  const std::size_t count =
      std::clamp<std::size_t>(stretches, 1, std::max<std::size_t>(bytes.size(), 1));
  return search(read, static_cast<std::int64_t>(bytes.size()), dates, count, 0);
}

}  // namespace quillmet
