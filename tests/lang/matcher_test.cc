/*
 * Table-driven tests that pin down the rules for matching log message text against templates with
 * numbered placeholders. They go from the inside out: matchTemplate on bare text with one captured
 * field, then messageText, which drops the leading columns of a log line, then matchesCategory,
 * which cuts the line end and tries a category's templates on what follows those columns. The
 * tables state expected results as literals, so a change of matching rule shows up as particular
 * rows failing. The checks are EXPECT macros, so one failing row does not stop the rows after it.
 */
#include "lang/matcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quillmet {
namespace {

// One call of matchTemplate and its expected outcome. A row expecting no match still states the
// field, because a failed match can leave text in the buffer.
struct FieldCase {
  const char* templateText;
  const char* text;
  bool matches;
  // The digit as a character, '1' and not 1, just as it stands after the percent sign in the
  // template.
  char fieldNumber;
  const char* field;  // the buffer's contents afterwards
};

// Runs each row with a buffer and again without one. Expected fields must stay below 64
// characters, or they would be cut to fit and the comparison would fail.
void expectCases(const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) {
    char buffer[64];
    // With no zero byte beforehand, a row expecting an empty field passes only if matchTemplate
    // itself writes the terminator.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(matchTemplate(c.templateText, c.text, c.fieldNumber, buffer, sizeof buffer),
              c.matches)
        << "template \"" << c.templateText << "\", text \"" << c.text << "\"";
    EXPECT_STREQ(buffer, c.field) << "template \"" << c.templateText << "\", text \""
                                  << c.text << "\", field " << c.fieldNumber;
    // Without a buffer the answer is the same.
    EXPECT_EQ(matchTemplate(c.templateText, c.text), c.matches)
        << "template \"" << c.templateText << "\", text \"" << c.text << "\"";
  }
}

// The last placeholder runs to the end of the text, blanks included, so with "%1 %2 %3" the third
// field is "extra words", while the first two stop at the next blank.
TEST(TemplateMatch, FieldsOfTheMailersMessages) {
  expectCases({
      {"Sent %1 bytes, received %2 bytes", "Sent 1024 bytes, received 77 bytes", true, '1', "1024"},
      {"Sent %1 bytes, received %2 bytes", "Sent 1024 bytes, received 77 bytes", true, '2', "77"},
      {"Remote %1", "Remote 1:234/56 ok", true, '1', "1:234/56 ok"},
      {"%1 %2 %3", "Prog 1.0 extra words", true, '1', "Prog"},
      {"%1 %2 %3", "Prog 1.0 extra words", true, '2', "1.0"},
      {"%1 %2 %3", "Prog 1.0 extra words", true, '3', "extra words"},
      {"Remote uses %1 %2 (%3)", "Remote uses FrontDoor 2.26 (SN 1234)", true, '3', "SN 1234"},
  });
}

// Neither leftover text nor leftover template is accepted, and case counts. In the first row only
// the final dot is surplus, yet the result is false although field 1 was already captured.
TEST(TemplateMatch, WholeTextMustMatch) {
  expectCases({
      {"Sent %1 bytes, received %2 bytes", "Sent 1024 bytes, received 77 bytes.", false, '1', "1024"},
      {"Session ended", "Session ended", true, '1', ""},
      {"Session ended", "Session ended normally", false, '1', ""},
      {"Session ended", "Session", false, '1', ""},
      {"Session ended", "session ended", false, '1', ""},
      {"", "", true, '1', ""},
      {"", "x", false, '1', ""},
      {"x", "", false, '1', ""},
  });
}

// A placeholder followed by more template takes as little as it can. In "%1%2x" against "abcx"
// nothing separates the two, so %1 is empty and %2 takes "abc" up to the x.
TEST(TemplateMatch, InnerFieldIsShortestLastFieldIsLongest) {
  expectCases({
      {"%1 to %2", "a to b to c", true, '1', "a"},
      {"%1 to %2", "a to b to c", true, '2', "b to c"},
      {"%1 to %2.", "a to b to c.", true, '2', "b to c"},
      {"%1%2x", "abcx", true, '1', ""},
      {"%1%2x", "abcx", true, '2', "abc"},
      {"%1x", "x", true, '1', ""},
      {"%1ab", "ab", true, '1', ""},
      {"%1 bytes", "s", false, '1', ""},
      {"From %1 to %2", "From a", false, '1', ""},
      {"Dialing %1", "Dialing 2:5020/1, now", true, '1', "2:5020/1, now"},
      {"%1", "anything at all", true, '1', "anything at all"},
  });
}

