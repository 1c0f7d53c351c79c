/*
 * Tests the text form of a language file and the tool that converts it: parsing, checking and
 * writing source text, encoding and decoding the binary form, and the lngwrite program run through
 * a shell. Texts pass from source to LanguageMessage lists to bytes, and back again by decoding or
 * dumping, and several tests close that circle. The loader serves as an independent reader of what
 * the encoder wrote. The program tests compare exit code, both output streams and the files left
 * behind, so the wording of a message is part of what is fixed here.
 */
#include "lang/language_source.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lang/language_file.h"

namespace quillmet {
namespace {

// Uses EXPECT because an ASSERT cannot stand in a function that returns a value. After a failed
// parse the list is still returned, so callers check its size before they index it.
std::vector<LanguageMessage> parse(const std::string& source) {
  std::vector<LanguageMessage> messages;
  LanguageSourceError error;
  EXPECT_TRUE(parseLanguageSource(source, messages, error))
      << "line " << error.lineNumber << ": " << error.reason;
  return messages;
}

// Reports a refused list as a test failure and still returns whatever bytes there are.
std::vector<unsigned char> encode(const std::vector<LanguageMessage>& messages) {
  std::vector<unsigned char> bytes;
  LanguageSourceError error;
  EXPECT_TRUE(encodeLanguageFile(messages, bytes, error)) << error.reason;
  return bytes;
}

// Gives an empty string for a file that cannot be opened, so a test that depends on the content
// has to check for that.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LanguageSource, ReadsOneMessageALine) {
  // Comment lines and lines of blanks alone give no message. One separator is taken off, so the
  // second blank after 1084 belongs to the text. The carriage return before a line end goes, while
  // the blank in front of it stays. A number with a separator and nothing more is a message with
  // an empty text.
  const std::vector<LanguageMessage> messages = parse(
      "# a comment\n"
      "\n"
      "1060 Mailer ready, line %1\n"
      "   \t\n"
      "#1146 commented out\n"
      "1146\tWaiting  for calls \r\n"
      "1084  Handshake started\n"
      "0 \n"
      "65535 last, without a line end");
  ASSERT_EQ(messages.size(), 5u);
  const std::vector<std::pair<std::uint16_t, std::string>> expected = {
      {1060, "Mailer ready, line %1"},
      {1146, "Waiting  for calls "},
      {1084, " Handshake started"},
      {0, ""},
      {65535, "last, without a line end"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(messages[i].messageId, expected[i].first) << "message " << i;
    EXPECT_EQ(messages[i].text, expected[i].second) << "message " << i;
  }
}

TEST(LanguageSource, EscapesGiveTheirBytes) {
  // A doubled backslash is used up before what follows is looked at, so \\x41 stays a backslash
  // and the characters x41 rather than becoming A. An escaped \x0D is kept as a text byte, unlike
  // a bare carriage return at the end of a line. Hex digits may be in either case.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\\\\b", "a\\b"},
      {"\\x1B[1m", "\x1b[1m"},
      {"\\x1b", "\x1b"},
      {"Hand\\x00shake", std::string("Hand\0shake", 10)},
      {"\\xC4\\xc4", "\xc4\xc4"},
      {"\\x0D", "\r"},
      {"\\\\x41", "\\x41"},
      {"100% off", "100% off"},
  };
  for (const auto& [written, bytes] : cases) {
    const std::vector<LanguageMessage> messages = parse("1085 " + written + "\n");
    ASSERT_EQ(messages.size(), 1u) << written;
    EXPECT_EQ(messages[0].text, bytes) << written;
  }
}

TEST(LanguageSource, BadLineIsReportedWithItsNumber) {
  struct Case {
    std::string source;
    std::size_t lineNumber;
    const char* reason;
  };
  // Comments and empty lines count, so the bad line after them is number 3. 99999999999 does not
  // fit in 32 bits and must still be reported as too large instead of wrapping to a valid number.
  // The length limit counts decoded bytes: 254 characters, \x41 and a doubled backslash make 256.
  const std::vector<Case> cases = {
      {"Mailer ready\n", 1, "expected a message number"},
      {" 1060 Mailer ready\n", 1, "expected a message number"},
      {"# start-up\n\n1060\n", 3, "expected one blank or tab after the message number"},
      {"1060Mailer ready\n", 1, "expected one blank or tab after the message number"},
      {"1060 ok\n65536 too big\n", 2, "message number above 65535"},
      {"99999999999 too big\n", 1, "message number above 65535"},
      {"1060 a\\qb\n", 1, "bad escape in text: use \\\\ or \\xNN"},
      {"1060 trailing \\\n", 1, "bad escape in text: use \\\\ or \\xNN"},
      {"1060 \\x1\n", 1, "bad escape in text: use \\\\ or \\xNN"},
      {"1060 \\xZZ\n", 1, "bad escape in text: use \\\\ or \\xNN"},
      {"1060 \\y41\n", 1, "bad escape in text: use \\\\ or \\xNN"},
      {"1060 ok\r\n1061 " + std::string(256, 'x') + "\r\n", 2, "text longer than 255 bytes"},
      {"1060 " + std::string(254, 'x') + "\\x41\\\\\n", 1, "text longer than 255 bytes"},
  };
  for (const Case& c : cases) {
    std::vector<LanguageMessage> messages;
    LanguageSourceError error;
    EXPECT_FALSE(parseLanguageSource(c.source, messages, error)) << c.source;
    EXPECT_EQ(error.lineNumber, c.lineNumber) << c.source;
    EXPECT_EQ(error.reason, c.reason) << c.source;
  }
}

TEST(LanguageSource, TextOf255BytesIsAccepted) {
  const std::vector<LanguageMessage> messages =
      parse("1060 " + std::string(253, 'x') + "\\x41\\\\\n");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, std::string(253, 'x') + "A\\");
}

