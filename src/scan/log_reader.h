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
#include "scan/line_layout.h"
#include "scan/line_prefetch.h"

namespace quillmet {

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
    classified_ = true;
    ++lineCount_;
    return true;
  }
  // From the next line on, threads read the file ahead and prepare its
  // lines for the scan, when the machine has the cores, enough of the log
  // is left and the options allow it.
  void prefetchLines(const LinePrefetcher::Scan& scan,
                     const PrefetchOptions& options = PrefetchOptions());
  // Passes over the lines read ahead, up to the first with one of the
  // flags missing or one of the categories, as reading them one by one and
  // doing nothing with them would. With the progress shown, it stops at a
  // line whose dispatch could show more.
  // In a run ahead, the step of each line passed over by the dispatch is
  // noted as the dispatch would note it.
  void skipLines(std::uint8_t flags, std::uint32_t categories, bool forDispatch,
                 ChunkRun* run = nullptr) {
    const bool watchProgress = forDispatch && progressOnTerminal_;
    while (record_ != recordsEnd_ && (record_->flags & flags) == flags &&
           (record_->categories & categories) == 0) {
      if (watchProgress && consumed_ + record_->pieceLength >= nextProgressCheck_) break;
      next_ += record_->pieceLength;
      consumed_ += record_->pieceLength;
      ++record_;
      ++lineCount_;
      if (run != nullptr) run->noteStep(next_);
    }
  }
  // Whether the categories of the current line, as it was read, are known;
  // not once the scan has put another text in its place.
  bool lineClassified() const { return classified_; }
  // What was found ahead about the current line, when lineClassified.
  const LineRecord& lineRecord() const { return currentRecord_; }
  // The values taken out ahead of the current line, or null.
  const LineFields* lineFields() const {
    return lineClassified() && currentRecord_.fields != LineRecord::kNoFields
               ? chunk_->fields + currentRecord_.fields
               : nullptr;
  }
  const MailerStrings* lineMailer() const {
    return lineClassified() && currentRecord_.mailer != LineRecord::kNoFields
               ? chunk_->mailers + currentRecord_.mailer
               : nullptr;
  }
  // Reads the file in pieces of at most this many bytes.
  void setReadSize(std::size_t bytes);

  // Reads the pieces of one chunk that the threads read ahead, and nothing
  // after them.
  void readChunk(const LinePrefetcher::Chunk& chunk);
  // Where the reading stands in the current chunk, and how many of its
  // records it has read.
  std::size_t chunkOffset() const { return next_; }
  std::size_t recordIndex() const {
    return chunk_ != nullptr ? static_cast<std::size_t>(record_ - chunk_->records) : 0;
  }
  // The run of the dispatch that was made ahead over the current chunk, or null.
  const ChunkRun* chunkRun() const { return chunk_ != nullptr ? chunk_->run : nullptr; }
  // Passes over the current chunk's pieces up to the offset, the start of
  // the piece after the given number of records or after them.
  void jumpInChunk(std::size_t offset, std::size_t records) {
    consumed_ += static_cast<std::int64_t>(offset - next_);
    lineCount_ += records - recordIndex() + 1;
    next_ = offset;
    record_ = chunk_->records + records;
    classified_ = false;
  }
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
  // A test may shorten it; other texts take its place through replaceLine.
  std::string_view& line() { return line_; }
  void replaceLine(std::string_view text) {
    line_ = text;
    classified_ = false;
  }

  // Shows "Processing log file NN% done..." on the terminal when standard
  // output is one and the percentage has grown.
  void showProgress() {
    if (progressOnTerminal_ && consumed_ >= nextProgressCheck_) updateProgress(consumed_);
  }
  // showProgress as it would run with the reading at an offset of the
  // current chunk, for a scan that passes over the lines up to it.
  void showProgressAt(std::size_t chunkOffset) {
    const std::int64_t position = consumed_ + static_cast<std::int64_t>(chunkOffset) -
                                  static_cast<std::int64_t>(next_);
    if (progressOnTerminal_ && position >= nextProgressCheck_) updateProgress(position);
  }
  bool showsProgress() const { return progressOnTerminal_; }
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
  void updateProgress(std::int64_t position);
  bool percentMayHaveGrown(std::int64_t position);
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
  bool classified_ = false;  // the current line comes with its record
  LineRecord currentRecord_{};
  std::unique_ptr<LinePrefetcher> prefetcher_;
  const LinePrefetcher::Chunk* chunk_ = nullptr;

};

}  // namespace quillmet

#endif  // QUILLMET_SCAN_LOG_READER_H_
