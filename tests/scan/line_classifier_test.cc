// Classifying a line in one pass must give what testing it against each
// category, and matching its category's first template on its own, give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scan/field_extraction.h"
#include "scan/line_classifier.h"
#include "scan/line_split.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

// The values of a line as the plain template matcher takes them: the
// first template of the category, into buffers of the scan's sizes.
struct PlainValues {
  // Zeroed, so a buffer the matcher does not write reads as an empty string. A buffer larger than
  // the scan's would keep text that the scan cuts off.
  char address[kAddressFieldSize] = {};
  char sent[kByteCountFieldSize] = {};
  char received[kByteCountFieldSize] = {};
  char name[kMailerStringSize] = {};
  char version[kMailerStringSize] = {};
  char info[kMailerStringSize] = {};
};

// Matches the template anew for every field, since one call fills one buffer. The match results
// are ignored: if the template fails, whatever the call left in the buffer is the value to compare
// with. The address, traffic and mailer categories must each have a template, as front on an empty
// list is undefined.
PlainValues plainValues(const CategoryTable& table, std::string_view text) {
  PlainValues values;
  const auto first = [&table](int category) -> const std::string& {
    return table.templates[static_cast<std::size_t>(category)].front();
  };
  matchTemplate(first(kCategoryRemoteAddress), text, '1', values.address, sizeof values.address);
  matchTemplate(first(kCategorySessionTraffic), text, '1', values.sent, sizeof values.sent);
  matchTemplate(first(kCategorySessionTraffic), text, '2', values.received,
                sizeof values.received);
  matchTemplate(first(kCategoryRemoteMailer), text, '1', values.name, sizeof values.name);
  matchTemplate(first(kCategoryRemoteMailer), text, '2', values.version, sizeof values.version);
  matchTemplate(first(kCategoryRemoteMailer), text, '3', values.info, sizeof values.info);
  return values;
}

// Each category's later templates begin as its first one does, so that a
// text can fail the first one after some of its fields; a template of no
// leading literal is tried before any other.
CategoryTable valueCategories() {
  // The order within a category counts, because plainValues takes the front one. Sent 12 bytes
  // fails the first traffic template after its first field and matches the second with an empty
  // %2, while 300 in, 200 matches only the third.
  return testing::categoriesFrom({
      {kCategorySessionTraffic, "Sent %1 bytes, received %2 bytes"},
      {kCategorySessionTraffic, "Sent %1 bytes%2"},
      {kCategorySessionTraffic, "%2 in, %1"},
      {kCategoryRemoteMailer, "Remote uses %1 %2 (%3)"},
      {kCategoryRemoteMailer, "Remote uses %1"},
      {kCategoryRemoteAddress, "Remote address %1"},
      {kCategoryRemoteAddress, "Address %1 (%2)"},
      {kCategorySessionEnd, "Session ended"},
  });
}

