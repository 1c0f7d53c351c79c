// Several logs read as one: the files logrotate leaves (log, log.1,
// log.2.gz, ...), plain or compressed with gzip, given in any order, come
// one after the other in the order of their days, as the one log they
// were cut from.
//
// The order: a file goes by the date of its first day separator, the
// oldest first; files of the same date keep the order they were given in.
// A file without any day separator (the rest of a day that a rotation cut
// in two) goes by its modification time: after the last of the ordered
// files that was modified no later than it, and so before the file that
// followed that one. A file that does not end with a line feed gets one
// where the next begins, so that no line of one file runs into the next.
//
// Not thread-safe: one thread at a time reads.
#ifndef QUILLMET_SCAN_LOG_CHAIN_H_
#define QUILLMET_SCAN_LOG_CHAIN_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "scan/compressed_input.h"
#include "scan/line_prefetch.h"

namespace quillmet {

class LogChain : public SequentialInput {
 public:
  // A file of the chain, and what orders it.
  struct Part {
    std::string path;
    std::int64_t firstDay = -1;      // days since 1 Jan 1970 of its first separator; -1: none
    std::int64_t modifiedTime = 0;   // as the file system counts it; only compared
  };

  LogChain() = default;
  ~LogChain() override;
  LogChain(const LogChain&) = delete;
  LogChain& operator=(const LogChain&) = delete;

  // Looks into every file for its first day separator and orders them.
  // False when a file cannot be opened or read; failure() names it.
  bool open(std::span<const char* const> paths);

  // Reads the files in the order given, without looking into them: the
  // first from the byte `skip` of its text on (decompressed where it is
  // compressed).
  void openInOrder(std::vector<Part> parts, std::int64_t skip = 0);
  // The files in the order they are read.
  const std::vector<Part>& parts() const { return parts_; }

  // Where the text of the file parts()[index] begins among the bytes
  // handed out, counted as if the first were read from its start (so
  // negative for a first file read from past its start); INT64_MAX while
  // it has not been opened.
  std::int64_t partStart(std::size_t index) const {
    return index < partStarts_.size() ? partStarts_[index] : INT64_MAX;
  }
  // The chain ends with the file before parts()[index], or where it
  // stands when it has gone past: nothing more is read from that one and
  // those after it.
  void endBefore(std::size_t index);

  std::int64_t readNext(char* buffer, std::size_t size) override;
  // The bytes taken from the files so far, compressed ones as they are
  // stored.
  std::int64_t inputPosition() const override { return position_; }

  // Why the chain cannot be read further, naming the file; or nullptr.
  const char* failure() const { return failure_.empty() ? nullptr : failure_.c_str(); }

 private:
  bool openPart(std::size_t index);
  void closePart();
  std::int64_t readPart(char* buffer, std::size_t size);
  void fail(const std::string& path, const char* reason);

  std::vector<Part> parts_;
  std::size_t next_ = 0;  // the part to open after the current one
  std::size_t end_ = 0;   // the parts from here on are not read
  std::vector<std::int64_t> partStarts_;  // of the parts opened, as partStart() tells
  std::int64_t handedOut_ = 0;            // the bytes readNext has handed out
  std::int64_t skip_ = 0;                 // of the first part's, still to pass over
  std::FILE* file_ = nullptr;
  std::unique_ptr<GzipInput> gzip_;
  char firstBytes_[2] = {};
  std::size_t firstLength_ = 0;  // of firstBytes_, still to hand out
  std::int64_t partStart_ = 0;   // position_ when the current part began
  bool lastWasLineFeed_ = true;  // the last byte handed out, or none yet
  std::int64_t position_ = 0;
  std::string failure_;
};

// The days since 1 Jan 1970 of the date a day separator line names
// ("5 Dec 2026" at its column 12); -1 for any other line.
std::int64_t separatorDayNumber(std::string_view line);
// The days since 1 Jan 1970 of a date as separators write it ("5 Dec
// 2026", and what follows); -1 for any other text.
std::int64_t dateDayNumber(std::string_view text);

}  // namespace quillmet

#endif  // QUILLMET_SCAN_LOG_CHAIN_H_
