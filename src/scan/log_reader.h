// Reading the mailer's log line by line.
#ifndef QUILLMET_SCAN_LOG_READER_H_
#define QUILLMET_SCAN_LOG_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "day/mailer_strings.h"
#include "lang/matcher.h"
#include "platform/platform.h"
#include "scan/compressed_input.h"
#include "scan/line_classifier.h"
#include "scan/line_layout.h"
#include "scan/line_prefetch.h"
#include "scan/log_chain.h"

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
  // Opens the log file to read it from the byte offset, the start of a
  // piece, as if the log began there: line counts start anew. Only for a
  // regular file without compression; false otherwise, with errno set when
  // it cannot be opened at all.
  bool openAt(const char* path, std::int64_t offset);
  // A regular file named by its path, read without decompression: one that
  // can be opened again and read from any offset.
  bool readsPlainFile() const {
    return source_ == Source::file && !gzip_ && ownsFile_ && path_[0] != '\0';
  }
  // The path the log file was opened with; empty for standard input, or a
  // path too long to keep.
  const char* path() const { return path_; }
  // Whether the progress is shown on the terminal.
  bool showsProgress() const { return progressOnTerminal_; }
  // Reads several logs as one, in the chain's order; its lines are
  // classified by the reader itself.
  void openChain(std::unique_ptr<LogChain> chain);
  // The logs read as one, or nullptr when the reader reads one log.
  const LogChain* chain() const { return source_ == Source::chain ? chain_.get() : nullptr; }
  // The path that names standard input.
  static constexpr std::string_view kStandardInput = "-";

  // Why the log could not be read to its end: the system's text for a read
  // that failed, or what is wrong with a compressed log that is damaged or
  // cut short. nullptr when nothing stood in the way. A failure ends the
  // log where it happened, and no line of the failed read is handed out;
  // the log is not taken for one that ends there.
  const char* readFailure() const { return readFailed() ? failure_ : nullptr; }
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
    // Lines kept or read again come one by one, never classified ahead.
    if (record_ == recordsEnd_ && !prefetcher_ && ownRoom_.records != nullptr && !replayActive()) {
      classifyAhead();
    }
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

  // Whether lines come classified (classifyLines has been called).
  bool classifiesLines() const { return matcher_ != nullptr; }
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
  // Where the current line begins, in the bytes read from the log since it
  // was opened (from the offset, after openAt); a line read again where it
  // was first read.
  std::int64_t linePosition() const;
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

  // Reading lines a second time. From the current line on, the lines read
  // are kept; replayKeptLines then hands them out again, from the first,
  // each classified anew by the reader itself, before the rest of the log.
  // A period's day whose separator came inside a session of the day
  // before is scanned again from that separator this way, as a run of that
  // day alone scans it, whether the log is a file, a pipe or compressed.
  // While lines are kept or replayed, every line is read one by one and
  // nothing is passed over; the records read ahead wait meanwhile. Keeping
  // lines while a replay is under way keeps them from the replayed line.
  void keepFromCurrentLine();
  bool keepingLines() const { return replay_.keeping; }
  // Keeping ends; the kept lines come next.
  void replayKeptLines();
  // The kept lines are to be read again and none of them has been yet.
  bool replayPending() const { return replay_.replaying && replay_.nextPiece == 0; }
  // Where the first kept line begins, as linePosition() counts.
  std::int64_t keptPosition() const { return replay_.position; }
  // Keeping ends, and what was kept is dropped; a replay under way goes on.
  void dropKeptLines();

 private:
  // The reader's state. Three things tell one way of reading from another;
  // the first two are fixed from open() or openBuffer() to close().
  //
  // - Where the bytes come from, source_ (openChain() sets it too):
  //     none    nothing is open: file_ and gzip_ are null;
  //     file    file_ is a regular file: its length is measured for the
  //             progress, and it can be read at any position;
  //     stream  file_ is read in order only (a pipe, a terminal): no length;
  //     memory  the bytes given to openBuffer(): file_ is null and
  //             knownLength_ is their size;
  //     chain   the logs given to openChain(), read one after the other
  //             through chain_, in order, by the reader alone: file_ and
  //             gzip_ are null.
  //   ownsFile_ is false for standard input, which the reader never closes.
  // - Compression: gzip_ is set for a log that begins with the gzip magic.
  //   Its bytes then come only through gzip_, decompressed, and the
  //   progress follows compressedPosition_. Without it, the bytes of a log
  //   in memory are all in data_ from the start (holdsAllBytes()).
  // - Who reads: the reader alone while prefetcher_ is null; the threads
  //   from classifyLines() until their last chunk has been read, or close().
  //   Alone, data_ is buffer_ (or the bytes in memory) and refill() takes
  //   in more. Ahead, data_ is chunk_'s bytes and record_ to recordsEnd_
  //   the records of its pieces not yet read. The threads read a file
  //   without compression by position, which leaves the file's own
  //   position alone: the reader sets it to fetched_ when it reads alone
  //   again after the last chunk. They read anything else in order, through
  //   sequential_, which is set only while they do.
  //
  // Whoever reads:
  // - data_[next_, end_) are the bytes taken in and not yet handed out,
  //   and next_ is the start of a piece.
  // - consumed_ counts the bytes handed out, the read position; fetched_
  //   the bytes taken in (decompressed ones for a compressed log). Alone,
  //   consumed_ + (end_ - next_) == fetched_.
  // - failure_ is empty until a read fails. After that nothing more is
  //   read, and the next read that finds no whole piece sets atEnd_.
  // - atEnd_ stays set until the next open() or openBuffer().
  // - current_ is &ownRecord_, with ownValues_ and ownMailer_, unless
  //   fromChunk_: then it is a record of chunk_ and its values are chunk_'s.
  enum class Source : std::uint8_t { none, file, stream, memory, chain };

  bool lengthKnown() const { return source_ == Source::file || source_ == Source::memory; }
  bool holdsAllBytes() const { return source_ == Source::memory && !gzip_; }
  void reset();
  bool readLineSlowly();
  void takeLine(std::size_t pieceLength, std::size_t textLength);
  void classifyOwnLine(std::size_t pieceLength);
  void classifyAhead();
  bool refill();
  bool nextChunk();
  void stopPrefetch();
  void skipTo(std::size_t position);
  std::size_t startOfPieceHolding(std::size_t position) const;
  bool holdsPieceAt(std::size_t position) const;
  void updateProgress(std::int64_t position);
  void showMegabytes(std::int64_t position);
  bool percentMayHaveGrown(std::int64_t position);
  std::int64_t currentLength();
  std::size_t readInput(char* destination, std::size_t size);
  bool detectCompression();
  bool readFailed() const { return failure_[0] != '\0'; }
  void noteFailure(const char* reason);
  void noteReadError(int error);
  bool startPrefetch(const CategoryMatcher& matcher, const PrefetchOptions& options);

  Console& console_;
  char path_[4096] = {};  // kept without allocating: opening needs no more memory
  Source source_ = Source::none;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;           // not standard input
  std::unique_ptr<GzipInput> gzip_;  // the decompressed log, for a compressed one
  std::unique_ptr<LogChain> chain_;  // the logs read as one, for several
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

  // Reading lines a second time: the kept pieces, and where the replay
  // stands in them.
  struct Replay {
    bool keeping = false;
    bool replaying = false;
    std::string bytes;                 // the kept pieces, one after the other
    std::int64_t position = 0;         // where the first of them begins
    std::vector<std::uint8_t> pieces;  // the length of each
    std::size_t nextPiece = 0;
    std::size_t nextByte = 0;
    // The last piece kept was read at the end of the log, as it will be
    // again; and whether the log had ended when the replay began.
    bool lastEndedLog = false;
    bool endedBefore = false;
    // The records read ahead, set aside, so that every read comes to
    // readLineOfReplay.
    const LineRecord* record = nullptr;
    const LineRecord* recordsEnd = nullptr;
  };
  bool replayActive() const { return replay_.keeping || replay_.replaying; }
  bool readLineOfReplay();
  void readKeptPiece();
  void keepCurrentPiece();
  void setRecordsAside();
  void takeRecordsBack();
  Replay replay_;
};

}  // namespace quillmet

#endif  // QUILLMET_SCAN_LOG_READER_H_
