// Reading the mailer's log line by line.
#ifndef QUILLMET_SCAN_LOG_READER_H_
#define QUILLMET_SCAN_LOG_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "day/mailer_strings.h"
#include "lang/matcher.h"
#include "platform/platform.h"
#include "scan/compressed_input.h"
#include "scan/line_classifier.h"
#include "scan/line_layout.h"
#include "scan/line_prefetch.h"

namespace quillmet {

// Reads the log once, from its start, in lines of at most 255 bytes; a
// longer line comes in pieces. A NUL byte ends a line's text. The line stays
// valid until the next read. Once the scan asks for it, every line comes
// classified (line_classifier.h), by threads that read ahead or, without
// them, by the reader itself. The log may be a file, standard input, or
// either of them compressed with gzip: a log whose first bytes are the
// gzip magic is read decompressed.
class LogReader {
 public:
  explicit LogReader(Console& console);
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // Opens the log file, or standard input for "-"; false with errno set
  // when it cannot be opened.
  bool open(const char* path);
  // Reads from bytes in memory instead of a file.
  void openBuffer(std::string_view bytes);
  // The path that names standard input.
  static constexpr std::string_view kStandardInput = "-";

  // Why the log could not be read to its end: a compressed log that is
  // damaged or cut short. nullptr when nothing stood in the way; a read
  // error of an uncompressed log ends it like its end.
  const char* readFailure() const { return failure_[0] != '\0' ? failure_ : nullptr; }
  // Decompresses what the scan left of a compressed log, handing none of it
  // out, so that damage anywhere in it comes to light.
  void readCompressedRest();
  // Reads the file in reads of at most this many bytes.
  void setReadSize(std::size_t bytes);

  // Reads the next line; false when nothing more could be read.
  bool readLine() {
    if (record_ == recordsEnd_) return readLineSlowly();
    current_ = record_++;
    fromChunk_ = true;
    line_ = std::string_view(data_ + next_, current_->textLength);
    next_ += current_->pieceLength;
    consumed_ += current_->pieceLength;
    linesReadAhead_ += threadRecords_;
    ++lineCount_;
    return true;
  }
  // Passes over the lines classified ahead, as reading them one by one and
  // doing nothing with them would, up to the first that matches one of the
  // categories or has one of the flags. With the progress shown it stops
  // where the percentage may grow. Without threads the reader classifies
  // the whole pieces it holds ahead for this.
  void passOver(std::uint16_t categories, std::uint8_t flags, bool watchProgress) {
    if (record_ == recordsEnd_ && !prefetcher_ && ownRoom_.records != nullptr) classifyAhead();
    std::uint16_t seen = 0;
    const std::int64_t stop = watchProgress && progressOnTerminal_ ? nextProgressCheck_ : INT64_MAX;
    while (record_ != recordsEnd_ && (record_->categories & categories) == 0 &&
           (record_->flags & flags) == 0 && consumed_ + record_->pieceLength < stop) {
      seen |= record_->categories;
      next_ += record_->pieceLength;
      consumed_ += record_->pieceLength;
      ++record_;
      linesReadAhead_ += threadRecords_;
      ++lineCount_;
    }
    passedOverCategories_ |= seen;
  }
  // The categories of the lines passed over so far.
  std::uint16_t passedOverCategories() const { return passedOverCategories_; }
  // Reads lines until one whose text begins with the mark, as readLine
  // would one by one; false when the log ends first. Without progress on
  // the terminal it skips the lines between at the speed of a byte search.
  bool readLineStartingWith(std::string_view mark);

  // From the next line on, lines come classified with the matcher, which
  // must outlive the reading. Threads read the file ahead when the CPUs
  // allow, enough of the log is left and the options do not forbid it.
  void classifyLines(const CategoryMatcher& matcher,
                     const PrefetchOptions& options = PrefetchOptions());

  // The current line, less its line end once lines come classified.
  std::string_view line() const { return line_; }
  // What classifying the current line found, and its values where the
  // record names them.
  const LineRecord& record() const { return *current_; }
  const LineValues& values() const {
    return fromChunk_ ? chunk_->values[current_->values] : ownValues_;
  }
  const MailerStrings& mailer() const {
    return fromChunk_ ? chunk_->mailers[current_->mailer] : ownMailer_;
  }

