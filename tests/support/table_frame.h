// Checks that a boxed table of the text reports keeps its frame: every
// line from the top border to the bottom border as wide as the top border,
// with a column line under each of its corners and joints and nowhere
// else.
#ifndef QUILLMET_TESTS_SUPPORT_TABLE_FRAME_H_
#define QUILLMET_TESTS_SUPPORT_TABLE_FRAME_H_

#include <cstddef>
#include <string>
#include <vector>

namespace quillmet::testing {

// The bytes that may stand where a column's line runs: the lines and
// corners of the box, the cut pointer after an address, and the traffic
// table's marks of the highest and lowest rates.
inline bool isFrameByte(char byte) {
  const std::string frame = "\xB3\xDA\xC2\xBF\xC3\xC5\xB4\xC0\xC1\xD9\x10+-";
  return frame.find(byte) != std::string::npos;
}

// The tables of the lines: each runs from a top border to the next bottom
// border.
inline std::vector<std::vector<std::string>> tablesIn(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> tables;
  bool inTable = false;
  for (const std::string& line : lines) {
    if (line.starts_with("\xDA")) {
      tables.emplace_back();
      inTable = true;
    }
    if (inTable) tables.back().push_back(line);
    if (line.starts_with("\xC0")) inTable = false;
  }
  return tables;
}

// "" when the table keeps its frame; otherwise the first line that breaks
// it.
inline std::string frameFault(const std::vector<std::string>& table) {
  if (table.empty()) return "no table";
  const std::string& top = table.front();
  for (const std::string& line : table) {
    if (line.size() != top.size()) return "a line of another width: " + line;
    for (std::size_t at = 0; at < top.size(); ++at) {
      const bool joint = top[at] != '\xC4';
      if (joint ? !isFrameByte(line[at]) : line[at] == '\xB3') {
        return "a line out of its column: " + line;
      }
    }
  }
  return "";
}

}  // namespace quillmet::testing

#endif  // QUILLMET_TESTS_SUPPORT_TABLE_FRAME_H_