using Kind = LanguageSourceNote::Kind;

// Kept apart from the text it goes in front of: in one literal a following 1060 would be read as
// more digits of the last hex escape.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// What a test expects of one note. Line number 0 marks a note on the whole source, such as the
// list of missing numbers.
struct ExpectedNote {
  Kind kind;
  std::size_t lineNumber;
  std::string text;
};

// For sources without a bad line; the messages are thrown away. Tests of sources with errors call
// checkLanguageSource themselves.
std::vector<LanguageSourceNote> check(const std::string& source) {
  std::vector<LanguageMessage> messages;
  std::vector<LanguageSourceNote> notes;
  LanguageSourceError error;
  EXPECT_TRUE(checkLanguageSource(source, messages, notes, error))
      << "line " << error.lineNumber << ": " << error.reason;
  return notes;
}

// Compares kind, line and text in order. The ASSERT on the size leaves this function alone, which
// keeps the loop from indexing past the shorter list; the caller carries on.
void expectNotes(const std::vector<LanguageSourceNote>& notes,
                 const std::vector<ExpectedNote>& expected, const std::string& source) {
  ASSERT_EQ(notes.size(), expected.size()) << source;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(notes[i].kind, expected[i].kind) << source;
    EXPECT_EQ(notes[i].lineNumber, expected[i].lineNumber) << source;
    EXPECT_EQ(notes[i].text, expected[i].text) << source;
  }
}

// The notes on lines; the list of missing message numbers comes after them,
// without a line.
std::vector<LanguageSourceNote> lineNotes(const std::string& source) {
  std::vector<LanguageSourceNote> notes = check(source);
  EXPECT_FALSE(notes.empty()) << "a tiny source lacks message numbers: " << source;
  // The EXPECT above does not stop the function, and calling back or pop_back on an empty vector
  // is undefined.
  if (!notes.empty()) {
    EXPECT_EQ(notes.back().lineNumber, 0u) << source;
    notes.pop_back();
  }
  return notes;
}

TEST(LanguageSourceCheck, NotesWhatIsProbablyNotMeant) {
  const std::string blankWarning =
      "text of message 1060 begins with a blank: one blank or tab separates the number from "
      "the text; write \\x20 if the blank is meant";
  const std::vector<std::pair<std::string, std::vector<ExpectedNote>>> cases = {
      {"1060 Mailer ready\n1146 \\x20Waiting\n1080  \\x20Calling\n", {
           {Kind::warning, 3, "text of message 1080 begins with a blank: one blank or tab "
                              "separates the number from the text; write \\x20 if the blank "
                              "is meant"}}},
      {"# start-up\n1060  Mailer ready\n", {{Kind::warning, 2, blankWarning}}},
      {"1060 \tMailer ready\n", {
           {Kind::warning, 1, "text of message 1060 begins with a tab: one blank or tab "
                              "separates the number from the text; write \\x09 if the tab is "
                              "meant"}}},
      {"1060\t Mailer ready\n", {{Kind::warning, 1, blankWarning}}},
      {kByteOrderMark + "# start-up\n1060 Mailer ready\n",
       {{Kind::note, 1, "skipped a UTF-8 byte-order mark"}}},
      {kByteOrderMark + "1060  Mailer ready\n",
       {{Kind::note, 1, "skipped a UTF-8 byte-order mark"}, {Kind::warning, 1, blankWarning}}},
      {"1060 ok\n1146 \n", {{Kind::warning, 2, "empty text of message 1146: quillmet passes over it"}}},
      {"1146 \\x00Waiting\n", {
           {Kind::warning, 1, "text of message 1146 begins with a NUL byte: quillmet passes "
                              "over it"}}},
      {"1159 Sent %1 bytes, received %2 bytes\n# again\n1159 Out %1 in %2\n", {
           {Kind::warning, 3, "message 1159 again (first at line 1): a log line may match "
                              "either text, and its values are read with the first"}}},
      {"1098 Session ended\n1098 Session over\n1115 Session aborted\n", {
           {Kind::warning, 2, "message 1098 again (first at line 1): a log line may match "
                              "either text"}}},
      {"1060 ok\n4242 one\n\n4242 two\n4242 three\n", {
           {Kind::warning, 4, "message 4242 again (first at line 2): quillmet matches no log "
                              "line against it"},
           {Kind::warning, 5, "message 4242 again (first at line 2): quillmet matches no log "
                              "line against it"}}},
      // Loaded, but never looked for.
      {"1060 Mailer ready\n1060 Mailer up\n1096 a\n1096 b\n", {
           {Kind::warning, 2, "message 1060 again (first at line 1): quillmet matches no log "
                              "line against it"},
           {Kind::warning, 4, "message 1096 again (first at line 3): quillmet matches no log "
                              "line against it"}}},
      // An empty text is passed over, so the next one is the first.
      {"1085 \n1085 Remote address %1\n1085 Address %1\n", {
           {Kind::warning, 1, "empty text of message 1085: quillmet passes over it"},
           {Kind::warning, 3, "message 1085 again (first at line 2): a log line may match "
                              "either text, and its values are read with the first"}}},
  };
  for (const auto& [source, expected] : cases) {
    expectNotes(lineNotes(source), expected, source);
  }
}

TEST(LanguageSourceCheck, ByteOrderMarkIsSkipped) {
  // at(0) throws when the list is empty, which fails the test instead of reading past the end.
  EXPECT_EQ(parse(kByteOrderMark + "1060 Mailer ready\n").at(0).text, "Mailer ready");
  EXPECT_EQ(parse(kByteOrderMark + "# comment\n1060 Mailer ready\n").size(), 1u);
  // Only at the very start.
  std::vector<LanguageMessage> messages;
  LanguageSourceError error;
  // On a later line the mark is ordinary text in front of the number, so that line is refused as
  // one that does not start with a message number.
  EXPECT_FALSE(parseLanguageSource("1060 ok\n" + kByteOrderMark + "1146 x\n", messages, error));
  EXPECT_EQ(error.lineNumber, 2u);
}

