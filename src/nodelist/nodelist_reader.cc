#include "nodelist/nodelist_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quillmet {

namespace {

enum class Keyword { node, zone, region, host, unknown };

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

Keyword keywordOf(std::string_view field) {
  if (field.empty()) return Keyword::node;  // most lines of a nodelist
  // A hub is a node of its net, as are the nodes that are private, held or
  // down.
  for (const char* node : {"", "Hub", "Pvt", "Hold", "Down"}) {
    if (sameLetters(field, node)) return Keyword::node;
  }
  if (sameLetters(field, "Zone")) return Keyword::zone;
  if (sameLetters(field, "Region")) return Keyword::region;
  if (sameLetters(field, "Host")) return Keyword::host;
  return Keyword::unknown;
}

// Digits only; the number wraps at 16 bits as the log's address numbers do.
bool readNumber(std::string_view field, std::int16_t& number) {
  if (field.empty() || field.size() > 5) return false;
  std::uint32_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > 0xFFFF) return false;
  number = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return true;
}

// The first `count` fields of the line; false when it has fewer.
template <std::size_t count>
bool splitFields(std::string_view line, std::string_view (&fields)[count]) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos && i + 1 < count) return false;
    fields[i] = line.substr(0, comma);
    line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
  }
  return true;
}

bool isBlankLine(std::string_view line) {
  // A nodelist may end with the DOS end-of-file byte.
  for (const char c : line) {
    if (c != ' ' && c != '\t' && c != '\x1A') return false;
  }
  return true;
}

}  // namespace

void NodelistParser::readLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (isBlankLine(line) || line.front() == ';') return;
  if (!readEntry(line)) ++skippedLines_;
}

bool NodelistParser::readEntry(std::string_view line) {
  // Keyword, number, name, location, sysop, phone, speed; the flags may
  // follow.
  std::string_view fields[7];
  if (!splitFields(line, fields)) return false;
  std::int16_t number = 0;
  if (!readNumber(fields[1], number)) return false;
  FtnAddress entry = context_;
  switch (keywordOf(fields[0])) {
    case Keyword::zone:
      context_ = FtnAddress{number, number, 0, 0};
      inZone_ = true;
      entry = context_;
      break;
    case Keyword::region:
    case Keyword::host:
      if (!inZone_) return false;
      context_.net = number;
      entry = context_;
      break;
    case Keyword::node:
      if (!inZone_) return false;
      entry.node = number;
      break;
    case Keyword::unknown:
      return false;
  }
  if (!names_.wanted(entry)) return true;
  std::string name(fields[2]);
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  names_.setName(entry, name);
  return true;
}

namespace {

// A line longer than this is read for its beginning, which holds the
// fields a name needs.
constexpr std::size_t kLongestLine = 4096;
constexpr unsigned kReadSize = 64 * 1024;

struct GzipFileCloser {
  void operator()(gzFile file) const { gzclose(file); }
};

// Splits the bytes into lines for the parser, holding a line that runs on
// into the next block.
class LineAssembler {
 public:
  explicit LineAssembler(NodelistParser& parser) : parser_(parser) {}

  // Lines whole in the bytes go to the parser where they stand; only a
  // line that runs on into the next block is copied.
  void feed(std::string_view bytes) {
    if (!pending_.empty() || carrying_) {
      const std::size_t end = bytes.find('\n');
      append(bytes.substr(0, end));
      if (end == std::string_view::npos) return;
      parser_.readLine(pending_);
      pending_.clear();
      carrying_ = false;
      bytes.remove_prefix(end + 1);
    }
    for (;;) {
      const std::size_t end = bytes.find('\n');
      if (end == std::string_view::npos) break;
      parser_.readLine(bytes.substr(0, std::min(end, kLongestLine)));
      bytes.remove_prefix(end + 1);
    }
    append(bytes);
    carrying_ = !bytes.empty();
  }
  void finish() {
    if (!pending_.empty()) parser_.readLine(pending_);
    pending_.clear();
    carrying_ = false;
  }

 private:
  void append(std::string_view part) {
    if (pending_.size() < kLongestLine) {
      pending_.append(part.substr(0, kLongestLine - pending_.size()));
    }
  }

  NodelistParser& parser_;
  std::string pending_;
  bool carrying_ = false;  // a line began in the bytes fed last
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A plain nodelist is read straight into the block, without the copy that
// zlib's reading of a file that is not compressed makes; a compressed one
// is left to zlib. errno tells why a file cannot be opened or read.
enum class PlainRead { compressed, done, cannotOpen, cannotRead };

PlainRead readPlainNodelist(const char* path, LineAssembler& lines, char* block) {
  errno = 0;
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) return PlainRead::cannotOpen;
  std::size_t read = std::fread(block, 1, kReadSize, file.get());
  if (read >= 2 && static_cast<unsigned char>(block[0]) == 0x1F &&
      static_cast<unsigned char>(block[1]) == 0x8B) {
    return PlainRead::compressed;
  }
  while (read > 0) {
    lines.feed(std::string_view(block, read));
    read = std::fread(block, 1, kReadSize, file.get());
  }
  return std::ferror(file.get()) != 0 ? PlainRead::cannotRead : PlainRead::done;
}

}  // namespace

NodelistResult readNodelist(const char* path, SystemNames& names) {
  NodelistResult result;
  NodelistParser parser(names);
  const std::unique_ptr<char[]> block(new char[kReadSize]);
  {
    LineAssembler lines(parser);
    switch (readPlainNodelist(path, lines, block.get())) {
      case PlainRead::cannotOpen:
        result.status = NodelistStatus::cannotOpen;
        result.reason = std::strerror(errno != 0 ? errno : ENOMEM);
        return result;
      case PlainRead::cannotRead:
        result.status = NodelistStatus::cannotRead;
        result.reason = std::strerror(errno != 0 ? errno : EIO);
        return result;
      case PlainRead::done:
        lines.finish();
        result.skippedLines = parser.skippedLines();
        return result;
      case PlainRead::compressed:
        break;
    }
  }
  errno = 0;
  const std::unique_ptr<gzFile_s, GzipFileCloser> file(gzopen(path, "rb"));
  if (!file) {
    result.status = NodelistStatus::cannotOpen;
    result.reason = std::strerror(errno != 0 ? errno : ENOMEM);
    return result;
  }
  gzbuffer(file.get(), kReadSize);
  LineAssembler lines(parser);
  for (;;) {
    const int read = gzread(file.get(), block.get(), kReadSize);
    if (read < 0) {
      int error = Z_OK;
      const char* text = gzerror(file.get(), &error);
      result.status = NodelistStatus::cannotRead;
      result.reason = error == Z_ERRNO ? std::strerror(errno) : text;
      return result;
    }
    if (read == 0) break;
    lines.feed(std::string_view(block.get(), static_cast<std::size_t>(read)));
  }
  // A compressed stream cut short reads as its end, with the error kept.
  int error = Z_OK;
  const char* text = gzerror(file.get(), &error);
  if (error != Z_OK && error != Z_STREAM_END) {
    result.status = NodelistStatus::cannotRead;
    result.reason = error == Z_ERRNO ? std::strerror(errno) : text;
    return result;
  }
  lines.finish();
  result.skippedLines = parser.skippedLines();
  return result;
}

NodelistResult readNodelistText(std::string_view text, SystemNames& names) {
  NodelistParser parser(names);
  LineAssembler lines(parser);
  lines.feed(text);
  lines.finish();
  NodelistResult result;
  result.skippedLines = parser.skippedLines();
  return result;
}

}  // namespace quillmet
