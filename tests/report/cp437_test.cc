/*
 * Checks how convertLogByte turns one byte of a log into text in the modes utf8, nonUtf8Terminal
 * and raw. A table of chosen bytes fixes exact results; a second test then runs over all 256
 * values for the rules a table cannot prove, comparing the results of the three modes for the same
 * byte with each other.
 */
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "report/cp437.h"

namespace quillmet {
namespace {

// Bytes from 0x80 up do not count as controls, so the lead and continuation bytes of UTF-8 text
// pass, as do the upper CP437 characters.
bool isControl(unsigned byte) { return byte < 0x20 || byte == 0x7F; }

struct LogByteCase {
  unsigned char byte;
  LogTextMode mode;
  std::string_view shown;
};

TEST(LogText, ControlBytesBecomePicturesOrQuestionMarks) {
  using std::string_view_literals::operator""sv;
  // The sv suffix keeps "\0" one byte long; a view made from a plain char pointer would end at the
  // NUL and be empty.
  const LogByteCase cases[] = {
      {0x01, LogTextMode::utf8, "\u263A"},  {0x07, LogTextMode::utf8, "\u2022"},
      {0x08, LogTextMode::utf8, "\u25D8"},  {0x09, LogTextMode::utf8, "\u25CB"},
      {0x0A, LogTextMode::utf8, "\u25D9"},  {0x0D, LogTextMode::utf8, "\u266A"},
      {0x10, LogTextMode::utf8, "\u25BA"},  {0x1B, LogTextMode::utf8, "\u2190"},
      {0x1F, LogTextMode::utf8, "\u25BC"},  {0x7F, LogTextMode::utf8, "\u2302"},
      {0x00, LogTextMode::utf8, " "},       {0x20, LogTextMode::utf8, " "},
      {0x41, LogTextMode::utf8, "A"},       {0x7E, LogTextMode::utf8, "~"},
      {0x80, LogTextMode::utf8, "\u00C7"},  {0xB3, LogTextMode::utf8, "\u2502"},
      {0xFF, LogTextMode::utf8, "\u00A0"},

      {0x01, LogTextMode::nonUtf8Terminal, "?"},
      {0x07, LogTextMode::nonUtf8Terminal, "?"},
      {0x0A, LogTextMode::nonUtf8Terminal, "?"},
      {0x0D, LogTextMode::nonUtf8Terminal, "?"},
      {0x10, LogTextMode::nonUtf8Terminal, "?"},
      {0x1B, LogTextMode::nonUtf8Terminal, "?"},
      {0x7F, LogTextMode::nonUtf8Terminal, "?"},
      {0x00, LogTextMode::nonUtf8Terminal, "?"},
      {0x20, LogTextMode::nonUtf8Terminal, " "},
      {0x41, LogTextMode::nonUtf8Terminal, "A"},
      {0x80, LogTextMode::nonUtf8Terminal, "\x80"},
      {0xFF, LogTextMode::nonUtf8Terminal, "\xFF"},

      {0x00, LogTextMode::raw, "\0"sv},     {0x07, LogTextMode::raw, "\x07"},
      {0x0D, LogTextMode::raw, "\r"},       {0x1B, LogTextMode::raw, "\x1B"},
      {0x7F, LogTextMode::raw, "\x7F"},     {0x80, LogTextMode::raw, "\x80"},
  };
  for (const LogByteCase& testCase : cases) {
    // int{} makes the message show the byte as a number; an unsigned char would be printed as a
    // raw character.
    SCOPED_TRACE(testing::Message() << "byte " << int{testCase.byte} << ", mode "
                                    << static_cast<int>(testCase.mode));
    EXPECT_EQ(convertLogByte(testCase.byte, testCase.mode), testCase.shown);
  }
}

// Over all bytes: no mode but raw lets a control byte through, each picture
// stands for one byte only, and what is no control byte keeps its meaning.
TEST(LogText, NoControlByteReachesTheTerminal) {
  std::set<std::string> pictures;
  for (unsigned byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const auto value = static_cast<unsigned char>(byte);
    const std::string_view utf8 = convertLogByte(value, LogTextMode::utf8);
    const std::string_view terminal = convertLogByte(value, LogTextMode::nonUtf8Terminal);
    const std::string_view raw = convertLogByte(value, LogTextMode::raw);
    ASSERT_FALSE(utf8.empty());
    for (const char c : utf8) EXPECT_FALSE(isControl(static_cast<unsigned char>(c)));
    // The size is asserted first because terminal[0] is read next.
    ASSERT_EQ(terminal.size(), 1u);
    EXPECT_FALSE(isControl(static_cast<unsigned char>(terminal[0])));
    EXPECT_EQ(raw, std::string(1, static_cast<char>(value)));
    if (!isControl(byte)) {
      EXPECT_EQ(terminal, raw);
      EXPECT_EQ(utf8, cp437TextToUtf8(value));
    }
    // Byte 0 shows as a space, just as 0x20 does, so it stays out of the set and the other 255
    // bytes must all differ.
    if (byte != 0) pictures.insert(std::string(utf8));
  }
  EXPECT_EQ(pictures.size(), 255u) << "two bytes share a picture";
}

}  // namespace
}  // namespace quillmet
