/*
 * Puts log files in order and then hands out their text as one stream. Ordering opens each file
 * briefly, reads up to its first day separator and closes it again; reading opens the files a
 * second time, one at a time, as readNext reaches them. Reading is driven by next_, which is one
 * past the part being read, and end_, where the chain stops. The list is set once, before the
 * first readNext, since setting it does not rewind next_. The first failure is kept and ends all
 * further reading.
 */
#include "scan/log_chain.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/civil_date.h"
#include "platform/platform.h"
#include "scan/line_layout.h"

namespace quillmet {

namespace {

constexpr std::size_t kSeparatorDateColumn = 12;
constexpr std::size_t kBlockSize = 64 * 1024;
// How far into a file its first separator is looked for: a file without
// one in its first megabytes is taken for one without any.
constexpr std::size_t kSeparatorSearchLimit = 16 * 1024 * 1024;

constexpr std::string_view kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A number of 1 to `most` digits at the start of the text, which it
// leaves behind; -1 without one.
std::int64_t takeNumber(std::string_view& text, std::size_t most) {
  std::size_t length = 0;
  std::int64_t value = 0;
  // Digits beyond the limit stay in the text: of "2026" read with a limit of 2, "26" is left, and
  // a blank looked for next is not found.
  while (length < text.size() && length < most && isDecimalDigit(text[length])) {
    value = value * 10 + (text[length] - '0');
    ++length;
  }
  if (length == 0) return -1;
  text.remove_prefix(length);
  return value;
}

bool takeBlank(std::string_view& text) {
  if (text.empty() || text[0] != ' ') return false;
  text.remove_prefix(1);
  return true;
}

// Reads a file from its start, decompressed where it is compressed.
class FileBytes {
 public:
  explicit FileBytes(std::FILE* file) : file_(file) {
    // Two bytes are enough to tell gzip. They are gone from the stream then, so they are passed to
    // the decompressor or, for a plain file, handed out by the first read.
    const std::size_t got = std::fread(first_, 1, sizeof first_, file_);
    firstLength_ = got;
    if (beginsAsGzip(std::string_view(first_, got))) {
      gzip_ = GzipInput::fromFile(file_, std::string_view(first_, got));
      firstLength_ = 0;
    }
  }
  // -1 on a failure, with the reason.
  std::int64_t read(char* buffer, std::size_t size, const char*& reason) {
    if (gzip_) {
      const std::size_t got = gzip_->read(buffer, size);
      reason = gzip_->failure();
      return reason != nullptr ? -1 : static_cast<std::int64_t>(got);
    }
    std::size_t got = 0;
    // Copied whole, so the buffer of the first read must have room for both bytes.
    if (firstLength_ > 0) {
      std::memcpy(buffer, first_, firstLength_);
      got = firstLength_;
      firstLength_ = 0;
    }
    got += std::fread(buffer + got, 1, size - got, file_);
    if (std::ferror(file_) != 0) {
      reason = std::strerror(errno != 0 ? errno : EIO);
      return -1;
    }
    return static_cast<std::int64_t>(got);
  }