  // True once a read has reached the end of the log, which can be the read
  // that returned a last line without a line end.
  bool atEnd() const { return atEnd_; }
  // How many lines have been read, those passed over included.
  std::uint64_t lineCount() const { return lineCount_; }
  // How many lines came classified by the threads.
  std::uint64_t linesReadAhead() const { return linesReadAhead_; }

  // Shows "Processing log file NN% done..." on the terminal when standard
  // output is one and the percentage has grown.
  void showProgress() {
    if (progressOnTerminal_ && consumed_ >= nextProgressCheck_) {
      updateProgress(gzip_ ? compressedPosition_ : consumed_);
    }
  }
  void close();
  // Blanks the progress text on the terminal.
  void eraseProgress();

 private:
  void reset();
  bool readLineSlowly();
  void takeLine(const char* start, std::size_t pieceLength, bool nulInPiece);
  void classifyOwnLine(std::size_t pieceLength);
  void classifyAhead();
  bool refill();
  bool nextChunk();
  void stopPrefetch();
  void skipTo(std::size_t position);
  std::size_t pieceStartOf(std::size_t position) const;
  bool holdsPieceAt(std::size_t position) const;
  void updateProgress(std::int64_t position);
  void showMegabytes(std::int64_t position);
  bool percentMayHaveGrown(std::int64_t position);
  std::int64_t currentLength();
  std::size_t readInput(char* destination, std::size_t size);
  bool detectCompression();
  void noteFailure(const char* reason);
  bool startPrefetch(const CategoryMatcher& matcher, const PrefetchOptions& options);

  Console& console_;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;           // not standard input
  bool lengthKnown_ = false;        // a regular file, or bytes in memory
  std::unique_ptr<GzipInput> gzip_;  // the decompressed log, for a compressed one
  // The compressed position when the bytes now being read were decompressed.
  std::int64_t compressedPosition_ = 0;
  char failure_[128] = {};
  // The log read in order by the threads: a pipe or a compressed log.
  std::unique_ptr<SequentialInput> sequential_;
  std::unique_ptr<char[]> buffer_;  // what the reader reads the file into
  const char* data_ = nullptr;      // unread bytes from data_ + next_ to data_ + end_
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::int64_t consumed_ = 0;       // bytes handed out as lines: the read position
  std::int64_t fetched_ = 0;        // bytes taken from the file (or the buffer) so far
  std::int64_t knownLength_ = -1;   // length at the last measurement; -1 before one
  bool inMemory_ = false;
  bool readError_ = false;
  bool atEnd_ = false;
  bool progressOnTerminal_ = false;
  int lastPercent_ = -1;
  // No percentage can have grown before the read position reaches this.
  std::int64_t nextProgressCheck_ = 0;
  std::string_view line_;
  std::size_t readSize_;

  // Classifying: the reader's own record of the current line, for lines
  // that no thread classified.
  const CategoryMatcher* matcher_ = nullptr;
  LineRecord ownRecord_;
  LineValues ownValues_;
  MailerStrings ownMailer_;
  const LineRecord* current_ = &ownRecord_;
  bool fromChunk_ = false;  // the current record is one of the chunk's

  // Reading ahead: the records of the current chunk's pieces not yet read.
  std::unique_ptr<LinePrefetcher> prefetcher_;
  const LinePrefetcher::Chunk* chunk_ = nullptr;
  const LineRecord* record_ = nullptr;
  const LineRecord* recordsEnd_ = nullptr;
  std::uint64_t linesReadAhead_ = 0;
  std::uint64_t threadRecords_ = 0;  // 1 while the records are the threads', 0 for the reader's

  // Classifying ahead without threads: the records of the whole pieces
  // from the read position on, in the reader's own room, whose values the
  // current chunk then names.
  LinePrefetcher::Chunk ownChunk_;
  RecordRoom ownRoom_;
  std::unique_ptr<LineRecord[]> ownRecords_;
  std::unique_ptr<LineValues[]> ownRecordValues_;
  std::unique_ptr<MailerStrings[]> ownRecordMailers_;
  std::uint64_t lineCount_ = 0;
  std::uint16_t passedOverCategories_ = 0;
};

}  // namespace quillmet

#endif  // QUILLMET_SCAN_LOG_READER_H_
