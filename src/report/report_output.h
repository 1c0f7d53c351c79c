// Where report text goes: standard output, as code page 437 bytes, or as
// their UTF-8 glyphs on a UTF-8 terminal.
#ifndef QUILLMET_REPORT_REPORT_OUTPUT_H_
#define QUILLMET_REPORT_REPORT_OUTPUT_H_

#include <cstdio>
#include <string_view>

#include "platform/platform.h"

namespace quillmet {

class ReportOutput {
 public:
  // With toUtf8, every byte 0x80..0xFF and the marker byte 0x10 is written
  // as the UTF-8 form of its code page 437 glyph.
  ReportOutput(std::FILE* stream, bool toUtf8) : stream_(stream), toUtf8_(toUtf8) {}

  // printf-style formatting of one piece of report text.
  void print(const char* format, ...) QUILLMET_PRINTF_FORMAT(2, 3);
  void write(std::string_view bytes);

  std::FILE* stream() const { return stream_; }

 private:
  std::FILE* stream_;
  bool toUtf8_;
};

// The UTF-8 text of a code page 437 byte's glyph (ASCII stays itself).
std::string_view cp437ToUtf8(unsigned char byte);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_REPORT_OUTPUT_H_
