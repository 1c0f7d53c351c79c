// Where report text goes: standard output, as code page 437 bytes, or as
// their UTF-8 glyphs on a UTF-8 terminal; and how the strings from the log
// are shown in it.
#ifndef QUILLMET_REPORT_REPORT_OUTPUT_H_
#define QUILLMET_REPORT_REPORT_OUTPUT_H_

#include <cstdio>
#include <span>
#include <string_view>

#include "platform/platform.h"
#include "report/cp437.h"

namespace quillmet {

class ReportOutput {
 public:
  // In UTF-8, every byte of report text but the line end is written as the
  // UTF-8 form of its code page 437 glyph or picture. The report's own text
  // has no control byte but its line ends and the marker byte 0x10, so any
  // other one came from the log, and shows as its picture. In the other
  // modes the bytes leave as they are.
  ReportOutput(std::FILE* stream, LogTextMode mode) : stream_(stream), mode_(mode) {}
  // UTF-8, or a report written as it is.
  ReportOutput(std::FILE* stream, bool toUtf8)
      : ReportOutput(stream, toUtf8 ? LogTextMode::utf8 : LogTextMode::raw) {}

  // printf-style formatting of one piece of report text.
  void print(const char* format, ...) QUILLMET_PRINTF_FORMAT(2, 3);
  void write(std::string_view bytes);

  // Makes a string from the log fit to stand in the report text, in place
  // and at its width, before the report adds marks of its own to it: on a
  // terminal that is not UTF-8 its control bytes become "?". A log line
  // ends at its line end, so no string of it holds one, and in UTF-8 each
  // of its other control bytes is shown as its picture when it is written.
  void prepareLogText(std::span<char> text) const;

  std::FILE* stream() const { return stream_; }

 private:
  std::FILE* stream_;
  LogTextMode mode_;
};

// The UTF-8 text of a byte of report text: its code page 437 glyph, or the
// picture of a control byte; the line end stays itself.
std::string_view cp437ToUtf8(unsigned char byte);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_REPORT_OUTPUT_H_
