#include "report/cp437.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillmet {

namespace {

// The pictures of the control bytes 0x00..0x1F, as Unicode code points
// (0x00 has none).
constexpr std::array<std::uint16_t, 32> kControlGlyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0x08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 0x18
};
constexpr unsigned char kDeleteByte = 0x7F;
constexpr std::uint16_t kDeleteGlyph = 0x2302;

// The glyphs of the bytes 0x80..0xFF, as Unicode code points.
constexpr std::array<std::uint16_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

struct Utf8Glyph {
  char bytes[4] = {};
  std::size_t size = 0;
};

Utf8Glyph encodeUtf8(std::uint16_t codePoint) {
  Utf8Glyph glyph;
  if (codePoint < 0x80) {
    glyph.bytes[0] = static_cast<char>(codePoint);
    glyph.size = 1;
  } else if (codePoint < 0x800) {
    glyph.bytes[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    glyph.bytes[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    glyph.size = 2;
  } else {
    glyph.bytes[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    glyph.bytes[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    glyph.bytes[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    glyph.size = 3;
  }
  return glyph;
}

using GlyphTable = std::array<Utf8Glyph, 256>;

// Text: the bytes below 0x80 as themselves.
const GlyphTable& textTable() {
  static const GlyphTable table = [] {
    GlyphTable built;
    for (unsigned byte = 0; byte < 0x80; ++byte) {
      built[byte] = encodeUtf8(static_cast<std::uint16_t>(byte));
    }
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
      built[byte] = encodeUtf8(kHighGlyphs[byte - 0x80]);
    }
    return built;
  }();
  return table;
}

// Pictures: the control bytes as the console draws them.
const GlyphTable& pictureTable() {
  static const GlyphTable table = [] {
    GlyphTable built = textTable();
    for (unsigned byte = 1; byte < kControlGlyphs.size(); ++byte) {
      built[byte] = encodeUtf8(kControlGlyphs[byte]);
    }
    built[kDeleteByte] = encodeUtf8(kDeleteGlyph);
    return built;
  }();
  return table;
}

std::string_view viewOf(const Utf8Glyph& glyph) { return std::string_view(glyph.bytes, glyph.size); }

bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == kDeleteByte; }

// Every byte as a text of its own, for the modes that keep bytes.
const std::array<char, 256>& everyByte() {
  static const std::array<char, 256> bytes = [] {
    std::array<char, 256> built{};
    for (unsigned byte = 0; byte < built.size(); ++byte) built[byte] = static_cast<char>(byte);
    return built;
  }();
  return bytes;
}

}  // namespace

std::string_view cp437TextToUtf8(unsigned char byte) { return viewOf(textTable()[byte]); }

std::string_view cp437GlyphToUtf8(unsigned char byte) { return viewOf(pictureTable()[byte]); }

std::string_view convertLogByte(unsigned char byte, LogTextMode mode) {
  switch (mode) {
    case LogTextMode::utf8:
      // The console draws NUL as an empty cell.
      return byte == 0 ? std::string_view(" ") : cp437GlyphToUtf8(byte);
    case LogTextMode::nonUtf8Terminal:
      if (isControlByte(byte)) return "?";
      break;
    case LogTextMode::raw:
      break;
  }
  return std::string_view(&everyByte()[byte], 1);
}

}  // namespace quillmet