TEST(LanguageSourceCheck, NamesTheMissingMessageNumbers) {
  const std::string english = readFile(QUILLMET_SOURCE_DIR "/examples/english.txt");
  // The sample has to yield no note of any kind, which makes it a usable base for the changes
  // below: whatever is reported later comes from them.
  EXPECT_TRUE(check(english).empty());

  std::string lacking = english;
  for (const std::string line : {"1069 Running external program %1\n",
                                 "3057 Session ended: keyboard abort\n"}) {
    const std::size_t at = lacking.find(line);
    // erase throws when given npos, so a changed wording in the sample stops the test here with
    // the line it looked for.
    ASSERT_NE(at, std::string::npos) << line;
    lacking.erase(at, line.size());
  }
  lacking += "1098 \n";  // now the first 1098, which the loader passes over
  // Takes out the usable 1098 and leaves the empty one just appended. An empty text does not count
  // as present, so 1098 joins 1069 and 3057, and the list comes in ascending order.
  const std::size_t at = lacking.find("1098 Session ended normally\n");
  ASSERT_NE(at, std::string::npos);
  lacking.erase(at, std::string("1098 Session ended normally\n").size());
  const std::vector<LanguageSourceNote> notes = check(lacking);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().kind, Kind::warning);
  EXPECT_EQ(notes.back().lineNumber, 0u);
  EXPECT_EQ(notes.back().text,
            "missing 3 of the 54 message numbers quillmet needs: 1069 1098 3057");

  // Nothing but comments: no list of all 54.
  EXPECT_TRUE(check("# nothing yet\n").empty());
}

// Every line is read: each bad one is an error in its place among the
// warnings, the first of them is the error, and the good lines are the
// messages. The missing numbers are not listed: the bad lines may hold
// them.
TEST(LanguageSourceCheck, EveryBadLineIsAnErrorInItsPlace) {
  const std::string source = "1060  Mailer ready\n1146\n1080 \nx 1\n1098 \\q\n1085 Remote %1\n";
  std::vector<LanguageMessage> messages;
  std::vector<LanguageSourceNote> notes;
  LanguageSourceError error;
  EXPECT_FALSE(checkLanguageSource(source, messages, notes, error));
  EXPECT_EQ(error.lineNumber, 2u);
  EXPECT_EQ(error.reason, "expected one blank or tab after the message number");
  expectNotes(notes,
              {{Kind::warning, 1,
                "text of message 1060 begins with a blank: one blank or tab separates the "
                "number from the text; write \\x20 if the blank is meant"},
               {Kind::error, 2, "expected one blank or tab after the message number"},
               {Kind::warning, 3, "empty text of message 1080: quillmet passes over it"},
               {Kind::error, 4, "expected a message number"},
               {Kind::error, 5, "bad escape in text: use \\\\ or \\xNN"}},
              source);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].messageId, 1060);
  EXPECT_EQ(messages[1].messageId, 1080);
  EXPECT_EQ(messages[2].messageId, 1085);
  // Reading alone still stops at the first.
  EXPECT_FALSE(parseLanguageSource(source, messages, error));
  EXPECT_EQ(error.lineNumber, 2u);
}

TEST(LanguageSourceText, WritesEachTextSoThatItReadsBack) {
  // Backslashes, control bytes and 0x7F are escaped, and bytes from 0x80 up are written as they
  // are. A blank is escaped just where it begins or ends the text: of the two blanks after "trail"
  // the first stays and the last becomes \x20. A number sign needs no escape, since the message
  // number stands before it on the line.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Remote address %1", "1085 Remote address %1\n"},
      {"", "1085 \n"},
      {"a\\b \\x41", "1085 a\\\\b \\\\x41\n"},
      {"\x1b[1m\x7f", "1085 \\x1B[1m\\x7F\n"},
      {std::string("Hand\0shake\r\n\t", 13), "1085 Hand\\x00shake\\x0D\\x0A\\x09\n"},
      {" lead", "1085 \\x20lead\n"},
      {"trail  ", "1085 trail \\x20\n"},
      {" ", "1085 \\x20\n"},
      {"in  between", "1085 in  between\n"},
      {"\xc4\xc4 100% \x10", "1085 \xc4\xc4 100% \\x10\n"},
      {"# not a comment", "1085 # not a comment\n"},
  };
  for (const auto& [text, line] : cases) {
    const std::string written = writeLanguageSource({{1085, text}});
    EXPECT_EQ(written, line);
    // The exact line is compared first and then parsed again, so a change of spelling and a loss
    // of bytes fail separately.
    const std::vector<LanguageMessage> messages = parse(written);
    ASSERT_EQ(messages.size(), 1u) << written;
    EXPECT_EQ(messages[0].messageId, 1085);
    EXPECT_EQ(messages[0].text, text) << written;
  }
  // Neither sorts nor merges: the repeated message 0 appears twice, in its place.
  EXPECT_EQ(writeLanguageSource({{0, "a"}, {65535, "b"}, {0, "a"}}), "0 a\n65535 b\n0 a\n");
}

