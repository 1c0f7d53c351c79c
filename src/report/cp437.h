// Code page 437, the character set of the reports and of the strings in the
// log, as Unicode: the glyphs a PC console shows for its bytes.
#ifndef QUILLMET_REPORT_CP437_H_
#define QUILLMET_REPORT_CP437_H_

#include <string_view>

namespace quillmet {

// The UTF-8 form of one byte of code page 437 text: ASCII, the control
// bytes included, stays itself; 0x80..0xFF become their glyphs.
std::string_view cp437TextToUtf8(unsigned char byte);

// The UTF-8 form of the glyph a PC console shows for a byte: as
// cp437TextToUtf8, and the control bytes 0x01..0x1F and 0x7F become their
// pictures too (a smiling face, the pointer, the house). NUL stays itself.
std::string_view cp437GlyphToUtf8(unsigned char byte);

// Where a string that came from the log (a remote mailer's name, version
// or information) is shown. The log is written by the remote systems' own
// words, so none of its control bytes may reach a terminal or a document:
// a remote system must not be able to move the cursor, ring the bell or
// set the window's title on the operator's screen.
enum class LogTextMode {
  // UTF-8 (a UTF-8 terminal, --utf8, the documents): each control byte,
  // 0x00..0x1F and 0x7F, as the picture a PC console shows for it (NUL as
  // the console's blank), 0x80..0xFF as their glyphs.
  utf8,
  // Code page 437 on a terminal that is not UTF-8: each control byte as
  // "?", every other byte as itself.
  nonUtf8Terminal,
  // A redirected code page 437 report: the log's bytes as they are, which
  // files and scripts expect.
  raw,
};

// The text that shows one byte of a log string in the given mode.
std::string_view convertLogByte(unsigned char byte, LogTextMode mode);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_CP437_H_