TEST(LineClassifier, ValuesComeFromTheFirstTemplateWhicheverMatched) {
  const CategoryTable table = valueCategories();
  const CategoryMatcher matcher(table);
  struct Case {
    std::string text;
    int category;             // the one category the text matches
    // Checked with matchTemplate before the line is classified, so that a row meant to fail the
    // first template cannot quietly turn into one that matches it.
    bool firstTemplateMatches;
  };
  // A field may take in blanks and commas: in Sent 5 bytes, received 7 in, 8 bytes the first
  // template's %2 is 7 in, 8, though the template that starts with a field fits too. The row
  // ending in bytes in, 3 does not fit the first template, yet its values must be what that
  // template leaves.
  const std::vector<Case> cases = {
      {"Sent 1024 bytes, received 77 bytes", kCategorySessionTraffic, true},
      {"Sent  bytes, received  bytes", kCategorySessionTraffic, true},
      {"Sent " + std::string(30, '9') + " bytes, received -5 bytes", kCategorySessionTraffic, true},
      // The first template fails after its first field.
      {"Sent 12 bytes, received 7 bytes, twice", kCategorySessionTraffic, false},
      {"Sent 12 bytes", kCategorySessionTraffic, false},
      // Not even the first template's leading literal.
      {"300 in, 200", kCategorySessionTraffic, false},
      // A later template matches before the first is tried.
      {"Sent 5 bytes, received 7 bytes in, 3", kCategorySessionTraffic, false},
      {"Sent 5 bytes, received 7 in, 8 bytes", kCategorySessionTraffic, true},
      {"Remote uses FrontDoor 2.26 (SN 1234)", kCategoryRemoteMailer, true},
      {"Remote uses   ()", kCategoryRemoteMailer, true},
      {"Remote uses " + std::string(40, 'A') + " " + std::string(40, 'B') + " (" +
           std::string(40, 'C') + ")",
       kCategoryRemoteMailer, true},
      // Strings of every length up to the buffer's, word by word.
      {"Remote uses X 12 (abc)", kCategoryRemoteMailer, true},
      {"Remote uses abcdefgh 1.0.0.0 (abcdefghijklmnop)", kCategoryRemoteMailer, true},
      {"Remote uses abcdefghijklmnopq " + std::string(30, 'v') + " (" + std::string(31, 'i') + ")",
       kCategoryRemoteMailer, true},
      {"Remote uses Argus 3.195", kCategoryRemoteMailer, false},
      {"Remote uses Argus", kCategoryRemoteMailer, false},
      {"Remote address 2:5020/1036.57@fidonet", kCategoryRemoteAddress, true},
      {"Remote address ", kCategoryRemoteAddress, true},
      {"Remote address 2:5020/" + std::string(70, '7'), kCategoryRemoteAddress, true},
      {"Address 2:5020/1 (fidonet)", kCategoryRemoteAddress, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string line = "10:00:00  " + c.text + "\r\n";
    const std::string& first = table.templates[static_cast<std::size_t>(c.category)].front();
    ASSERT_EQ(matchTemplate(first, c.text), c.firstTemplateMatches);
    LineRecord record;
    LineValues values;
    MailerStrings mailer;
    const unsigned needs = classifyLine(matcher, line, line.size(), record, &values, &mailer);
    EXPECT_EQ(record.categories, 1u << c.category);
    EXPECT_EQ(needs, c.category == kCategoryRemoteMailer ? kNeedsMailer : kNeedsValues);

    const PlainValues plain = plainValues(table, c.text);
    if (c.category == kCategorySessionTraffic) {
      EXPECT_EQ(values.bytesSent, readDecimal64(plain.sent));
      EXPECT_EQ(values.bytesReceived, readDecimal64(plain.received));
    }
    if (c.category == kCategoryRemoteMailer) {
      EXPECT_EQ(mailerText(mailer.name), plain.name);
      EXPECT_EQ(mailerText(mailer.version), plain.version);
      EXPECT_EQ(mailerText(mailer.info), plain.info);
      // Zeros to the end of each buffer.
      MailerStrings whole;
      setMailerString(whole.name, plain.name);
      setMailerString(whole.version, plain.version);
      setMailerString(whole.info, plain.info);
      // Compares the bytes after the terminators as well, so leftovers of a longer string show up
      // even where mailerText reads the same.
      EXPECT_EQ(std::memcmp(&whole, &mailer, sizeof whole), 0);
    }
    if (c.category == kCategoryRemoteAddress) {
      for (const FtnAddress before : {FtnAddress{9, 9, 9, 9}, FtnAddress{0, 0, 0, 0}}) {
        FtnAddress parsed = before;
        parseFtnAddress(plain.address, parsed);
        FtnAddress updated = before;
        values.address.applyTo(updated);
        EXPECT_EQ(updated, parsed);
      }
    }
  }
}

TEST(LineClassifier, FieldsCutToTheBuffersTheScanReadsThemFrom) {
  const CategoryTable table = valueCategories();
  const CategoryMatcher matcher(table);
  // Thirty digits overrun the field buffer and ten do not. Cutting the first field must not
  // disturb the second, which still reads 2222222222, a number beyond signed 32 bits.
  const std::string line = "10:00:00  Sent " + std::string(30, '1') + " bytes, received " +
                           std::string(10, '2') + " bytes\n";
  LineRecord record;
  LineValues values;
  MailerStrings mailer;
  classifyLine(matcher, line, line.size(), record, &values, &mailer);
  // 23 of the 30 digits, wrapping at 64 bits.
  EXPECT_EQ(values.bytesSent, readDecimal64(std::string(kByteCountFieldSize - 1, '1')));
  // Makes sure the cut can be seen: had 23 and 30 ones wrapped to the same value, the check before
  // this one would prove nothing.
  EXPECT_NE(values.bytesSent, readDecimal64(std::string(30, '1')));
  EXPECT_EQ(values.bytesReceived, 2222222222);

  // Cutting shortens only what is stored. Matching still goes past all 35 letters of the name, so
  // the version is 1.0 and not the tail of the name.
  const std::string long_name = "10:00:00  Remote uses " + std::string(35, 'N') + " 1.0 (x)\n";
  classifyLine(matcher, long_name, long_name.size(), record, &values, &mailer);
  EXPECT_EQ(mailerText(mailer.name), std::string(kMailerStringSize - 1, 'N'));
  EXPECT_EQ(mailerText(mailer.version), "1.0");
}

// Every line of a small log, against every category: the record says what
// the category tests say, and the line reads as the plain reading does.
TEST(LineClassifier, RecordAgreesWithTheCategoryTests) {
  const CategoryTable& table = testing::englishCategories();
  const CategoryMatcher matcher(table);
  // Besides ordinary messages the list has seconds that run on, an hour of 99, a line without a
  // time, a separator, a bare line end and an empty line, where a reading in one pass could part
  // from the separate tests.
  const char* lines[] = {
      "10:00:00  Calling 2:5020/52 (555)\r\n",
      "10:00:01  Dialing 1:1/1\n",
      "10:00:02  Handshake started\n",
      "10:00:03  Session ended normally\n",
      "10:00:04  Session ended: busy\n",
      "10:00:05  Sent 10 bytes, received 20 bytes\n",
      "10:00:06  Remote uses X 1 (y)\n",
      "10:00:07  Remote address 1:2/3\n",
      "10:00:08  File transfer started\n",
      "10:00:09  Mailer going offline\n",
      "10:00:10  MDM CONNECT 28800/ARQ\n",
      "10:00:1234Spawning mailproc\n",
      "99:00:00  Exiting with errorlevel 1\n",
      "    Sending 1.pkt, 200 bytes\n",
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4  4 Mar 2000\n",
      "\r\n",
      "",
  };
  for (const char* text : lines) {
    SCOPED_TRACE(text);
    const std::string_view line = text;
    LineRecord record;
    LineValues values;
    MailerStrings mailer;
    classifyLine(matcher, line, line.size(), record, &values, &mailer);
    for (int category = 0; category < kCategoryCount; ++category) {
      std::string_view tested = line;
      // A category outside the mask must stay clear in the record even if its templates fit the
      // text, so the templates are asked only when the mask has its bit.
      const bool expected = ((kTestedCategories >> category) & 1u) != 0 &&
                            matchesCategory(tested, table, category);
      EXPECT_EQ(record.matches(category), expected) << "category " << category;
    }
    std::string_view cut = line;
    cutLineEnd(cut);
    // The piece includes the line end and the text does not: the Dialing line has a piece length
    // of 24 and a text length of 23. Stepping to the next piece takes the first, reading the line
    // the second.
    EXPECT_EQ(record.pieceLength, line.size());
    EXPECT_EQ(record.textLength, cut.size());
    EXPECT_EQ(record.isConnect(), isConnectLine(cut));
    EXPECT_EQ(record.isTimeLine(), isTimeLine(cut));
    // For a line without a valid time that matches no category, hour and offset are not compared,
    // so no code should count on what the record holds there.
    if (record.isTimeLine() || record.categories != 0) {
      EXPECT_EQ(record.hour, lineHour(cut));
      EXPECT_EQ(record.offset, lineOffset(cut));
    }
  }
}

// A caller may pass null for both slots and still learn from the return value which of them the
// line needs; the record must come out the same either way.
TEST(LineClassifier, LeavesTheSlotsItIsNotGivenAlone) {
  const CategoryMatcher matcher(testing::englishCategories());
  struct Case {
    const char* line;
    unsigned needs;
  };
  const Case cases[] = {
      {"10:00:00  Sent 10 bytes, received 20 bytes\n", kNeedsValues},
      {"10:00:00  Remote uses X 1 (y)\n", kNeedsMailer},
      {"10:00:00  Remote address 1:2/3\n", kNeedsValues},
      {"10:00:00  MDM CONNECT 28800/ARQ\n", kNeedsValues},
      {"10:00:00  Handshake started\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string_view line = c.line;
    LineRecord given;
    LineValues values;
    MailerStrings mailer;
    EXPECT_EQ(classifyLine(matcher, line, line.size(), given, &values, &mailer), c.needs);
    LineRecord alone;
    EXPECT_EQ(classifyLine(matcher, line, line.size(), alone, nullptr, nullptr), c.needs);
    // Field by field: the record's padding holds whatever was there.
    EXPECT_EQ(given.pieceLength, alone.pieceLength);
    EXPECT_EQ(given.textLength, alone.textLength);
    EXPECT_EQ(given.categories, alone.categories);
    EXPECT_EQ(given.flags, alone.flags);
    EXPECT_EQ(given.hour, alone.hour);
    EXPECT_EQ(given.offset, alone.offset);
    EXPECT_EQ(given.values, alone.values);
    EXPECT_EQ(given.mailer, alone.mailer);
  }
}

// A run of pieces classified together gives each piece the record and
// values that classifying it alone gives, up to where the room runs out.
TEST(LineClassifier, PiecesOfARunAsEachAlone) {
  const CategoryMatcher matcher(testing::englishCategories());
  using namespace std::string_literals;
  // The s suffix makes the joined literals a string that keeps the NUL in the Sent line instead of
  // ending there. The 300 letters make two pieces, and the last line, having no line end, is no
  // whole piece yet, which leaves ten.
  const std::string bytes = "10:00:00  MDM CONNECT 28800/ARQ\n"
                            "10:00:01  Handshake started\r\n"
                            "10:00:02  Remote address 1:2/3\n"
                            "10:00:03  Remote uses X 1 (y)\n"
                            "    Sending 1.pkt, 200 bytes\n"
                            "10:00:04  Sent 10\0 bytes\n"s +
                            std::string(300, 'x') + "\n" +
                            "10:00:05  Session ended normally\n"
                            "10:00:06  Sent 10 bytes, received 20 bytes\n"
                            "10:00:07  cut short";
  struct Case {
    std::size_t records, values, mailers;
  };
  // Room for everything first, then one kind short at a time. With 3 records the run stops before
  // the Remote uses line, the fourth piece. With one values slot the CONNECT line takes it and the
  // run stops before Remote address, the third piece. With no mailer slot it stops before Remote
  // uses again.
  const Case rooms[] = {{100, 100, 100}, {3, 100, 100}, {100, 1, 100}, {100, 100, 0}};
  for (const Case& room : rooms) {
    // Packs the three sizes into one number: 3, 100 and 100 show as 40100.
    SCOPED_TRACE(room.records * 10000 + room.values * 100 + room.mailers);
    std::vector<LineRecord> records(room.records);
    std::vector<LineValues> values(room.values);
    // One element more than the room given below, so that data is a real pointer even when the
    // room is 0.
    std::vector<MailerStrings> mailers(room.mailers + 1);
    const RecordRoom given{records.data(), room.records, values.data(),
                           room.values,    mailers.data(), room.mailers};
    const ClassifiedPieces classified =
        classifyPieces(matcher, bytes.data(), bytes.size(), given);
    std::size_t at = 0;
    std::size_t count = 0;
    bool roomRanOut = false;
    for (;; ++count) {
      std::size_t textLength = 0;
      // Returns the length with the line end and sets textLength to the length without it; 0 means
      // that no whole piece is left.
      const std::size_t length = pieceAt(bytes.data() + at, bytes.size() - at, textLength);
      if (length == 0) break;
      LineRecord alone;
      LineValues aloneValues;
      MailerStrings aloneMailer;
      const unsigned needs = classifyLine(matcher, std::string_view(bytes.data() + at, textLength),
                                          length, alone, &aloneValues, &aloneMailer);
      // The first piece the run did not take. It may stop only for lack of room: the records are
      // used up, or this piece needs a slot. Leaving before at moves on keeps at on the start of
      // this piece, which classified.end must name.
      if (count == classified.records) {
        roomRanOut = count == room.records || needs != 0;
        break;
      }
      const LineRecord& record = records[count];
      EXPECT_EQ(record.pieceLength, alone.pieceLength) << "piece " << count;
      EXPECT_EQ(record.textLength, alone.textLength) << "piece " << count;
      EXPECT_EQ(record.categories, alone.categories) << "piece " << count;
      EXPECT_EQ(record.flags, alone.flags) << "piece " << count;
      EXPECT_EQ(record.hour, alone.hour) << "piece " << count;
      EXPECT_EQ(record.offset, alone.offset) << "piece " << count;
      EXPECT_EQ(record.values != LineRecord::kNone, (needs & kNeedsValues) != 0);
      EXPECT_EQ(record.mailer != LineRecord::kNone, (needs & kNeedsMailer) != 0);
      if ((needs & kNeedsValues) != 0) {
        // Only pieces that need a slot get one, so the way to it is the index in the record, not
        // the number of the piece.
        const LineValues& taken = values[record.values];
        EXPECT_EQ(taken.connectSpeed, aloneValues.connectSpeed) << "piece " << count;
        EXPECT_EQ(taken.bytesSent, aloneValues.bytesSent) << "piece " << count;
        EXPECT_EQ(taken.bytesReceived, aloneValues.bytesReceived) << "piece " << count;
        EXPECT_EQ(taken.address.fields, aloneValues.address.fields) << "piece " << count;
      }
      if ((needs & kNeedsMailer) != 0) {
        EXPECT_EQ(std::memcmp(&mailers[record.mailer], &aloneMailer, sizeof aloneMailer), 0);
      }
      at += length;
    }
    EXPECT_EQ(classified.end, at);
    if (room.records == 100 && room.values == 100 && room.mailers == 100) {
      EXPECT_EQ(count, 10u) << "every whole piece, the long line in two";
      EXPECT_FALSE(roomRanOut);
    } else {
      EXPECT_TRUE(roomRanOut) << "the room ran out before the last whole piece";
    }
  }
}

// Runs of drawn lines, short and long (past the 64 bytes that are looked
// at together and past the piece limit), with NULs and carriage returns:
// the pieces come out as pieceAt cuts them one after the other.
TEST(LineClassifier, DrawnBytesCutAsPieceAtCutsThem) {
  const CategoryMatcher matcher(testing::englishCategories());
  std::uint64_t state = 20240315;
  const auto draw = [&state](std::uint64_t bound) {
    // A linear congruential step that relies on unsigned arithmetic wrapping at 64 bits. The low
    // bits of such a state repeat soon, so the shift drops 33 of them before the remainder is
    // taken. The fixed seed makes a failing round repeatable.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  constexpr char kBytes[] = {'a', ' ', ':', '1', '\r', '\0'};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const std::size_t lines = draw(40);
    for (std::size_t line = 0; line < lines; ++line) {
      // Draws three lengths and then picks one, which mixes lines under 20, under 80 and under 300
      // bytes and so reaches both sides of the limits.
      const std::size_t lengths[] = {draw(20), draw(80), draw(300)};
      for (std::size_t i = lengths[draw(3)]; i > 0; --i) {
        bytes += draw(8) == 0 ? kBytes[draw(sizeof kBytes)] : 'x';
      }
      if (draw(6) != 0) bytes += '\n';
    }
    // A piece takes at least one byte, so there are no more pieces than bytes and the room cannot
    // run out. The extra element covers a round that draws no bytes.
    std::vector<LineRecord> records(bytes.size() + 1);
    std::vector<LineValues> values(bytes.size() + 1);
    std::vector<MailerStrings> mailers(bytes.size() + 1);
    const RecordRoom room{records.data(), records.size(), values.data(),
                          values.size(),  mailers.data(), mailers.size()};
    const ClassifiedPieces classified = classifyPieces(matcher, bytes.data(), bytes.size(), room);
    std::size_t at = 0;
    std::size_t count = 0;
    for (;; ++count) {
      std::size_t textLength = 0;
      const std::size_t length = pieceAt(bytes.data() + at, bytes.size() - at, textLength);
      if (length == 0) break;
      ASSERT_LT(count, classified.records) << "round " << round;
      ASSERT_EQ(records[count].pieceLength, length) << "round " << round << " piece " << count;
      LineRecord alone;
      classifyLine(matcher, std::string_view(bytes.data() + at, textLength), length, alone,
                   nullptr, nullptr);
      ASSERT_EQ(records[count].textLength, alone.textLength)
          << "round " << round << " piece " << count;
      at += length;
    }
    EXPECT_EQ(classified.records, count) << "round " << round;
    EXPECT_EQ(classified.end, at) << "round " << round;
  }
}

TEST(LineTime, UsualFieldsReadAsTheGeneralRule) {
  struct Case {
    const char* line;
    bool timeLine;
    int hour;
    std::int32_t offset;
  };
  // The offset counts seconds within the hour and is read even if the hour is out of range:
  // 99:99:99 gives 99 * 60 + 99 = 6039, with hour 0 because it is no time line. A minus sign is
  // taken too, so 10:20:-5 gives 1200 - 5 = 1195.
  const Case cases[] = {
      {"10:20:30  Waiting for calls", true, 10, 20 * 60 + 30},
      {"00:00:00 ", true, 0, 0},
      {"23:59:59x", true, 23, 59 * 60 + 59},
      {"24:00:00  x", false, 0, 0},
      {"99:99:99  x", false, 0, 99 * 60 + 99},
      {"10:20:30", true, 10, 20 * 60 + 30},      // no ninth column
      {"10:00:1234Calling", true, 10, 1234},     // the seconds run on
      {"10:5:07   x", true, 10, 5 * 60 + 7},
      {"7:05:09  x", true, 7, 5 * 60 + 9},
      {"10:20:-5  x", true, 10, 20 * 60 - 5},
      {"    Sending x", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const LineTime time = readLineTime(c.line);
    EXPECT_EQ(time.timeLine, c.timeLine);
    EXPECT_EQ(time.hour, c.hour);
    EXPECT_EQ(time.offset, c.offset);
    // Ties the general functions to the same known numbers; agreement alone would also hold if
    // both readings were wrong alike.
    EXPECT_EQ(time.timeLine, isTimeLine(c.line));
    EXPECT_EQ(time.hour, lineHour(c.line));
    EXPECT_EQ(time.offset, lineOffset(c.line));
  }
}

// Every byte value at every column of the time fields, and the column
// after them: the one-word reading must agree with the general rule
// wherever a byte is no digit or no colon, or is one where the other
// belongs.
TEST(LineTime, AnyByteInTheFieldsReadsAsTheGeneralRule) {
  // Each base has at least nine columns, so index 8 exists. Three bases, nine columns and 256
  // values make 6912 lines, each differing from its base in one byte at most.
  for (const std::string base : {"12:34:56  x", "00:00:00 ", "23:59:59x"}) {
    for (std::size_t column = 0; column < 9; ++column) {
      for (int value = 0; value < 256; ++value) {
        std::string line = base;
        line[column] = static_cast<char>(value);
        SCOPED_TRACE(::testing::Message()
                     << "[" << base << "] column " << column << " byte " << value);
        const LineTime time = readLineTime(line);
        ASSERT_EQ(time.timeLine, isTimeLine(line));
        ASSERT_EQ(time.hour, lineHour(line));
        ASSERT_EQ(time.offset, lineOffset(line));
      }
    }
  }
}

}  // namespace
}  // namespace quillmet