TEST(LanguageFileDecode, ReadsBackTheMessagesInTheirOrder) {
  // Decoding keeps what the loader would cut or drop: the bytes behind a NUL, an empty text, an
  // unused number and the order across different messages.
  const std::vector<LanguageMessage> written = {
      {1159, "Sent %1 bytes, received %2 bytes"},
      {1084, std::string("Hand\0shake", 10)},
      {1098, ""},
      {1098, std::string(255, 'e')},
      {65535, "last"},
      {1159, "Out %1 in %2"},
  };
  const std::vector<unsigned char> bytes = encode(written);
  std::vector<LanguageMessage> read;
  LanguageSourceError error;
  ASSERT_TRUE(decodeLanguageFile(bytes.data(), bytes.size(), read, error)) << error.reason;
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(read[i].messageId, written[i].messageId) << i;
    EXPECT_EQ(read[i].text, written[i].text) << i;
  }
}

TEST(LanguageFileDecode, RefusesWhatIsNoLanguageFile) {
  // The file has 53 bytes: a header of 32, two entries at 32 and 36, and from 40 a pool of 13
  // bytes. "Remote %1" has its length byte at pool position 0 and "Go" at position 10, so the
  // entries hold offsets 1 and 11.
  const std::vector<unsigned char> good = encode({{1085, "Remote %1"}, {1155, "Go"}});
  auto changed = [&](std::size_t offset, unsigned char value) {
    std::vector<unsigned char> bytes = good;
    bytes[offset] = value;
    return bytes;
  };
  auto cut = [&](std::size_t size) {
    return std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(size));
  };
  // Bytes 28 and 29 are the entry count; 0x4000 there means 16384, one too many. Byte 34 is the
  // first entry's offset and byte 38 the second's. Offset 14 would need a length byte at position
  // 13, just past the pool. A length of 3 for "Go" would end at 14, also beyond 13. Entries are
  // counted from 1 in the messages.
  const std::vector<std::pair<std::vector<unsigned char>, std::string>> cases = {
      {cut(31), "not a language file: shorter than its 32-byte header"},
      {changed(27, 'b'), "not a language file of this version: its signature differs"},
      {changed(28, 0), "no messages: a language file needs at least one"},
      {[&] { auto b = changed(28, 0x00); b[29] = 0x40; return b; }(), "more than 16383 messages"},
      {cut(39), "the file ends inside its index"},
      {cut(good.size() - 1), "the file ends inside its texts"},
      {changed(34, 0), "entry 1, of message 1085, names no text inside the pool"},
      {changed(38, 14), "entry 2, of message 1155, names no text inside the pool"},
      {changed(40 + 10, 3), "entry 2, of message 1155, names no text inside the pool"},
  };
  for (const auto& [bytes, reason] : cases) {
    std::vector<LanguageMessage> messages;
    LanguageSourceError error;
    EXPECT_FALSE(decodeLanguageFile(bytes.data(), bytes.size(), messages, error)) << reason;
    EXPECT_EQ(error.reason, reason);
    // The first entry is sound in the cases where the second is refused, yet its message must not
    // be handed back.
    EXPECT_TRUE(messages.empty()) << reason;
  }
}

