/*
 * Sends frame bytes, log control bytes and ASCII text through a CapturedReport and compares what
 * comes out, once with the bytes kept and once turned into UTF-8. The bool given to CapturedReport
 * picks the mode, print and write fill report.out, and text returns what was collected. Some tests
 * also ask cp437ToUtf8 directly, so that a wrong glyph can be told from a wrong output path.
 */
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "report/report_output.h"
#include "support/captured_report.h"

namespace quillmet {
namespace {

using testing::CapturedReport;

TEST(ReportOutput, CodePageBytesPassUnchanged) {
  CapturedReport report(false);
  report.out.print("\xDA\xC4%s\xC4\xBF %d%%\n", "\x10\xFA", 42);
  // The view names its length of 3 because the zero byte in the middle would end a plain C string.
  // The 14 expected bytes are 6 of frame and argument text, 5 for the percentage with its blank
  // and line end, and these 3.
  report.out.write(std::string_view("\xB3\x00\xFF", 3));
  EXPECT_EQ(report.text(), std::string("\xDA\xC4\x10\xFA\xC4\xBF 42%\n\xB3\x00\xFF", 14));
}

struct GlyphCase {
  unsigned char byte;
  const char* utf8;
};

TEST(ReportOutput, ReportBytesBecomeTheirGlyphs) {
  const GlyphCase cases[] = {
      {0xC4, "─"}, {0xB3, "│"}, {0xDA, "┌"}, {0xBF, "┐"}, {0xC0, "└"}, {0xD9, "┘"},
      {0xC3, "├"}, {0xB4, "┤"}, {0xC2, "┬"}, {0xC1, "┴"}, {0xC5, "┼"}, {0xDB, "█"},
      {0xB2, "▓"}, {0xB0, "░"}, {0xFA, "·"}, {0x10, "►"}, {0x80, "Ç"}, {0x9E, "₧"},
      {0xB1, "▒"}, {0xCD, "═"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xF9, "∙"}, {0xFE, "■"},
      {0xFF, "\u00A0"}, {0x41, "A"}, {0x20, " "}, {0x0A, "\n"},
      // Control bytes other than the line end can only have come from the
      // log: they show as their pictures.
      {0x1B, "←"}, {0x07, "•"}, {0x0D, "♪"}, {0x09, "○"}, {0x01, "☺"}, {0x7F, "⌂"},
  };
  for (const GlyphCase& testCase : cases) {
    SCOPED_TRACE(static_cast<int>(testCase.byte));
    EXPECT_EQ(cp437ToUtf8(testCase.byte), testCase.utf8);
    CapturedReport report(true);
    const char byte = static_cast<char>(testCase.byte);
    report.out.write(std::string_view(&byte, 1));
    EXPECT_EQ(report.text(), testCase.utf8);
  }
}

TEST(ReportOutput, EveryHighByteHasAGlyphOfItsOwn) {
  std::set<std::string> glyphs;
  // The counter is wider than a byte: an unsigned char would wrap from 0xFF to 0 and the loop
  // would not end.
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string_view glyph = cp437ToUtf8(static_cast<unsigned char>(byte));
    SCOPED_TRACE(byte);
    ASSERT_GE(glyph.size(), 2u);
    ASSERT_LE(glyph.size(), 3u);
    // A lead byte that announces the glyph's length, then continuation bytes.
    const unsigned char lead = static_cast<unsigned char>(glyph[0]);
    EXPECT_EQ(lead >= 0xE0 ? 3u : 2u, glyph.size());
    EXPECT_GE(lead, 0xC2);
    for (std::size_t i = 1; i < glyph.size(); ++i) {
      EXPECT_EQ(static_cast<unsigned char>(glyph[i]) & 0xC0, 0x80);
    }
    glyphs.insert(std::string(glyph));
  }
  // The set drops duplicates, so 128 entries mean that no two of the 128 bytes share a glyph.
  EXPECT_EQ(glyphs.size(), 128u);
  EXPECT_EQ(glyphs.count(std::string(cp437ToUtf8(0x10))), 0u);
}

TEST(ReportOutput, PrintableAsciiAndTheLineEndStayThemselves) {
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) continue;
    const char expected = static_cast<char>(byte);
    EXPECT_EQ(cp437ToUtf8(static_cast<unsigned char>(byte)), std::string_view(&expected, 1))
        << byte;
  }
}

TEST(ReportOutput, TranslatesFormattedLines) {
  CapturedReport report(true);
  // The last byte arrives through %c and must still come out as the pointer glyph, so the
  // translation has to cover arguments as well as the format text.
  report.out.print("\xB3%-6s\xB3%3d%%\xB3%c\n", "Qico", 7, 0x10);
  EXPECT_EQ(report.text(), "│Qico  │  7%│►\n");
}

TEST(ReportOutput, LongLinesArriveWhole) {
  const std::string longText(1500, 'x');
  for (bool toUtf8 : {false, true}) {
    CapturedReport report(toUtf8);
    report.out.print("[%s]\xB3", longText.c_str());
    const std::string border = toUtf8 ? "│" : "\xB3";
    EXPECT_TRUE(report.text() == "[" + longText + "]" + border) << toUtf8;
  }
}

}  // namespace
}  // namespace quillmet