 private:
  std::FILE* file_;
  std::unique_ptr<GzipInput> gzip_;
  char first_[2] = {};
  std::size_t firstLength_ = 0;
};

// The day of the first separator in the file; -1 when it has none.
std::int64_t firstSeparatorDay(std::FILE* file, const char*& reason) {
  FileBytes bytes(file);
  std::string pending;
  std::unique_ptr<char[]> block(new char[kBlockSize]);
  std::size_t searched = 0;
  // Counts text after decompression, and is checked between blocks only.
  while (searched < kSeparatorSearchLimit) {
    const std::int64_t got = bytes.read(block.get(), kBlockSize, reason);
    if (got < 0) return -1;
    if (got == 0) break;
    searched += static_cast<std::size_t>(got);
    pending.append(block.get(), static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end = pending.find('\n'); end != std::string::npos;
         end = pending.find('\n', start)) {
      const std::string_view line = std::string_view(pending).substr(start, end - start);
      const std::int64_t day = separatorDayNumber(line);
      // A separator whose date cannot be read does not end the search.
      if (day >= 0) return day;
      start = end + 1;
    }
    // Keeps the line that the block cut off, for the next block to complete.
    pending.erase(0, start);
  }
  // The last line of a file may have no line feed and is still waiting here.
  return separatorDayNumber(pending);
}

std::int64_t modificationTime(const char* path) {
  // A time that cannot be read counts as 0 and does not fail the chain.
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  return error ? 0 : static_cast<std::int64_t>(time.time_since_epoch().count());
}

// The order of the files, as the header describes it.
std::vector<LogChain::Part> orderParts(std::vector<LogChain::Part> parts) {
  std::vector<LogChain::Part> ordered;
  std::vector<LogChain::Part> withoutSeparator;
  for (LogChain::Part& part : parts) {
    (part.firstDay >= 0 ? ordered : withoutSeparator).push_back(std::move(part));
  }
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.firstDay < b.firstDay; });
  std::stable_sort(withoutSeparator.begin(), withoutSeparator.end(),
                   [](const auto& a, const auto& b) { return a.modifiedTime < b.modifiedTime; });
  // With dated files modified at 100 and 200, one without a separator modified at 150 goes between
  // them, and one at 50 goes to the front. Each file inserted is compared with in turn, so a
  // second one at 160 lands after that at 150. The place is looked for anew each time, as
  // inserting invalidates the iterators.
  for (LogChain::Part& part : withoutSeparator) {
    auto after = ordered.begin();
    for (auto at = ordered.begin(); at != ordered.end(); ++at) {
      if (at->modifiedTime <= part.modifiedTime) after = at + 1;
    }
    ordered.insert(after, std::move(part));
  }
  return ordered;
}

}  // namespace

std::int64_t separatorDayNumber(std::string_view line) {
  if (!isDaySeparator(line)) return -1;
  return dateDayNumber(fieldAt(line, kSeparatorDateColumn));
}

std::int64_t dateDayNumber(std::string_view text) {
  const std::int64_t day = takeNumber(text, 2);
  // For "5 Dec 2026" this takes the 5 and one blank; "Dec" is then found at index 11, which makes
  // month 12. A second blank in either place gives -1.
  if (day < 1 || day > 31 || !takeBlank(text) || text.size() < 3) return -1;
  const auto month = std::find(std::begin(kMonthNames), std::end(kMonthNames), text.substr(0, 3));
  if (month == std::end(kMonthNames)) return -1;
  text.remove_prefix(3);
  if (!takeBlank(text)) return -1;
  const std::int64_t year = takeNumber(text, 4);
  if (year < 0) return -1;
  return daysFromCivil(year, (month - std::begin(kMonthNames)) + 1, day);
}

LogChain::~LogChain() { closePart(); }

void LogChain::fail(const std::string& path, const char* reason) {
  // Later failures often follow from the first, so only that one is told.
  if (failure_.empty()) failure_ = path + ": " + reason;
}

bool LogChain::open(std::span<const char* const> paths) {
  std::vector<Part> parts;
  for (const char* path : paths) {
    std::FILE* file = openInputFile(path);
    if (file == nullptr) {
      fail(path, std::strerror(errno));
      return false;
    }
    const char* reason = nullptr;
    Part& part = parts.emplace_back();
    part.path = path;
    part.firstDay = firstSeparatorDay(file, reason);
    part.modifiedTime = modificationTime(path);
    std::fclose(file);
    // A day of -1 means no separator as well as a failed read; only the reason tells them apart.
    if (reason != nullptr) {
      fail(path, reason);
      return false;
    }
  }
  parts_ = orderParts(std::move(parts));
  end_ = parts_.size();
  return true;
}

void LogChain::openInOrder(std::vector<Part> parts, std::int64_t skip) {
  parts_ = std::move(parts);
  end_ = parts_.size();
  skip_ = skip;
}

void LogChain::endBefore(std::size_t index) {
  // With index 2, next_ is 2 while part 1 is being read, which then goes on to its end. Once next_
  // is 3, part 2 has been opened and is closed at once. The index must not exceed the number of
  // parts, as readNext opens whatever lies before end_.
  if (next_ > index) closePart();
  end_ = std::max(index, next_);
}

