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

}  // namespace quillmet

#endif  // QUILLMET_REPORT_CP437_H_
