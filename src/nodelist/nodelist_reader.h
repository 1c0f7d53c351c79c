// Reading the names of remote systems from a FidoNet nodelist (the St.
// Louis format): lines of comma-separated fields, keyword, number, system
// name, location, sysop, phone, speed and flags. Zone, Region and Host
// lines set the zone and net of the node lines after them; a Hub line is a
// node of its net and changes nothing. "_" in a field stands for a blank,
// and a line that begins with ";" is a comment.
//
// Only the names of the nodes that the names store wants are kept, so the
// memory a nodelist takes does not grow with its size.
#ifndef QUILLMET_NODELIST_NODELIST_READER_H_
#define QUILLMET_NODELIST_NODELIST_READER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "day/ftn_address.h"
#include "day/system_names.h"

namespace quillmet {

// Follows the context of a nodelist line by line.
class NodelistParser {
 public:
  explicit NodelistParser(SystemNames& names) : names_(names) {}

  // One line, without its line end. Throws std::bad_alloc.
  void readLine(std::string_view line);

  // The lines that were neither an entry, a comment nor blank.
  std::uint64_t skippedLines() const { return skippedLines_; }

 private:
  bool readEntry(std::string_view line);

  SystemNames& names_;
  FtnAddress context_;   // the zone and net of the lines that follow
  bool inZone_ = false;  // a Zone line has come
  std::uint64_t skippedLines_ = 0;
};

enum class NodelistStatus { ok, cannotOpen, cannotRead };

struct NodelistResult {
  NodelistStatus status = NodelistStatus::ok;
  std::string reason;  // the system's or the decompressor's text, when not ok
  std::uint64_t skippedLines = 0;
};

// Reads the nodelist in a file, plain or compressed with gzip, in one pass.
// Throws std::bad_alloc.
NodelistResult readNodelist(const char* path, SystemNames& names);

// The same of a nodelist's bytes, plain.
NodelistResult readNodelistText(std::string_view text, SystemNames& names);

}  // namespace quillmet

#endif  // QUILLMET_NODELIST_NODELIST_READER_H_