// Placeholders may match nothing at the end of the text, but literal characters may not be
// missing: "Call to" fails because the blank before %1 is absent, and "Call " fails against "Call
// %1 now" because " now" is still owed.
TEST(TemplateMatch, TextEndingAtPlaceholdersLeavesThemEmpty) {
  expectCases({
      {"Call to %1", "Call to ", true, '1', ""},
      {"Call to %1", "Call to", false, '1', ""},
      {"Call %1%2", "Call ", true, '2', ""},
      {"%1", "", true, '1', ""},
      {"%1x", "", false, '1', ""},
      {"Call %1 now", "Call ", false, '1', ""},
  });
}

// A doubled percent is not an escape. In "5%%1" the first percent is literal, since a percent and
// not a digit follows it, and the second begins %1, so "5%x" yields "x".
TEST(TemplateMatch, PercentWithoutDigitIsOrdinary) {
  expectCases({
      {"50% off", "50% off", true, '1', ""},
      {"50% off", "50 off", false, '1', ""},
      {"5%%1", "5%x", true, '1', "x"},
      {"5%%1", "5x", false, '1', ""},
      {"100%", "100%", true, '1', ""},
      {"%a%0", "%aZ", true, '0', "Z"},
      {"%1%%2x", "ab%cdx", true, '1', "ab"},
      {"%1%%2x", "ab%cdx", true, '2', "cd"},
  });
}

// The digit only labels a field; position in the template decides what it captures. Asking for a
// number the template lacks gives an empty field and does not affect the match.
TEST(TemplateMatch, PlaceholderNumbersNeedNotBeInOrder) {
  expectCases({
      {"%2 then %1", "x then y", true, '1', "y"},
      {"%2 then %1", "x then y", true, '2', "x"},
      {"%1-%1", "a-b", true, '1', "b"},  // the later field overwrites
      {"%1-%2", "a-b", true, '3', ""},
      {"%9:%0", "nine:zero", true, '9', "nine"},
  });
}

// A field is stored once the literal after it has been found. With "%1 to %2 via %3" against "a to
// b", " to " settles field 1 as "a", but " via " never turns up, so field 2 stays empty.
TEST(TemplateMatch, FailedMatchKeepsTheFieldsFoundBeforeIt) {
  expectCases({
      {"Sent %1 bytes, received %2 bytes.", "Sent 5 bytes, received 7 bytes", false, '1', "5"},
      {"Sent %1 bytes, received %2 bytes.", "Sent 5 bytes, received 7 bytes", false, '2', ""},
      {"%1 to %2 via %3", "a to b", false, '1', "a"},
      {"%1 to %2 via %3", "a to b", false, '2', ""},
      {"Remote %1", "Local 1:2/3", false, '1', ""},
  });
}

