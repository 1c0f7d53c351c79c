// Reading the mailer's log line by line, and the layout of its lines.
#ifndef QUILLMET_SCAN_LOG_READER_H_
#define QUILLMET_SCAN_LOG_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "lang/language_file.h"
#include "platform/platform.h"
#include "scan/line_prefetch.h"

namespace quillmet {

// Column layout of a log line: "hh:mm:ss  message text".
inline constexpr std::size_t kLineCapacity = 256;  // 255 bytes and a terminator

inline bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal number as the time fields and counts are read: white space, an
// optional sign, digits, wrapping at 32 bits; 0 without digits.
std::int32_t readDecimalSlowly(std::string_view text);
inline std::int32_t readDecimal(std::string_view text) {
  // Time fields are two digits and a colon or a blank: the common case.
  if (text.size() >= 3 && isDecimalDigit(text[0]) && isDecimalDigit(text[1]) &&
      !isDecimalDigit(text[2])) {
    return (text[0] - '0') * 10 + (text[1] - '0');
  }
  return readDecimalSlowly(text);
}

// The rest of the line from a column on; nothing past the end of a short line.
inline std::string_view fieldAt(std::string_view line, std::size_t column) {
  return column < line.size() ? line.substr(column) : std::string_view{};
}

// A line whose column 0 is a digit and whose hour field is 0..23.
inline bool isTimeLine(std::string_view line) {
  if (line.empty() || !isDecimalDigit(line[0])) return false;
  const std::int32_t hour = readDecimal(line);
  return hour >= 0 && hour <= 23;
}
// The hour field at column 0; 0 when it has no digits or lies outside 0..23.
inline int lineHour(std::string_view line) {
  const std::int32_t hour = readDecimal(line);
  return hour >= 0 && hour <= 23 ? static_cast<int>(hour) : 0;
}
// minute * 60 + second from the fields at columns 3 and 6.
inline std::int32_t lineOffset(std::string_view line) {
  constexpr std::size_t kMinuteColumn = 3;
  constexpr std::size_t kSecondColumn = 6;
  const auto minute = static_cast<std::uint32_t>(readDecimal(fieldAt(line, kMinuteColumn)));
  const auto second = static_cast<std::uint32_t>(readDecimal(fieldAt(line, kSecondColumn)));
  return static_cast<std::int32_t>(minute * 60U + second);
}
// A day separator line begins with ten box-drawing bytes 0xC4.
inline constexpr std::string_view kDaySeparatorMark =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
bool isDaySeparator(std::string_view line);
// A separator whose date text at column 12 is the given text.
bool separatorDateIs(std::string_view line, std::string_view dateText);

// Reads the log once, from its start, in lines of at most 255 bytes; a
// longer line comes in pieces. A NUL byte ends a line's text. The line stays
// valid until the next read.
class LogReader {
 public:
  explicit LogReader(Console& console);
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // Opens the log file; false with errno set when it cannot be opened.
  bool open(const char* path);
  // Reads from bytes in memory instead of a file.
  void openBuffer(std::string_view bytes);

  // Reads the next line; false when nothing more could be read.
  bool readLine() {
    if (record_ == recordsEnd_) return readLineSlowly();
    currentRecord_ = *record_++;
    const char* start = data_ + next_;
    next_ += currentRecord_.pieceLength;
    consumed_ += currentRecord_.pieceLength;
    line_ = std::string_view(start, currentRecord_.textLength);
    classifiedLine_ = start;
    ++lineCount_;
    return true;
  }
  // From the next read of the file on, threads read ahead and test each
  // line against the wanted categories, when the machine has the cores
  // and the options allow it.
  void prefetchLines(const CategoryTable& table, std::uint32_t wanted,
                     const PrefetchOptions& options = PrefetchOptions());
  // Whether the categories of the current line, as it was read, are known;
  // not once the scan has put another text in its place.
  bool lineClassified() const {
    return classifiedLine_ != nullptr && line_.data() == classifiedLine_;
  }
  // What was found ahead about the current line, when lineClassified.
  const LineRecord& lineRecord() const { return currentRecord_; }
  // The values taken out ahead of the current line, or null.
  const LineFields* lineFields() const {
    return lineClassified() && currentRecord_.fields != LineRecord::kNoFields
               ? chunk_->fields + currentRecord_.fields
               : nullptr;
  }
  // Reads the file in pieces of at most this many bytes.
  void setReadSize(std::size_t bytes);
  // Reads lines until one whose text begins with the mark, as readLine
  // would one by one; false when the log ends first. Without progress on
  // the terminal it skips the lines between at the speed of a byte search.
  bool readLineStartingWith(std::string_view mark);
  // True once a read has reached the end of the log, which can be the read
  // that returned a last line without a line end.
  bool atEnd() const { return atEnd_; }
  // How many lines have been read: tells one line from the next.
  std::uint64_t lineCount() const { return lineCount_; }

  // The current line, with its line end until a category test cuts it off.
  // The scan may put another text in its place.
  std::string_view& line() { return line_; }

  // Shows "Processing log file NN% done..." on the terminal when standard
  // output is one and the percentage has grown.
  void showProgress() {
    if (progressOnTerminal_ && consumed_ >= nextProgressCheck_) updateProgress();
  }
  void close();
  // Blanks the progress text on the terminal.
  void eraseProgress();

 private:
  void reset();
  bool readLineSlowly();
  bool refill();
  bool nextChunk();
  void stopPrefetch();
  void skipTo(std::size_t position);
  std::size_t pieceStartOf(std::size_t position) const;
  bool holdsPieceAt(std::size_t position) const;
  void updateProgress();
  bool percentMayHaveGrown();
  std::int64_t currentLength();

  Console& console_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> storage_;  // chunk buffer of a file log
  const char* data_ = nullptr;       // unread bytes from data_ + next_ to data_ + end_
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::int64_t consumed_ = 0;        // bytes handed out as lines: the read position
  std::int64_t fetched_ = 0;         // bytes taken from the file (or the buffer) so far
  std::int64_t knownLength_ = -1;    // length at the last measurement; -1 before one
  bool inMemory_ = false;
  bool readError_ = false;
  bool atEnd_ = false;
  bool progressOnTerminal_ = false;
  int lastPercent_ = -1;
  // No percentage can have grown before the read position reaches this.
  std::int64_t nextProgressCheck_ = 0;
  std::uint64_t lineCount_ = 0;
  std::string_view line_;
  std::size_t readSize_;

  // Reading ahead: the records of the current chunk's pieces not yet read.
  const LineRecord* record_ = nullptr;
  const LineRecord* recordsEnd_ = nullptr;
  const char* classifiedLine_ = nullptr;
  LineRecord currentRecord_{};
  std::unique_ptr<LinePrefetcher> prefetcher_;
  const LinePrefetcher::Chunk* chunk_ = nullptr;
  const CategoryTable* prefetchTable_ = nullptr;  // set while reading ahead is to start
  std::uint32_t prefetchWanted_ = 0;
  PrefetchOptions prefetchOptions_;
};

}  // namespace quillmet

#endif  // QUILLMET_SCAN_LOG_READER_H_
