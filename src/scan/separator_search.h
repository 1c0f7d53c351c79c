// Finding the day separators of a log file without reading it line by
// line in order: threads each take a stretch of the file and cut it into
// pieces as the log reader does, so that a separator is found exactly where
// the reader would read one, the 255-byte pieces of a long line included.
#ifndef QUILLMET_SCAN_SEPARATOR_SEARCH_H_
#define QUILLMET_SCAN_SEPARATOR_SEARCH_H_

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

namespace quillmet {

struct DaySeparator {
  std::int64_t offset = 0;  // where its piece begins in the file
  std::uint64_t line = 0;   // the reader's line count once it has read it (from 1)
  int day = 0;              // the index of the date it names
  // The pieces up to it that begin with the mark's first byte: the line
  // count of a reader that passes over all other pieces on its way.
  std::uint64_t markLine = 0;
};

struct SeparatorSearch {
  std::vector<DaySeparator> separators;  // in the order of the file
  int readError = 0;  // the system's error number when a read failed
};

// The pieces of the first `length` bytes of the file that are separators
// naming one of the dates (as separatorDateIs tells), each with the index
// of the first date it names. The file must be unbuffered; it is read by
// position, with up to `threads` threads. Throws std::bad_alloc.
SeparatorSearch findDaySeparators(std::FILE* file, std::int64_t length,
                                  std::span<const std::string_view> dates, unsigned threads);

// The same search on bytes in memory, on the calling thread, in the given
// number of stretches of equal length (at least one byte each), however
// short.
SeparatorSearch findDaySeparatorsIn(std::string_view bytes,
                                    std::span<const std::string_view> dates,
                                    std::size_t stretches = 1);

}  // namespace quillmet

#endif  // QUILLMET_SCAN_SEPARATOR_SEARCH_H_