TEST(TemplateMatch, BufferIsEmptiedFirst) {
  char buffer[16] = "left over";
  EXPECT_TRUE(matchTemplate("Session ended", "Session ended", '1', buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");

  std::strcpy(buffer, "left over");
  EXPECT_FALSE(matchTemplate("Remote %1", "Other", '1', buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");

  std::strcpy(buffer, "left over");
  // The number here is zero, not the character '0', so it equals no placeholder digit: the match
  // succeeds and the buffer is merely emptied.
  EXPECT_TRUE(matchTemplate("Remote %1", "Remote x", 0, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
}

// Capacity counts the terminator, so 4 leaves room for "123". A field that is cut short does not
// make the match fail.
TEST(TemplateMatch, LongFieldKeepsItsBeginning) {
  struct Case {
    std::size_t capacity;
    const char* field;
  };
  const std::vector<Case> cases = {
      {1, ""}, {2, "1"}, {4, "123"}, {6, "12345"}, {7, "123456"}, {8, "123456"},
  };
  for (const Case& c : cases) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_TRUE(matchTemplate("Sent %1 bytes, received %2 bytes",
                              "Sent 123456 bytes, received 7 bytes", '1', buffer,
                              c.capacity));
    EXPECT_STREQ(buffer, c.field) << "capacity " << c.capacity;
    // Bytes from the stated capacity onwards must still hold the fill, which shows that nothing
    // was written past the limit.
    for (std::size_t i = c.capacity; i < sizeof buffer; ++i) {
      EXPECT_EQ(buffer[i], '#') << "capacity " << c.capacity << ", byte " << i;
    }
  }
  // The last field is cut the same way.
  char buffer[4];
  EXPECT_TRUE(matchTemplate("Remote %1", "Remote 2:5020/1", '1', buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "2:5");
}

// With no room even for a terminator, the usual emptying is skipped too, and the match result is
// unaffected.
TEST(TemplateMatch, BufferOfNoCapacityIsLeftAlone) {
  char buffer[4] = "abc";
  EXPECT_TRUE(matchTemplate("Remote %1", "Remote 2:5020/1", '1', buffer, 0));
  EXPECT_STREQ(buffer, "abc");
}

// Ten characters are skipped: eight of time and two blanks. A line of ten or fewer gives empty
// text.
TEST(MessageText, StartsAtTheEleventhCharacter) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"12:34:56  Session ended", "Session ended"},
      {"12:34:56  x", "x"},
      {"12:34:56  ", ""},
      {"12:34:56 ", ""},
      {"", ""},
  };
  for (const auto& [line, text] : cases) {
    EXPECT_EQ(messageText(line), text) << "line \"" << line << "\"";
  }
}

// Both offline templates fit "Mailer going offline", the first by capturing "going offline".
CategoryTable sampleTable() {
  CategoryTable table;
  table.templates[kCategorySessionEnd] = {"Session ended normally", "Session aborted: %1"};
  table.templates[kCategoryOffline] = {"Mailer %1", "Mailer going offline"};
  return table;
}

// matchesCategory shortens the caller's view, so each row checks the line afterwards as well as
// the answer.
TEST(CategoryMatch, LineEndIsCutBeforeMatching) {
  const CategoryTable table = sampleTable();
  struct Case {
    std::string_view line;
    bool matches;
    std::string_view lineAfter;
  };
  // Any run of CR and LF at the end is cut, whatever its order, while a CR inside the line and a
  // trailing blank stay and spoil the match. A line made up solely of such characters is left as
  // it was.
  const std::vector<Case> cases = {
      {"12:00:00  Session ended normally\r\n", true, "12:00:00  Session ended normally"},
      {"12:00:00  Session ended normally\n", true, "12:00:00  Session ended normally"},
      {"12:00:00  Session ended normally\n\r\n\r", true, "12:00:00  Session ended normally"},
      {"12:00:00  Session ended normally", true, "12:00:00  Session ended normally"},
      {"12:00:00  Session ended normally \n", false, "12:00:00  Session ended normally "},
      {"12:00:00  Session\r ended normally\n", false, "12:00:00  Session\r ended normally"},
      {"12:00:00  Session aborted: \r\n", true, "12:00:00  Session aborted: "},
      {"12:00:00  \r\n", false, "12:00:00  "},
      {"x\n", false, "x"},
      {"\r\n", false, "\r\n"},
      {"\n\n\r", false, "\n\n\r"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // A copy, because the call changes its argument while the row is const and is still needed for
    // the failure message.
    std::string_view line = c.line;
    EXPECT_EQ(matchesCategory(line, table, kCategorySessionEnd), c.matches)
        << "line \"" << c.line << "\"";
    EXPECT_EQ(line, c.lineAfter) << "line \"" << c.line << "\"";
  }
}

TEST(CategoryMatch, AnyTemplateOfTheCategoryMatches) {
  const CategoryTable table = sampleTable();
  struct Case {
    std::string_view line;
    int category;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"12:00:00  Session ended normally", kCategorySessionEnd, true},
      {"12:00:00  Session aborted: carrier lost", kCategorySessionEnd, true},
      {"12:00:00  Session refused", kCategorySessionEnd, false},
      {"12:00:00  Mailer going offline", kCategoryOffline, true},  // both match
      {"12:00:00  Mailer going offline", kCategorySessionEnd, false},
      {"12:00:00  Session ended normally", kCategoryOutgoingCall, false},  // no templates
      {"12:00:00  Session ended normally", kCategoryTransferMark, false},
  };
  for (const Case& c : cases) {
    std::string_view line = c.line;
    EXPECT_EQ(matchesCategory(line, table, c.category), c.matches)
        << "line \"" << c.line << "\", category " << c.category;
  }
}

// The cut happens regardless of whether there is anything to match, so callers get the line
// without its end even on a false result.
TEST(CategoryMatch, CategoryWithoutTemplatesStillCutsTheLineEnd) {
  const CategoryTable table;
  std::string_view line = "12:00:00  Waiting for calls\r\n";
  EXPECT_FALSE(matchesCategory(line, table, kCategoryNotConsulted));
  EXPECT_EQ(line, "12:00:00  Waiting for calls");
}

TEST(CategoryMatch, MatchesAgainstTheMessageTextOnly) {
  CategoryTable table;
  table.templates[kCategorySessionStart] = {"Handshake started"};
  // The first ten columns are not part of what is matched, whatever they hold.
  std::string_view line = "Handshake started";
  // Skipping ten characters leaves "started", which does not fit the template.
  EXPECT_FALSE(matchesCategory(line, table, kCategorySessionStart));
  line = "xxxxxxxxxxHandshake started\n";
  EXPECT_TRUE(matchesCategory(line, table, kCategorySessionStart));
}

}  // namespace
}  // namespace quillmet
