#include "report/report_output.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace quillmet {

namespace {

// The glyphs of code page 437 bytes 0x80..0xFF, as Unicode code points.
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

// The traffic table's cut marker: a right-pointing pointer.
constexpr std::uint16_t kMarkerGlyph = 0x25BA;
constexpr unsigned char kMarkerByte = 0x10;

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

const std::array<Utf8Glyph, 256>& glyphTable() {
  static const std::array<Utf8Glyph, 256> table = [] {
    std::array<Utf8Glyph, 256> built;
    for (unsigned byte = 0; byte < 0x80; ++byte) {
      built[byte] = encodeUtf8(static_cast<std::uint16_t>(byte));
    }
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
      built[byte] = encodeUtf8(kHighGlyphs[byte - 0x80]);
    }
    built[kMarkerByte] = encodeUtf8(kMarkerGlyph);
    return built;
  }();
  return table;
}

}  // namespace

std::string_view cp437ToUtf8(unsigned char byte) {
  const Utf8Glyph& glyph = glyphTable()[byte];
  return std::string_view(glyph.bytes, glyph.size);
}

void ReportOutput::print(const char* format, ...) {
  char local[512];
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(local, sizeof local, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  if (static_cast<std::size_t>(length) < sizeof local) {
    write(std::string_view(local, static_cast<std::size_t>(length)));
    return;
  }
  // Rare: a line longer than the local buffer (long mailer strings).
  std::vector<char> large;
  try {
    large.resize(static_cast<std::size_t>(length) + 1);
  } catch (const std::bad_alloc&) {
    // Without memory for it the line goes out as it is, untranslated.
    va_start(arguments, format);
    std::vfprintf(stream_, format, arguments);
    va_end(arguments);
    return;
  }
  va_start(arguments, format);
  std::vsnprintf(large.data(), large.size(), format, arguments);
  va_end(arguments);
  write(std::string_view(large.data(), static_cast<std::size_t>(length)));
}

void ReportOutput::write(std::string_view bytes) {
  if (!toUtf8_) {
    writeStreamBytes(stream_, bytes.data(), bytes.size());
    return;
  }
  // Translated through a buffer of its own, so that the reports need no
  // memory on the way to the terminal.
  char translated[1024];
  std::size_t used = 0;
  for (char byte : bytes) {
    const std::string_view glyph = cp437ToUtf8(static_cast<unsigned char>(byte));
    if (used + glyph.size() > sizeof translated) {
      writeStreamBytes(stream_, translated, used);
      used = 0;
    }
    std::memcpy(translated + used, glyph.data(), glyph.size());
    used += glyph.size();
  }
  writeStreamBytes(stream_, translated, used);
}

}  // namespace quillmet