bool LogChain::openPart(std::size_t index) {
  const std::string& path = parts_[index].path;
  file_ = openInputFile(path.c_str());
  if (file_ == nullptr) {
    fail(path, std::strerror(errno));
    return false;
  }
  partStart_ = position_;
  // Parts are opened in order, so the entry's place is the part's index. With 100 bytes to skip, a
  // first file of 1000 bytes starts at -100 and the second at 900, or at 901 when a line feed is
  // added between them.
  partStarts_.push_back(handedOut_ - (index == 0 ? skip_ : 0));
  firstLength_ = std::fread(firstBytes_, 1, sizeof firstBytes_, file_);
  if (beginsAsGzip(std::string_view(firstBytes_, firstLength_))) {
    gzip_ = GzipInput::fromFile(file_, std::string_view(firstBytes_, firstLength_));
    firstLength_ = 0;
    if (!gzip_) {
      fail(path, std::strerror(ENOMEM));
      return false;
    }
  }
  return true;
}

void LogChain::closePart() {
  // The decompressor reads from the file, so it goes first.
  gzip_.reset();
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

std::int64_t LogChain::readPart(char* buffer, std::size_t size) {
  const std::string& path = parts_[next_ - 1].path;
  if (gzip_) {
    const std::size_t got = gzip_->read(buffer, size);
    // The decompressor counts from the start of its own file, so the parts before are added.
    position_ = partStart_ + gzip_->inputPosition();
    if (gzip_->failure() != nullptr) {
      fail(path, gzip_->failure());
      return -1;
    }
    return static_cast<std::int64_t>(got);
  }
  std::size_t got = 0;
  if (firstLength_ > 0) {
    // The room can be a single byte, when one byte is left to skip or to fill. The second of the
    // first bytes then moves to the front and waits for the next call.
    const std::size_t taken = std::min(firstLength_, size);
    std::memcpy(buffer, firstBytes_, taken);
    std::memmove(firstBytes_, firstBytes_ + taken, firstLength_ - taken);
    firstLength_ -= taken;
    got = taken;
  }
  got += std::fread(buffer + got, 1, size - got, file_);
  if (std::ferror(file_) != 0) {
    fail(path, std::strerror(errno != 0 ? errno : EIO));
    return -1;
  }
  position_ += static_cast<std::int64_t>(got);
  return static_cast<std::int64_t>(got);
}

std::int64_t LogChain::readNext(char* buffer, std::size_t size) {
  if (!failure_.empty()) return -1;
  std::size_t filled = 0;
  while (filled < size) {
    if (file_ == nullptr) {
      // Comes before the line feed is added, so none follows the last file.
      if (next_ >= end_) break;
      if (!lastWasLineFeed_) {
        buffer[filled++] = '\n';
        ++handedOut_;
        lastWasLineFeed_ = true;
        // The line feed may have filled the buffer; the next file is then opened by the next call.
        continue;
      }
      if (!openPart(next_++)) return -1;
    }
    // The first part's bytes before the place to begin are read into the
    // buffer and left there, to be read over.
    const std::size_t room =
        skip_ > 0 ? static_cast<std::size_t>(std::min<std::int64_t>(skip_, size - filled))
                  : size - filled;
    // With 100000 bytes to skip and a buffer of 65536, the reads take 65536 and then 34464 bytes,
    // so nothing after the skipped text is lost. A result of 0 means the part has ended.
    const std::int64_t got = readPart(buffer + filled, room);
    if (got < 0) return -1;
    if (got == 0) {
      closePart();
      continue;
    }
    // Skipped bytes count too: if the skip ends with the file, its last byte still decides whether
    // a line feed is added.
    lastWasLineFeed_ = buffer[filled + static_cast<std::size_t>(got) - 1] == '\n';
    if (skip_ > 0) {
      skip_ -= got;
      continue;
    }
    filled += static_cast<std::size_t>(got);
    handedOut_ += got;
  }
  return static_cast<std::int64_t>(filled);
}

}  // namespace quillmet
