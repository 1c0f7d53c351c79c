#include "report/report_output.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

namespace quillmet {

// The report's line ends are its own; the picture of the marker byte 0x10
// is the traffic table's cut mark, and that of any other control byte
// shows what a string from the log held.
std::string_view cp437ToUtf8(unsigned char byte) {
  return byte == '\n' ? std::string_view("\n") : convertLogByte(byte, LogTextMode::utf8);
}

void ReportOutput::prepareLogText(std::span<char> text) const {
  if (mode_ != LogTextMode::nonUtf8Terminal) return;
  for (char& byte : text) byte = convertLogByte(static_cast<unsigned char>(byte), mode_).front();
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
  if (mode_ != LogTextMode::utf8) {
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