TEST(LanguageFileLayout, HeaderIndexThenCountedTexts) {
  const std::vector<unsigned char> bytes =
      encode({{1085, "Remote %1"}, {0x1234, ""}, {1155, "Go"}});
  // The range stops before the terminating NUL, so the entry count follows the last signature byte
  // directly.
  std::vector<unsigned char> expected(kLanguageSignature,
                                      kLanguageSignature + kLanguageSignatureSize);
  // Written out by hand so that encoder and decoder cannot agree on a wrong layout. The pool takes
  // 10 + 1 + 3 = 14 bytes. The empty text owns its length byte at position 10 alone, and its
  // offset 11 is where the next length byte stands.
  const std::vector<unsigned char> rest = {
      3, 0,                 // entry count
      14, 0,                // pool size
      0x3D, 0x04, 1, 0,     // 1085 at 1
      0x34, 0x12, 11, 0,    // 0x1234 at 11, an empty text
      0x83, 0x04, 12, 0,    // 1155 at 12
      9, 'R', 'e', 'm', 'o', 't', 'e', ' ', '%', '1',
      0,
      2, 'G', 'o',
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(bytes, expected);
}

TEST(LanguageFileLayout, LoaderReadsBackWhatWasWritten) {
  // Shows what the loader makes of a complete file: the text with a NUL is cut to "Hand", the
  // empty 1098 leaves just the long one, and 4242 goes nowhere. The two texts of 1159 keep their
  // order.
  const std::vector<unsigned char> bytes = encode({
      {1159, "Sent %1 bytes, received %2 bytes"},
      {1084, std::string("Hand\0shake", 10)},
      {1098, ""},
      {1098, std::string(255, 'e')},
      {4242, "not used"},
      {1159, "Out %1 in %2"},
  });
  CategoryTable table;
  ASSERT_EQ(loadLanguageBytes(bytes.data(), bytes.size(), table), LoadStatus::ok);
  EXPECT_EQ(table.templates[kCategorySessionTraffic],
            (std::vector<std::string>{"Sent %1 bytes, received %2 bytes", "Out %1 in %2"}));
  EXPECT_EQ(table.templates[kCategorySessionStart], std::vector<std::string>{"Hand"});
  EXPECT_EQ(table.templates[kCategorySessionEnd],
            std::vector<std::string>{std::string(255, 'e')});
}

TEST(LanguageFileLayout, FullPoolIsAccepted) {
  // 255 texts of 255 bytes and one of 254, each behind its length byte,
  // fill the pool to 65535 bytes exactly.
  std::vector<LanguageMessage> messages(255, {1, std::string(255, 'x')});
  messages.push_back({1155, std::string(254, 't')});
  const std::vector<unsigned char> bytes = encode(messages);
  ASSERT_GE(bytes.size(), 32u);
  // Bytes 30 and 31 are the pool size, low byte first.
  EXPECT_EQ(bytes[30] | (bytes[31] << 8), 65535);
  CategoryTable table;
  ASSERT_EQ(loadLanguageBytes(bytes.data(), bytes.size(), table), LoadStatus::ok);
  EXPECT_EQ(table.templates[kCategoryTransferMark],
            std::vector<std::string>{std::string(254, 't')});
}

TEST(LanguageFileLayout, RefusesWhatTheFormatCannotHold) {
  // With 255 bytes in the last text as well, the pool would take 256 * 256 = 65536 bytes, which no
  // longer fits its 16-bit size.
  std::vector<LanguageMessage> fullPoolAndOneMore(255, {1, std::string(255, 'x')});
  fullPoolAndOneMore.push_back({1155, std::string(255, 't')});
  const std::vector<std::pair<std::vector<LanguageMessage>, const char*>> cases = {
      {{}, "no messages: a language file needs at least one"},
      {std::vector<LanguageMessage>(16384, {1, ""}), "more than 16383 messages"},
      {fullPoolAndOneMore, "texts take more than 65535 bytes"},
      {{{1060, std::string(256, 'x')}}, "text longer than 255 bytes"},
  };
  for (const auto& [messages, reason] : cases) {
    std::vector<unsigned char> bytes;
    LanguageSourceError error;
    EXPECT_FALSE(encodeLanguageFile(messages, bytes, error)) << reason;
    EXPECT_EQ(error.reason, reason);
    // The encoder is given messages and not lines, so even the text that is too long is reported
    // without a line number.
    EXPECT_EQ(error.lineNumber, 0u);
  }
  // The largest index the loader takes is still written.
  std::vector<unsigned char> bytes;
  LanguageSourceError error;
  // 16383 entries make an index of 65532 bytes. The empty texts still put a length byte each into
  // the pool, so the pool is not empty.
  EXPECT_TRUE(encodeLanguageFile(std::vector<LanguageMessage>(16383, {1, ""}), bytes, error));
}

TEST(EnglishLanguageFile, EveryCategoryHasItsMessages) {
  const std::string source = readFile(QUILLMET_SOURCE_DIR "/examples/english.txt");
  ASSERT_FALSE(source.empty());
  std::vector<unsigned char> bytes;
  LanguageSourceError error;
  // Goes from source text to loaded table in memory, without the committed binary file, so a stale
  // binary cannot hide a fault in the source.
  ASSERT_TRUE(compileLanguageSource(source, bytes, error))
      << "line " << error.lineNumber << ": " << error.reason;
  CategoryTable table;
  ASSERT_EQ(loadLanguageBytes(bytes.data(), bytes.size(), table), LoadStatus::ok);

  const std::size_t expected[kCategoryCount] = {2, 3, 1, 28, 7, 8, 1, 1, 1, 1, 1};
  for (int category = 0; category < kCategoryCount; ++category) {
    EXPECT_EQ(table.templates[category].size(), expected[category])
        << "category " << category;
  }
  // The fields that the analysis takes out of its lines.
  EXPECT_EQ(table.templates[kCategorySessionTraffic][0], "Sent %1 bytes, received %2 bytes");
  EXPECT_EQ(table.templates[kCategoryRemoteMailer][0], "Remote uses %1 %2 (%3)");
  EXPECT_EQ(table.templates[kCategoryRemoteAddress][0], "Remote address %1");
}

// Runs lngwrite with the arguments as given to the shell, after the shell
// commands of the prefix; returns its exit code and what it wrote to
// standard error.
int runLngwrite(const std::string& arguments, std::string& errors,
                const std::string& shellPrefix = "") {
  // The order of the redirections matters: standard error is pointed at the pipe first, then
  // standard output is sent away. The other way round both would end in /dev/null. The quotes keep
  // a binary path with blanks in one word.
  const std::string command =
      shellPrefix + "'" LNGWRITE_BINARY "' " + arguments + " 2>&1 >/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  // Stands for a command that could not be started, as it does below for one that did not exit
  // normally. No exit code is negative, so a comparison with 0 or 1 fails. The errors argument is
  // then left as it was.
  if (pipe == nullptr) return -1;
  errors.clear();
  char chunk[512];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) errors.append(chunk, got);
  // Comes after the pipe is read to its end: a program with more output than the pipe holds would
  // otherwise block while pclose waits for it.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string kUsage =
    "usage: lngwrite SOURCE OUTPUT\n"
    "       lngwrite --check SOURCE\n"
    "       lngwrite --dump FILE\n";

// The same, with what lngwrite writes to standard output too.
struct LngWriteRun {
  // Stays -1 if the command cannot be started or is ended by a signal.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Reads standard output through the pipe and sends standard error to a file, so there is one pipe
// to empty and neither stream can block the other. The suffix goes at the very end of the command,
// behind the redirections, where the body of a here-document can follow.
LngWriteRun runLngwriteFully(const std::string& arguments, const std::string& shellSuffix = "") {
  LngWriteRun run;
  const std::string errorsPath =
      testing::TempDir() + "quillmet_lngwrite_stderr_" + std::to_string(getpid());
  const std::string command =
      "'" LNGWRITE_BINARY "' " + arguments + " 2>'" + errorsPath + "' " + shellSuffix;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[512];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, got);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = readFile(errorsPath);
  std::remove(errorsPath.c_str());
  return run;
}

// Makes one shell word of a path with blanks. The path must not contain a single quote, which
// would end the quoting.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Hands out paths in the temporary directory and removes them after the test. A path is noted when
// it is named, before anything exists there, so files that lngwrite creates are removed as well,
// and so are links.
class LngWrite : public testing::Test {
 protected:
  std::string tempPath(const std::string& name) {
    const std::string path = testing::TempDir() + "quillmet_lngwrite_" + name;
    paths_.push_back(path);
    return path;
  }
  std::string writeSource(const std::string& name, const std::string& text) {
    const std::string path = tempPath(name);
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before lngwrite is started.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void TearDown() override {
    // The result is ignored because some paths are never created, and one name may be noted twice.
    for (const std::string& path : paths_) std::remove(path.c_str());
  }

 private:
  std::vector<std::string> paths_;
};

// Ties the two committed samples together: after a change to english.txt, english.lng has to be
// written again or this test fails. The second comparison shows that the program and
// compileLanguageSource give the same bytes.
TEST_F(LngWrite, CommittedEnglishFileIsTheCompiledSource) {
  const std::string output = tempPath("english.lng");
  std::string errors;
  ASSERT_EQ(runLngwrite("'" QUILLMET_SOURCE_DIR "/examples/english.txt' '" + output + "'",
                        errors),
            0)
      << errors;
  EXPECT_EQ(errors, "");
  const std::string written = readFile(output);
  EXPECT_EQ(written, readFile(QUILLMET_SOURCE_DIR "/examples/english.lng"));

  std::vector<unsigned char> bytes;
  LanguageSourceError error;
  ASSERT_TRUE(compileLanguageSource(readFile(QUILLMET_SOURCE_DIR "/examples/english.txt"),
                                    bytes, error));
  EXPECT_EQ(written, std::string(bytes.begin(), bytes.end()));
}

TEST_F(LngWrite, FailuresAreReportedWithExitCode1) {
  const std::string badLine = writeSource("bad.txt", "# x\n1060 ok\n1061\n");
  const std::string empty = writeSource("empty.txt", "# nothing\n");
  // Complete, so that it compiles without a warning.
  const std::string good = QUILLMET_SOURCE_DIR "/examples/english.txt";
  const std::string missing = tempPath("missing.txt");
  // The directory is never created, so opening the output fails with "No such file or directory".
  const std::string unwritable = tempPath("no_such_dir") + "/out.lng";
  const std::string output = tempPath("out.lng");

  // The whole of standard error is compared, so no second message may appear. A bad line is named
  // with its number, here 3 because the comment counts. A source without messages has a fault of
  // the whole file and gets no number. An unknown option is named before the usage lines.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"", kUsage},
      {"'" + good + "'", kUsage},
      {"'" + good + "' '" + output + "' extra", kUsage},
      {"'" + missing + "' '" + output + "'",
       "lngwrite: cannot read " + missing + ": No such file or directory\n"},
      {"'" + badLine + "' '" + output + "'",
       "lngwrite: " + badLine + ":3: expected one blank or tab after the message number\n"},
      {"'" + empty + "' '" + output + "'",
       "lngwrite: " + empty + ": no messages: a language file needs at least one\n"},
      {"'" + good + "' '" + unwritable + "'",
       "lngwrite: cannot write " + unwritable + ": No such file or directory\n"},
      {"--check", kUsage},
      {"--check '" + good + "' '" + output + "'", kUsage},
      {"--dump", kUsage},
      {"--compile '" + good + "' '" + output + "'", "lngwrite: unknown option --compile\n" + kUsage},
  };
  for (const auto& [arguments, message] : cases) {
    std::string errors;
    EXPECT_EQ(runLngwrite(arguments, errors), 1) << arguments;
    EXPECT_EQ(errors, message) << arguments;
  }
  // Checked once after all cases, several of which name this output; one file left behind by any
  // of them is enough to fail.
  EXPECT_FALSE(std::filesystem::exists(output)) << "no output is left after a failure";
  EXPECT_FALSE(std::filesystem::exists(unwritable));
}

TEST_F(LngWrite, OutputThatIsNoRegularFileIsLeftAlone) {
  // Writing to /dev/full fails with "No space left on device", which gives a write error on an
  // output that can be opened. Not every system has the device.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // Through a link, so that a removal would take the link and not the device.
  const std::string good = QUILLMET_SOURCE_DIR "/examples/english.txt";
  const std::string output = tempPath("full.lng");
  std::filesystem::create_symlink("/dev/full", output);
  std::string errors;
  EXPECT_EQ(runLngwrite("'" + good + "' '" + output + "'", errors), 1);
  EXPECT_EQ(errors, "lngwrite: cannot write " + output + ": No space left on device\n");
  // is_symlink looks at the link itself and does not follow it, so this fails if lngwrite removed
  // its output path after the error.
  EXPECT_TRUE(std::filesystem::is_symlink(output));
}

TEST_F(LngWrite, HalfWrittenOutputIsRemoved) {
  // A file size limit below the compiled file's size makes the write fail
  // part way; the signal such a write raises is ignored, so it fails with
  // an error instead.
  const std::string output = tempPath("limited.lng");
  std::string errors;
  // The empty trap makes the shell ignore the signal, and an ignored signal stays ignored in the
  // programs it starts. The limit is one block, 512 or 1024 bytes depending on the shell, and
  // holds for this shell and its children alone. The compiled sample has to stay larger than that.
  EXPECT_EQ(runLngwrite("'" QUILLMET_SOURCE_DIR "/examples/english.txt' '" + output +
                            "'",
                        errors, "trap '' XFSZ; ulimit -f 1; "),
            1);
  EXPECT_EQ(errors, "lngwrite: cannot write " + output + ": File too large\n");
  EXPECT_FALSE(std::filesystem::exists(output));
}

// Every check, as a compilation and as a check alone: the same messages,
// with the file name and line; only the compilation writes a file.
TEST_F(LngWrite, ChecksWarnWithoutFailing) {
  const std::string source =
      writeSource("doubtful.txt", kByteOrderMark +
                                      "# a mailer's messages\n"
                                      "1085  Remote address %1\n"
                                      "1159 Sent %1 bytes, received %2 bytes\n"
                                      "1091 \n"
                                      "1159 Out %1 in %2\n");
  const std::string expected =
      "lngwrite: " + source + ":1: note: skipped a UTF-8 byte-order mark\n"
      "lngwrite: " + source + ":2: warning: text of message 1085 begins with a blank: one "
      "blank or tab separates the number from the text; write \\x20 if the blank is meant\n"
      "lngwrite: " + source + ":4: warning: empty text of message 1091: quillmet passes over "
      "it\n"
      "lngwrite: " + source + ":5: warning: message 1159 again (first at line 3): a log line "
      "may match either text, and its values are read with the first\n"
      "lngwrite: " + source + ": warning: missing 52 of the 54 message numbers quillmet needs: "
      "1060 1069 1070 1072 1080 1081 1084 1091 1096 1097 1098 1114 1115 1116 1117 1119 1146 "
      "1151 1152 1153 1154 1155 1157 1158 1162 1163 2028 2029 2030 2031 2032 2033 2034 2035 "
      "2036 2038 2043 2045 2047 2052 2053 2054 2055 2070 3036 3051 3052 3053 3054 3055 3056 "
      "3057\n";

  const LngWriteRun checked = runLngwriteFully("--check " + quoted(source));
  EXPECT_EQ(checked.exitCode, 0);
  EXPECT_EQ(checked.err, expected);
  EXPECT_EQ(checked.out, "");

  const std::string output = tempPath("doubtful.lng");
  const LngWriteRun compiled = runLngwriteFully(quoted(source) + " " + quoted(output));
  EXPECT_EQ(compiled.exitCode, 0);
  EXPECT_EQ(compiled.err, expected);
  std::vector<unsigned char> bytes;
  LanguageSourceError error;
  // Compares the file with a compilation in memory, so the warnings must not change the bytes.
  ASSERT_TRUE(compileLanguageSource(readFile(source), bytes, error)) << error.reason;
  EXPECT_EQ(readFile(output), std::string(bytes.begin(), bytes.end()));

  // A bad line still fails, after the warnings of the lines before it.
  const std::string bad = writeSource("bad_after.txt", "1060  ok\n1146\n");
  const LngWriteRun failed = runLngwriteFully("--check " + quoted(bad));
  EXPECT_EQ(failed.exitCode, 1);
  // An error line carries no word for its kind, unlike "warning:" and "note:". The bad line also
  // keeps the list of missing numbers from being printed.
  EXPECT_EQ(failed.err,
            "lngwrite: " + bad + ":1: warning: text of message 1060 begins with a blank: one "
            "blank or tab separates the number from the text; write \\x20 if the blank is "
            "meant\n"
            "lngwrite: " + bad + ":2: expected one blank or tab after the message number\n");
}

// One run names every bad line, in the order of the lines, with the
// warnings between them, for a check and for a compilation alike; a limit
// of the whole file that the good lines break already is named after them.
TEST_F(LngWrite, ReportsEveryBadLineInOneRun) {
  const std::string bad = writeSource("several_bad.txt", "1060 ok\n1146\n1080 \nx 1\n1098 ok\n");
  const std::string expected =
      "lngwrite: " + bad + ":2: expected one blank or tab after the message number\n"
      "lngwrite: " + bad + ":3: warning: empty text of message 1080: quillmet passes over it\n"
      "lngwrite: " + bad + ":4: expected a message number\n";
  std::string tooMany;
  // The numbers 0 to 16383 are all different, so no warning about repeats mixes with the two
  // expected lines. Together they are one message more than a file can hold, without counting the
  // bad first line.
  for (int number = 0; number < 16384; ++number) tooMany += std::to_string(number) + " x\n";
  const std::string large = writeSource("too_many.txt", "1060\n" + tooMany);
  const std::string output = tempPath("several_bad.lng");
  const struct {
    std::string arguments;
    std::string err;
  } kCases[] = {
      {"--check " + quoted(bad), expected},
      {quoted(bad) + " " + quoted(output), expected},
      {"--check " + quoted(large),
       "lngwrite: " + large + ":1: expected one blank or tab after the message number\n"
       "lngwrite: " + large + ": more than 16383 messages\n"},
  };
  for (const auto& c : kCases) {
    const LngWriteRun run = runLngwriteFully(c.arguments);
    EXPECT_EQ(run.exitCode, 1) << c.arguments;
    EXPECT_EQ(run.err, c.err) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
  }
  // One of the cases is a compilation that names this output; the bad lines have to stop it from
  // leaving a file.
  EXPECT_FALSE(std::filesystem::exists(output));
}

// --help and --version answer on standard output, whatever follows them.
TEST_F(LngWrite, HelpAndVersionAnswerAlone) {
  const LngWriteRun version = runLngwriteFully("--version");
  EXPECT_EQ(version.exitCode, 0);
  // Compares the first line alone, so more text may follow it. The expected version has to change
  // together with that of the program.
  EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "lngwrite 3.4");
  EXPECT_EQ(version.err, "");
  // In the second form x.txt does not exist. Exit code 0 and an empty standard error show that the
  // check after --help is not carried out.
  for (const std::string arguments : {"--help", "--help --check x.txt"}) {
    const LngWriteRun help = runLngwriteFully(arguments);
    EXPECT_EQ(help.exitCode, 0) << arguments;
    EXPECT_EQ(help.err, "") << arguments;
    // The usage lines of a wrong command line, then every option.
    EXPECT_EQ(help.out.rfind("Usage: lngwrite [--] SOURCE OUTPUT\n"
                             "       lngwrite --check SOURCE\n"
                             "       lngwrite --dump FILE\n", 0), 0u)
        << help.out;
    // The leading line break and the padding tie each option to the start of its own line, so a
    // mention in running text does not count.
    for (const char* option : {"\n      --check SOURCE  ", "\n      --dump FILE     ",
                               "\n      --              ", "\n      --help          ",
                               "\n      --version       ", " - is standard input"}) {
      EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
  }
}

TEST_F(LngWrite, RefusesToWriteOverItsSource) {
  const std::string text = "1060 Mailer ready\n";
  const std::string source = writeSource("own.txt", text);
  const std::string link = tempPath("own_link.txt");
  std::filesystem::create_symlink(source, link);
  const std::string directory = std::filesystem::path(source).parent_path().string();
  // Three names of one file: the same path, a link to it and a path with an extra "/./". Comparing
  // the names as strings would catch the first alone.
  for (const std::string& output :
       {source, link, directory + "/./" + std::filesystem::path(source).filename().string()}) {
    std::string errors;
    EXPECT_EQ(runLngwrite(quoted(source) + " " + quoted(output), errors), 1) << output;
    EXPECT_EQ(errors, "lngwrite: " + output + " is the source; the output must be another file\n");
    // Opening the source for writing would already empty it, so the refusal has to come before
    // that.
    EXPECT_EQ(readFile(source), text) << output;
  }
}

TEST_F(LngWrite, DumpCompilesBackToTheSameBytes) {
  const std::string english = QUILLMET_SOURCE_DIR "/examples/english.lng";
  const std::string tricky = tempPath("tricky.lng");
  {
    // Collects what a source line could lose: blanks at both ends and doubled inside, a NUL, line
    // end characters, an empty text, a backslash that looks like an escape, an ESC byte, bytes
    // above 0x7F, a number sign and a lone tab.
    const std::vector<unsigned char> bytes = encode({
        {1085, " Remote  address %1 "},
        {1084, std::string("Hand\0shake\r\n", 12)},
        {1098, ""},
        {1098, "C:\\mailer\\x41 \x1b[1m\xc4\xc4"},
        {0, "#"},
        {65535, "\t"},
    });
    std::ofstream(tricky, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  for (const std::string& file : {english, tricky}) {
    const LngWriteRun dumped = runLngwriteFully("--dump " + quoted(file));
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
    EXPECT_EQ(dumped.err, "");
    // Both rounds use the same two names, so the second overwrites the files of the first.
    const std::string dump = writeSource("dump.txt", dumped.out);
    const std::string recompiled = tempPath("recompiled.lng");
    const LngWriteRun compiled = runLngwriteFully(quoted(dump) + " " + quoted(recompiled));
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
    // Byte equality holds because both inputs are laid out as the encoder lays them out. Messages
    // that merely read the same would not be enough.
    EXPECT_EQ(readFile(recompiled), readFile(file)) << file;
    // The tricky file may draw warnings, since it has an empty text and lacks many numbers, so
    // silence is asked of the sample alone. The 34 characters are its whole first line of 26, the
    // line end and 7 of the next.
    if (file == english) {
      EXPECT_EQ(compiled.err, "") << "the dump of a clean file is clean";
      EXPECT_EQ(dumped.out.substr(0, 34), "1060 Mailer ready, line %1\n1146 Wa");
    }
  }
}

TEST_F(LngWrite, DumpSaysWhenTheFileIsLaidOutOtherwise) {
  const std::string english = readFile(QUILLMET_SOURCE_DIR "/examples/english.lng");
  const std::string plain = runLngwriteFully("--dump '" QUILLMET_SOURCE_DIR
                                             "/examples/english.lng'").out;
  // Without this, two failed dumps would both be empty and the comparison below would pass.
  ASSERT_FALSE(plain.empty());
  // Bytes behind the pool, which the loader never reads.
  const std::string padded = writeSource("padded.lng", english + "padding");
  const LngWriteRun dumped = runLngwriteFully("--dump " + quoted(padded));
  // Extra bytes are worth a note but are no failure: the dump is complete and the same as that of
  // the plain file, while the note goes to standard error and leaves the dump unmixed.
  EXPECT_EQ(dumped.exitCode, 0);
  EXPECT_EQ(dumped.out, plain);
  EXPECT_EQ(dumped.err, "lngwrite: " + padded + ": note: its texts are not laid out as lngwrite "
                        "writes them; the dump compiles to the same messages in other bytes\n");

  // 18 characters and 40 blanks make 58 bytes, more than the 32 of a header, so the signature is
  // what gets refused and not the length.
  const std::string notLanguage = writeSource("text.lng", "1060 Mailer ready\n" + std::string(40, ' '));
  const LngWriteRun refused = runLngwriteFully("--dump " + quoted(notLanguage));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "lngwrite: " + notLanguage +
                             ": not a language file of this version: its signature differs\n");
}

TEST_F(LngWrite, DashReadsStandardInput) {
  const std::string english = QUILLMET_SOURCE_DIR "/examples/english";
  const std::string output = tempPath("from_input.lng");
  const LngWriteRun compiled =
      runLngwriteFully("- " + quoted(output) + " < '" + english + ".txt'");
  EXPECT_EQ(compiled.exitCode, 0) << compiled.err;
  EXPECT_EQ(readFile(output), readFile(english + ".lng"));

  const LngWriteRun dumped = runLngwriteFully("--dump - < '" + english + ".lng'");
  EXPECT_EQ(dumped.exitCode, 0);
  EXPECT_EQ(dumped.out, runLngwriteFully("--dump '" + english + ".lng'").out);
  // Comes after the comparison, which two empty dumps would also satisfy.
  ASSERT_FALSE(dumped.out.empty());

  const LngWriteRun checked =
      runLngwriteFully("--check -", "<<'END'\n1080 Calling %1\n1080 Dialing %1\n1146\nEND");
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_EQ(checked.err,
            "lngwrite: standard input:2: warning: message 1080 again (first at line 1): "
            "a log line may match either text\n"
            "lngwrite: standard input:3: expected one blank or tab after the message number\n");
}

}  // namespace
}  // namespace quillmet
