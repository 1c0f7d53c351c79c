/*
 * Checks the prepared matchers, CompiledTemplate and CategoryMatcher, against the plain functions
 * matchTemplate and matchesCategory, which serve as the reference. Most tests draw templates and
 * texts from a seeded generator, run both sides on the same input and compare the result and the
 * extracted fields. Output buffers usually start as "junk", so a field that one side clears and
 * the other leaves alone shows up as a difference. The drawn tests also count the interesting
 * cases and fail if there are too few, since agreement on texts that never match would prove
 * little.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lang/matcher.h"

namespace quillmet {
namespace {

// Small alphabets make placeholders, repeated literals and near-misses
// frequent, which is where a prepared matcher could differ from the plain one.
class Draw {
 public:
  // The same seed gives the same sequence, so a failure can be repeated. Adding, removing or
  // moving a draw in a test changes all the inputs after it, and with them the counts checked at
  // its end.
  explicit Draw(std::uint64_t seed) : state_(seed) {}
  // The state moves on by a fixed odd step and wraps at 64 bits, so it takes every value once
  // before it repeats. The shifts and multiplications work on a copy and never feed back into the
  // state.
  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The length runs from 0 to maxLength inclusive, so empty texts occur. alphabetSize must not be
  // 0 and must leave out the terminating zero, or zero bytes would get into the texts.
  std::string text(const char* alphabet, std::size_t alphabetSize, std::size_t maxLength) {
    std::string result(next() % (maxLength + 1), ' ');
    for (char& c : result) c = alphabet[next() % alphabetSize];
    return result;
  }
  // A text written after the template, its fields filled in, and now and
  // then cut short or with a byte changed: matches and near misses.
  std::string textAfter(const std::string& templateText, const char* alphabet,
                        std::size_t alphabetSize) {
    std::string result;
    for (std::size_t i = 0; i < templateText.size(); ++i) {
      // A percent sign counts only with a digit after it; in "%a", or at the very end, it is
      // copied as an ordinary character.
      const bool placeholder = templateText[i] == '%' && i + 1 < templateText.size() &&
                               templateText[i + 1] >= '0' && templateText[i + 1] <= '9';
      if (!placeholder) {
        result += templateText[i];
        continue;
      }
      // Each field becomes 0 to 3 drawn characters, so "a%1b" may turn into "ab" or "axbb". The
      // same number used twice gets two separate fillings.
      result += text(alphabet, alphabetSize, 3);
      // Steps over the digit; the loop's own increment has the percent sign.
      ++i;
    }
    // One draw in four cuts the text, one in four changes a byte and the other half leave it as it
    // was filled in.
    switch (next() % 4) {
      // The added 1 allows the full length, so this may cut nothing, and it keeps the divisor from
      // being 0 for an empty text.
      case 0: result.resize(next() % (result.size() + 1)); break;
      case 1:
        // The check for empty avoids a remainder by zero. The right side of an assignment is
        // evaluated first, so the letter is drawn before the position; splitting this line the
        // other way round would change the sequence. The new byte may equal the old one.
        if (!result.empty()) result[next() % result.size()] = alphabet[next() % alphabetSize];
        break;
      default: break;
    }
    return result;
  }

 private:
  std::uint64_t state_;
};

TEST(CompiledTemplate, AgreesWithTheTemplateMatcher) {
  // The sizes passed to the draws, 7 and 6, are the lengths of these strings without their
  // terminating zero and must follow any change to them.
  constexpr char kTemplateAlphabet[] = "ab %12x";
  constexpr char kTextAlphabet[] = "ab %1x";
  Draw draw(20261222);
  int matched = 0;
  for (int round = 0; round < 200000; ++round) {
    const std::string templateText = draw.text(kTemplateAlphabet, 7, 9);
    const std::string text = draw.text(kTextAlphabet, 6, 10);
    const CompiledTemplate compiled(templateText);
    const bool expected = matchTemplate(templateText, text);
    ASSERT_EQ(compiled.match(text), expected) << "template [" << templateText << "] text [" << text << "]";
    // What the literal tree hands on: texts that begin with the leading literal.
    const std::size_t leading = compiled.leadingLiteral().size();
    // matchAfterLeadingLiteral may be called only when the text does begin with the literal. It is
    // still given the whole text, not the part after the literal.
    if (text.substr(0, leading) == compiled.leadingLiteral()) {
      ASSERT_EQ(compiled.matchAfterLeadingLiteral(text), expected) << templateText << " / " << text;
    }
    matched += expected ? 1 : 0;
    {
      char want1[8] = "junk";
      char want2[8] = "junk";
      // The reference takes out one field per call, while the prepared matcher fills both in a
      // single pass below; the results must be the same, also where the match fails partway.
      matchTemplate(templateText, text, '1', want1, sizeof want1);
      matchTemplate(templateText, text, '2', want2, sizeof want2);
      char got1[8] = "junk";
      char got2[8] = "junk";
      const FieldRequest both[] = {{'1', got1, sizeof got1}, {'2', got2, sizeof got2}};
      ASSERT_EQ(compiled.match(text, both), expected) << templateText << " / " << text;
      ASSERT_STREQ(got1, want1) << templateText << " / " << text;
      ASSERT_STREQ(got2, want2) << templateText << " / " << text;
    }
    for (const char field : {'1', '2'}) {
      // A capacity of 3 leaves room for two characters and the terminating zero, so longer fields
      // are cut; 16 holds any field, as the texts have at most 10 characters.
      for (const std::size_t capacity : {std::size_t{3}, std::size_t{16}}) {
        char want[16] = "junk";
        char got[16] = "junk";
        const bool wantResult = matchTemplate(templateText, text, field, want, capacity);
        const bool gotResult = compiled.match(text, field, got, capacity);
        ASSERT_EQ(gotResult, wantResult) << templateText << " / " << text;
        ASSERT_STREQ(got, want) << "field " << field << " of [" << templateText << "] in ["
                                << text << "], capacity " << capacity;
      }
    }
  }
  EXPECT_GT(matched, 1000) << "the draw should match often enough to mean something";
}

TEST(CategoryMatcher, AgreesWithTheCategoryTest) {
  CategoryTable table;
  table.templates[1] = {"Calling %1 (%2)", "Dialing %1"};
  table.templates[3] = {"Session ended normally", "Session ended: %1", "%1 closed"};
  table.templates[7] = {"Sent %1 bytes, received %2 bytes"};
  const CategoryMatcher matcher(table);
  // The lines end in "\\r\\n", "\\n" or nothing, and some are shorter than the ten characters of
  // time and spaces that stand before a message. The ones with an extra "!" or "." are near misses
  // of a template's end.
  const char* lines[] = {
      "10:00:00  Calling 2:5020/52 (555)\r\n",
      "10:00:00  Calling 2:5020/52\n",
      "10:00:00  Dialing 1:1/1",
      "10:00:00  Session ended normally\n",
      "10:00:00  Session ended normally!\n",
      "10:00:00  Session ended: busy\n",
      "10:00:00  Line closed\n",
      "10:00:00  Sent 10 bytes, received 20 bytes\n",
      "10:00:00  Sent 10 bytes, received 20 bytes.\n",
      "10:00:00  \n",
      "\r\n",
      "short\n",
      "",
  };
  for (const char* text : lines) {
    for (int category = 0; category < kCategoryCount; ++category) {
      // Both functions take the view by reference and may shorten it at the line end, so each side
      // gets its own, made anew for each category. The second check below compares what is left of
      // them.
      std::string_view plain = text;
      std::string_view prepared = text;
      EXPECT_EQ(matcher.matches(prepared, category), matchesCategory(plain, table, category))
          << text << " in category " << category;
      EXPECT_EQ(prepared, plain) << "line end handling differs for " << text;
    }
  }
}

// Drawn tables over a small alphabet give literals that share one or two
// first bytes and labels of a byte, where a walk starts from the node its
// first two bytes lead to, and texts of a byte or two.
TEST(CategoryMatcher, AgreesWithTheCategoryTestOnDrawnTables) {
  constexpr char kTemplateAlphabet[] = "ab %1";
  constexpr char kTextAlphabet[] = "ab x";
  Draw draw(20240317);
  int matched = 0;
  for (int round = 0; round < 2000; ++round) {
    CategoryTable table;
    for (int category = 1; category <= 4; ++category) {
      // From 0 to 3 templates for each category, and a drawn template may itself be empty.
      const std::size_t count = draw.next() % 4;
      for (std::size_t i = 0; i < count; ++i) {
        table.templates[static_cast<std::size_t>(category)].push_back(
            draw.text(kTemplateAlphabet, 5, 6));
      }
    }
    const CategoryMatcher matcher(table);
    for (int line = 0; line < 40; ++line) {
      const auto& templates = table.templates[1 + draw.next() % 4];
      // A category without templates has nothing to write a text after, so it gets a free draw; so
      // does about one in three of the others. The check for empty comes first and spares the draw
      // behind it, so the sequence depends on the table.
      const std::string message =
          templates.empty() || draw.next() % 3 == 0
              ? draw.text(kTextAlphabet, 4, 5)
              : draw.textAfter(templates[draw.next() % templates.size()], kTextAlphabet, 4);
      const std::string text = "10:00:00  " + message;
      for (int category = 1; category <= 4; ++category) {
        std::string_view plain = text;
        std::string_view prepared = text;
        const bool expected = matchesCategory(plain, table, category);
        ASSERT_EQ(matcher.matches(prepared, category), expected)
            << "[" << message << "] in category " << category;
        matched += expected ? 1 : 0;
      }
    }
  }
  EXPECT_GT(matched, 1000) << "the draw should match often enough to mean something";
}

TEST(CategoryMatcher, FieldsComeFromTheFirstTemplateEvenWhenItFails) {
  CategoryTable table;
  table.templates[7] = {"Sent %1 bytes, received %2 bytes", "Got %1 and %2"};
  const CategoryMatcher matcher(table);
  // The small second buffer has room for three characters, so "20000" arrives as "200" while the
  // match still succeeds.
  char sent[24];
  char received[4];
  const FieldRequest both[] = {{'1', sent, sizeof sent}, {'2', received, sizeof received}};
  EXPECT_TRUE(matcher.matchFirstTemplate(7, "Sent 10 bytes, received 20000 bytes", both));
  EXPECT_STREQ(sent, "10");
  EXPECT_STREQ(received, "200");
  // The first field is known before the end of the text proves too short.
  EXPECT_FALSE(matcher.matchFirstTemplate(7, "Sent 10 bytes, received 2", both));
  EXPECT_STREQ(sent, "10");
  EXPECT_STREQ(received, "");
  // This text fits the second template of the category, but only the first is tried: the result is
  // false and the field of the earlier call is cleared.
  EXPECT_FALSE(matcher.matchFirstTemplate(7, "Got 10 and 20", both));
  EXPECT_STREQ(sent, "");
  // A category with no templates gives false and also clears the requested fields.
  EXPECT_FALSE(matcher.matchFirstTemplate(5, "anything", both));
  EXPECT_STREQ(sent, "");
}

// The fields of a match as spans: each number's is what a buffer big
// enough for the whole text would hold after a match for it alone.
TEST(CompiledTemplate, SpansHoldTheFieldsTheBuffersWould) {
  constexpr char kTemplateAlphabet[] = "ab %123x";
  constexpr char kTextAlphabet[] = "ab %1x";
  Draw draw(20261225);
  int withField = 0;
  for (int round = 0; round < 100000; ++round) {
    const std::string templateText = draw.text(kTemplateAlphabet, 8, 10);
    const std::string text = draw.textAfter(templateText, kTextAlphabet, 6);
    const CompiledTemplate compiled(templateText);
    MatchFields spans;
    // Fills all ten fields beforehand, so the match has to overwrite or clear each one, even those
    // its template doesn't name.
    for (unsigned index = 0; index < 10; ++index) spans.set(index, "junk");
    const bool matched = compiled.match(text, spans);
    ASSERT_EQ(matched, matchTemplate(templateText, text)) << templateText << " / " << text;
    const bool beginsAsTemplate = text.starts_with(compiled.leadingLiteral());
    MatchFields walked;
    if (beginsAsTemplate) {
      ASSERT_EQ(compiled.matchAfterLeadingLiteral(text, walked), matched)
          << templateText << " / " << text;
    }
    for (char number = '0'; number <= '9'; ++number) {
      // Large enough for any text here: a template of 10 characters holds at most five
      // placeholders, which fill in to at most 15 characters, so the reference never cuts a field.
      char buffer[64] = "junk";
      matchTemplate(templateText, text, number, buffer, sizeof buffer);
      // The fields are read by their digit character, '0' to '9', but set above by an index from 0
      // to 9.
      ASSERT_EQ(spans[number], buffer)
          << "field " << number << " of [" << templateText << "] in [" << text << "]";
      if (beginsAsTemplate) {
        ASSERT_EQ(walked[number], buffer) << templateText << " / " << text;
      }
      withField += buffer[0] != '\0' ? 1 : 0;
    }
  }
  EXPECT_GT(withField, 5000) << "the draw should fill fields often enough to mean something";
}

// The walk that tests the categories takes out the fields of each matched
// category's first template, whichever of its templates matched, and the
// fields a failed first template found before it failed.
TEST(CategoryMatcher, WalkTakesTheFieldsOfTheFirstTemplate) {
  constexpr char kTemplateAlphabet[] = "ab %12";
  constexpr char kTextAlphabet[] = "ab 1";
  // Bits 1 and 3 ask for the fields of those categories. Templates also go to category 2, which is
  // thus matched without having its fields asked for.
  constexpr std::uint32_t kWithFields = 1u << 1 | 1u << 3;
  Draw draw(20261226);
  int firstFailed = 0;
  for (int round = 0; round < 3000; ++round) {
    CategoryTable table;
    for (int i = 0; i < 6; ++i) {
      const std::string templateText = draw.text(kTemplateAlphabet, 6, 6);
      if (templateText.empty()) continue;
      table.templates[static_cast<std::size_t>(1 + draw.next() % 3)].push_back(templateText);
    }
    const CategoryMatcher matcher(table);
    for (int probe = 0; probe < 20; ++probe) {
      const std::string text = draw.text(kTextAlphabet, 4, 8);
      CategoryFields fields;
      // The mask 0x7FF has bits 0 to 10 set, one for each category to test. This call takes the
      // bare message, while matchesCategory below needs a line with the time in front.
      const std::uint32_t found =
          matcher.matchingCategoriesOfText(text, 0x7FF, kWithFields, &fields);
      for (int category = 0; category < kCategoryCount; ++category) {
        const std::string line = "10:00:00  " + text;
        std::string_view plain = line;
        ASSERT_EQ(((found >> category) & 1u) != 0, matchesCategory(plain, table, category))
            << "text [" << text << "] in category " << category;
        // Goes on only for a category that both matched and had its fields asked for: with bits 1,
        // 2 and 3 found, the mask leaves 1 and 3, and 2 is passed over.
        if (((found & kWithFields) >> category & 1u) == 0) continue;
        // A category that matched has at least one template, so front() is valid here.
        const std::string& first = table.templates[static_cast<std::size_t>(category)].front();
        // The category matched, so a first template that fails means a later one did; the fields
        // must still be those of the first.
        firstFailed += matchTemplate(first, text) ? 0 : 1;
        for (char number = '0'; number <= '9'; ++number) {
          char buffer[16] = "junk";
          matchTemplate(first, text, number, buffer, sizeof buffer);
          ASSERT_EQ(fields[category][number], buffer)
              << "field " << number << " of [" << first << "] in [" << text << "], category "
              << category;
        }
      }
    }
  }
  EXPECT_GT(firstFailed, 1000) << "later templates should match where the first fails often enough";
}

// Which template of a category a text is: the first in the table's order
// that matches, whichever the tree of leading literals reaches first.
TEST(CategoryMatcher, FirstMatchingTemplateIsTheFirstInTheTablesOrder) {
  constexpr char kTemplateAlphabet[] = "ab %12";
  constexpr char kTextAlphabet[] = "ab 1";
  Draw draw(20261224);
  int found = 0;
  for (int round = 0; round < 3000; ++round) {
    CategoryTable table;
    for (int i = 0; i < 6; ++i) {
      const std::string templateText = draw.text(kTemplateAlphabet, 6, 6);
      if (templateText.empty()) continue;
      table.templates[static_cast<std::size_t>(draw.next() % 2 == 0 ? 3 : 1)].push_back(
          templateText);
    }
    const CategoryMatcher matcher(table);
    for (int probe = 0; probe < 20; ++probe) {
      const std::string text = draw.text(kTextAlphabet, 4, 7);
      for (const int category : {1, 3}) {
        const auto& templates = table.templates[static_cast<std::size_t>(category)];
        // The reference is a plain search in table order that stops at the first match; -1 stands
        // for none.
        int expected = -1;
        for (std::size_t i = 0; i < templates.size() && expected < 0; ++i) {
          if (matchTemplate(templates[i], text)) expected = static_cast<int>(i);
        }
        char field[8] = "junk";
        // Starts empty, not as "junk": when no template matches, the matcher must clear the
        // requested field.
        char want[8] = "";
        if (expected >= 0) {
          matchTemplate(templates[static_cast<std::size_t>(expected)], text, '1', want,
                        sizeof want);
        }
        const FieldRequest request{'1', field, sizeof field};
        ASSERT_EQ(matcher.firstMatchingTemplate(category, text, {&request, 1}), expected)
            << "text [" << text << "] in category " << category;
        ASSERT_STREQ(field, want) << "text [" << text << "] in category " << category;
        // Counts only matches past index 0, since those are the ones where an earlier template had
        // to be ruled out.
        found += expected > 0 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(found, 500) << "later templates should be the first match often enough";
  // A table without templates gives -1, and so does kCategoryCount, which is one past the last
  // category.
  const CategoryMatcher empty{CategoryTable()};
  EXPECT_EQ(empty.firstMatchingTemplate(3, "anything"), -1);
  EXPECT_EQ(empty.firstMatchingTemplate(kCategoryCount, "anything"), -1);
}

}  // namespace
}  // namespace quillmet
