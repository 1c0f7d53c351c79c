// The layout of a log line: "hh:mm:ss  message text", and the day
// separator lines between the days.
#ifndef QUILLMET_SCAN_LINE_LAYOUT_H_
#define QUILLMET_SCAN_LINE_LAYOUT_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillmet {

// Column layout of a log line: "hh:mm:ss  message text".
inline constexpr std::size_t kLineCapacity = 256;  // 255 bytes and a terminator

inline bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal number as the time fields and counts are read: white space, an
// optional sign, digits, wrapping at 32 bits; 0 without digits.
std::int32_t readDecimalSlowly(std::string_view text);
inline std::int32_t readDecimal(std::string_view text) {
  // Digits after nothing but blanks, the common case, need no sign.
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  if (at == text.size() || !isDecimalDigit(text[at])) return readDecimalSlowly(text);
  std::uint32_t value = 0;
  for (; at < text.size() && isDecimalDigit(text[at]); ++at) {
    value = value * 10u + static_cast<std::uint32_t>(text[at] - '0');
  }
  return static_cast<std::int32_t>(value);
}
// The same reading of a byte count, wrapping at 64 bits.
std::int64_t readDecimal64(std::string_view text);

// The rest of the line from a column on; nothing past the end of a short line.
inline std::string_view fieldAt(std::string_view line, std::size_t column) {
  return column < line.size() ? line.substr(column) : std::string_view{};
}

// A line whose column 0 is a digit and whose hour field is 0..23.
inline bool isTimeLine(std::string_view line) {
  if (line.empty() || !isDecimalDigit(line[0])) return false;
  const std::int32_t hour = readDecimal(line);
  return hour >= 0 && hour <= 23;
}
// The hour field at column 0; 0 when it has no digits or lies outside 0..23.
inline int lineHour(std::string_view line) {
  const std::int32_t hour = readDecimal(line);
  return hour >= 0 && hour <= 23 ? static_cast<int>(hour) : 0;
}
// minute * 60 + second from the fields at columns 3 and 6.
inline std::int32_t lineOffset(std::string_view line) {
  constexpr std::size_t kMinuteColumn = 3;
  constexpr std::size_t kSecondColumn = 6;
  const auto minute = static_cast<std::uint32_t>(readDecimal(fieldAt(line, kMinuteColumn)));
  const auto second = static_cast<std::uint32_t>(readDecimal(fieldAt(line, kSecondColumn)));
  return static_cast<std::int32_t>(minute * 60U + second);
}

// The time of a line as the scan reads it from its columns 0, 3 and 6.
struct LineTime {
  int hour = 0;             // 0 when the field reads outside 0..23
  std::int32_t offset = 0;  // minute * 60 + second
  bool timeLine = false;    // isTimeLine
};
inline LineTime readLineTime(std::string_view line) {
  LineTime time;
  // The usual "hh:mm:ss" followed by something other than a digit reads
  // as the general rule below reads it, in fewer steps: the eight bytes
  // as one word, whose bytes less those of "00:00:00" are all at most 9,
  // and 0 at the colons. Added to 0x76 (0x7F at the colons), such a byte
  // keeps its high bit clear, and so does no other byte but one that has
  // it set before.
  if (std::endian::native == std::endian::little && line.size() >= 9 &&
      !isDecimalDigit(line[8])) {
    std::uint64_t word;
    std::memcpy(&word, line.data(), sizeof word);
    const std::uint64_t digits = word ^ 0x30303A30303A3030u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    if (((digits | (digits + 0x76767F76767F7676u)) & kHighBits) == 0) {
      // Byte i becomes ten times digit i and digit i + 1, without a carry.
      const std::uint64_t pairs = digits * 10u + (digits >> 8);
      const auto pairAt = [pairs](int column) {
        return static_cast<unsigned>(pairs >> (8 * column)) & 0xFFu;
      };
      const unsigned hour = pairAt(0);
      time.timeLine = hour <= 23;
      time.hour = time.timeLine ? static_cast<int>(hour) : 0;
      time.offset = static_cast<std::int32_t>(pairAt(3) * 60 + pairAt(6));
      return time;
    }
  }
  time.timeLine = isTimeLine(line);
  time.hour = lineHour(line);
  time.offset = lineOffset(line);
  return time;
}

// A day separator line begins with ten box-drawing bytes 0xC4.
inline constexpr std::string_view kDaySeparatorMark =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
bool isDaySeparator(std::string_view line);
// A separator whose date text at column 12 is the given text.
bool separatorDateIs(std::string_view line, std::string_view dateText);

}  // namespace quillmet

#endif  // QUILLMET_SCAN_LINE_LAYOUT_H_
