#include "report/report_output.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

#include "report/cp437.h"

namespace quillmet {

namespace {

constexpr unsigned char kMarkerByte = 0x10;

}  // namespace

// Report text is code page 437 text with one picture: the traffic table's
// cut marker.
std::string_view cp437ToUtf8(unsigned char byte) {
  return byte == kMarkerByte ? cp437GlyphToUtf8(byte) : cp437TextToUtf8(byte);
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
