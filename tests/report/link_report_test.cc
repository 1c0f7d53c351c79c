/*
 * Checks the link report on the console: the table of calls and sessions, the legend of the
 * reasons, the last contacts, the column widths and the pauses. Tests count calls and sessions
 * into a LinkRecordList, directly or through recordsOf, and pair it with a CategoryTable of
 * session-end texts. computeLinkFigures turns the two into figures, which the print functions
 * write to a captured report. Sessions name their ending by its position in the CategoryTable,
 * while the report numbers only the endings that occurred, from R1 on. Tests that measure lines
 * capture raw bytes, where one byte is one column.
 */
#include "report/link_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report/reports.h"
#include "support/scan_fixture.h"
#include "support/captured_report.h"
#include "support/day_fixture.h"
#include "support/fake_console.h"
#include "support/table_frame.h"

namespace quillmet {
namespace {

using testing::CapturedReport;
using testing::splitLines;


// One row of input for recordsOf. Failed calls have no field, as the report works them out from
// calls and answered calls.
struct Counts {
  FtnAddress address;
  int calls = 0;
  int answered = 0;
  int incoming = 0;
  int outgoing = 0;
  int abandoned = 0;
  std::vector<int> endings;  // sessions per end template, incoming ones first
};

// Turns rows of totals into single counts. The sessions come from the endings, and a running
// number across them decides the direction: as long as it is below incoming, a session is
// incoming. With incoming 1 and endings {2, 0, 1}, the first session of ending 0 is incoming,
// while its second and the one of ending 2 are outgoing.
LinkRecordList recordsOf(std::initializer_list<Counts> rows) {
  LinkRecordList links;
  for (const Counts& row : rows) {
    for (int i = 0; i < row.calls; ++i) links.countCall(row.address);
    for (int i = 0; i < row.answered; ++i) links.countAnsweredCall(row.address);
    for (int i = 0; i < row.abandoned; ++i) links.countAbandonedSession(row.address);
    int session = 0;
    for (std::size_t end = 0; end < row.endings.size(); ++end) {
      // The session number goes up together with i but is not reset with it, so the split between
      // the directions carries on from one ending to the next.
      for (int i = 0; i < row.endings[end]; ++i, ++session) {
        links.countSession(row.address, session >= row.incoming, static_cast<int>(end));
      }
    }
  }
  return links;
}

// An EXPECT, because an ASSERT cannot be used in a function that returns a value.
LinkFigures figuresOf(const LinkRecordList& links, const CategoryTable& categories) {
  LinkFigures figures;
  EXPECT_TRUE(computeLinkFigures(links, categories, figures));
  return figures;
}

// Prints the table and the legend without the last contacts. With toUtf8 a frame character takes
// several bytes, which suits expected texts written in this file; without it each character is one
// byte, so that size() gives the columns.
std::string linkReport(const LinkRecordList& links, const CategoryTable& categories,
                       bool toUtf8 = true, ColumnWidths widths = ColumnWidths::fixed) {
  CapturedReport report(toUtf8);
  testing::FakeConsole console;
  printLinkReport(report.out, console, figuresOf(links, categories), "3 Apr 2001", widths);
  return report.text();
}

// The report's last part, as it follows the table on a page of its own.
std::string lastContacts(const LinkRecordList& links, const CategoryTable& categories,
                         const ExpectedLinks* expected = nullptr) {
  // Raw bytes, so the expected text gives the frame as single-byte escapes.
  CapturedReport report(false);
  testing::FakeConsole console;
  LinkFigures figures;
  EXPECT_TRUE(computeLinkFigures(links, categories, figures, expected));
  printLastContacts(report.out, console, figures, "3 Apr 2001", 0);
  return report.text();
}

TEST(LinkReport, ShowsTheTableAndTheLegendOfTheReasonsThatOccurred) {
  const CategoryTable categories =
      testing::sessionEndMessages({{1098, "Session ended normally"},
                   {1115, "Session aborted: carrier lost"},
                   {1154, "Handshake failed: %1"},
                   {2070, "Session ended: %1 after %2"}});
  // Given out of order on purpose, as the report sorts by address. The last address has no
  // session, and none of them uses position 1.
  const LinkRecordList links = recordsOf({
      {{2, 5020, 52, 0}, 3, 2, 0, 2, 0, {2, 0, 0, 0}},
      {{1, 234, 56, 0}, 0, 0, 1, 0, 0, {0, 0, 0, 1}},
      {{0, 0, 0, 0}, 0, 0, 1, 0, 2, {0, 0, 1, 0}},
      {{2, 5020, 2110, 12}, 1, 0, 0, 0, 0, {}},
  });
  // Position 1 has neither a column nor a line in the legend, so positions 2 and 3 become R2 and
  // R3. Fail is calls less answered calls, 3 - 2 = 1 for 2:5020/52, and the count after "Total:"
  // is the number of addresses.
  const std::string expected =
      "Link health for 3 Apr 2001\n"
      "┌──────────────┬─────┬─────┬─────┬─────┬─────┬─────┬─────┬─────┬─────┐\n"
      "│Address       │Calls│Conn │Fail │In   │Out  │Aband│R1   │R2   │R3   │\n"
      "├──────────────┼─────┼─────┼─────┼─────┼─────┼─────┼─────┼─────┼─────┤\n"
      "│0:0/0         │    0│    0│    0│    1│    0│    2│    0│    1│    0│\n"
      "│1:234/56      │    0│    0│    0│    1│    0│    0│    0│    0│    1│\n"
      "│2:5020/52     │    3│    2│    1│    0│    2│    0│    2│    0│    0│\n"
      "│2:5020/2110.12│    1│    0│    1│    0│    0│    0│    0│    0│    0│\n"
      "├──────────────┼─────┼─────┼─────┼─────┼─────┼─────┼─────┼─────┼─────┤\n"
      "│Total: 4      │    4│    2│    2│    2│    2│    2│    2│    1│    1│\n"
      "└──────────────┴─────┴─────┴─────┴─────┴─────┴─────┴─────┴─────┴─────┘\n"
      "\n"
      "Session ends:\n"
      "R1  Session ended normally\n"
      "R2  Handshake failed: ...\n"
      "R3  Session ended: ... after ...\n"
      "\n";
  EXPECT_EQ(linkReport(links, categories), expected);
}

// With no session there is no reason either, so the R columns and the legend are both gone, though
// the file has a message.
TEST(LinkReport, WithoutRecordsShowsTheFramesAndZeroTotals) {
  const std::string expected =
      "Link health for 3 Apr 2001\n"
      "┌──────────────┬─────┬─────┬─────┬─────┬─────┬─────┐\n"
      "│Address       │Calls│Conn │Fail │In   │Out  │Aband│\n"
      "├──────────────┼─────┼─────┼─────┼─────┼─────┼─────┤\n"
      "├──────────────┼─────┼─────┼─────┼─────┼─────┼─────┤\n"
      "│Total: 0      │    0│    0│    0│    0│    0│    0│\n"
      "└──────────────┴─────┴─────┴─────┴─────┴─────┴─────┘\n"
      "\n";
  EXPECT_EQ(linkReport(LinkRecordList(), testing::sessionEndMessages({{1098, "Session ended normally"}})),
            expected);
}

// Every session-end message of a file, and counts of five digits: the
// reasons go on in blocks of their own below the calls and sessions, and
// no line is wider than 79 columns.
TEST(LinkReport, LongReasonListsAndFiveDigitCountsStayWithinTheWidth) {
  // Filled by hand. Texts and message ids belong together by position, so each pass must add to
  // both lists.
  CategoryTable categories;
  for (int i = 0; i < 28; ++i) {
    categories.templates[kCategorySessionEnd].push_back("Session end number " + std::to_string(i));
    categories.messageIds[kCategorySessionEnd].push_back(static_cast<std::uint16_t>(2000 + i));
  }
  // 99,999 sessions: the first nine reasons ended 10,000 or more each.
  const FtnAddress address{32767, 32767, 32767, 32767};
  // The address, at 23 characters, is far longer than its column of 14.
  LinkRecordList links;
  for (int end = 0; end < 28; ++end) {
    // Each of the first nine endings gets a count of its own, 10000 to 10008, so that a column in
    // the wrong place would be noticed.
    const int sessions = end < 9 ? 10000 + end : 1;
    for (int i = 0; i < sessions; ++i) links.countSession(address, false, end);
  }
  // Fills up to 99999 sessions. The first nine endings make 90036 and the other nineteen one each,
  // so 9944 more go to the last one, which then has 9945.
  for (int i = 0; i < 99999 - 90036 - 19; ++i) links.countSession(address, false, 27);
  for (int i = 0; i < 99999; ++i) {
    links.countCall(address);
    links.countAbandonedSession(address);
    // Leaves 99999 - 10000 = 89999 failed calls, so that column has five digits as well.
    if (i < 10000) links.countAnsweredCall(address);
  }
  const std::string text = linkReport(links, categories, false);
  const std::vector<std::string> lines = splitLines(text);
  std::vector<std::string> headers;
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 79u) << line;
    // The literal is split because the A of "Address", and likewise the digits of the address
    // below, would otherwise be read as part of the hex escape.
    if (line.starts_with("\xB3" "Address")) headers.push_back(line);
    if (line.starts_with("\xB3" "32767:")) rows.push_back(line);
  }
  // The calls and sessions alone, then the reasons in blocks of ten, nine
  // and nine.
  ASSERT_EQ(headers.size(), 4u);
  EXPECT_EQ(headers[0], "\xB3" "Address       \xB3" "Calls\xB3" "Conn \xB3" "Fail \xB3" "In   \xB3"
                        "Out  \xB3" "Aband\xB3");
  EXPECT_EQ(headers[1].substr(0, 28), "\xB3" "Address       \xB3" "R1   \xB3" "R2   \xB3");
  // The address with its frame takes 16 characters and each count 6, so ten counts make 16 + 60 =
  // 76. An eleventh would make 82, past the limit of 79.
  EXPECT_EQ(headers[1].size(), 76u);
  EXPECT_EQ(headers[1].substr(70), "R10  \xB3");
  EXPECT_EQ(headers[2].substr(16, 6), "R11  \xB3");
  // Nine columns, 16 + 54 = 70. The 28 reasons are spread as evenly as three blocks allow, instead
  // of ten, ten and eight.
  EXPECT_EQ(headers[2].size(), 70u);
  EXPECT_EQ(headers[3].substr(16, 6), "R20  \xB3");
  EXPECT_EQ(headers[3].substr(64), "R28  \xB3");
  // The long address is cut with a pointer; the counts fill their columns.
  ASSERT_EQ(rows.size(), 4u);
  // The first 14 characters of the address fill the column, and the pointer \x10 takes the place
  // of the frame line after them, so the row stays as wide as the others.
  EXPECT_EQ(rows[0], "\xB3" "32767:32767/32\x10" "99999\xB3" "10000\xB3" "89999\xB3" "99999\xB3"
                     "    0\xB3" "99999\xB3");
  EXPECT_EQ(rows[1], "\xB3" "32767:32767/32\x10" "10000\xB3" "10001\xB3" "10002\xB3" "10003\xB3"
                     "10004\xB3" "10005\xB3" "10006\xB3" "10007\xB3" "10008\xB3" "    1\xB3");
  EXPECT_EQ(rows[3].substr(16), "    1\xB3    1\xB3    1\xB3    1\xB3    1\xB3    1\xB3"
                                "    1\xB3    1\xB3 9945\xB3");
  // The blocks of reasons have this title, the first block has the report's own.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Session ends for 3 Apr 2001"), 3);
  EXPECT_NE(text.find("\xB3" "Total: 1      \xB3" "99999\xB3"), std::string::npos);
  const std::size_t legend = text.find("Session ends:\n");
  ASSERT_NE(legend, std::string::npos);
  EXPECT_NE(text.find("R1  Session end number 0\nR2  Session end number 1\n", legend),
            std::string::npos);
  // Labels are padded to four characters, so the wordings line up for R1 and R28 alike.
  EXPECT_NE(text.find("R28 Session end number 27\n", legend), std::string::npos);
}

// A period's counts pass five places: its columns widen to them, every
// line of a block keeps the frame, and the blocks hold fewer columns so
// that they stay within 79. Counts that fit keep the day's layout.
TEST(LinkReport, APeriodsColumnsAreAsWideAsItsCounts) {
  // Each case is measured against the day's layout. A table of ten columns of five places is 76
  // wide, so a single column of six still fits. In a block of reasons at six places only nine
  // columns fit, 16 + 9 * 7 = 79, so nineteen reasons take three blocks instead of two.
  const struct {
    const char* name;
    int calls;           // of 2:5020/52, a third of them answered
    int firstReason;     // sessions of 2:5020/52 that ended with the first reason
    int reasons;         // that occurred, each at least once
    std::size_t tables;  // the calls and sessions, and the blocks of reasons
    const char* wideFigure;
  } cases[] = {
      {"five places", 99999, 99997, 19, 3, nullptr},
      {"six places of calls", 123456, 7, 4, 1, "\xB3" "123456\xB3"},
      {"six places of a reason", 7, 100000, 19, 4, "\xB3" "100000\xB3"},
      {"six places of the total", 99999, 99999, 1, 1, "\xB3" "100001\xB3"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    CategoryTable categories;
    for (int i = 0; i < testCase.reasons; ++i) {
      categories.templates[kCategorySessionEnd].push_back("End " + std::to_string(i));
      categories.messageIds[kCategorySessionEnd].push_back(static_cast<std::uint16_t>(2000 + i));
    }
    LinkRecordList links;
    const FtnAddress busy{2, 5020, 52, 0};
    for (int i = 0; i < testCase.calls; ++i) {
      links.countCall(busy);
      // A third, rounded up: 123456 calls give 41152 answered and 82304 failed, both still of five
      // places.
      if (i % 3 == 0) links.countAnsweredCall(busy);
    }
    for (int i = 0; i < testCase.firstReason; ++i) links.countSession(busy, false, 0);
    // One session for each of the other reasons, so that all of them occur and get a column.
    for (int end = 1; end < testCase.reasons; ++end) links.countSession(busy, true, end);
    // A second address adds two sessions to the first reason. With 99999 of the busy one the total
    // is 100001, so the line of totals alone needs six places; with 99997 it is 99999 and still
    // fits.
    for (int i = 0; i < 2; ++i) links.countSession({1, 234, 56, 0}, true, 0);

    const std::string day = linkReport(links, categories, false);
    const std::string period = linkReport(links, categories, false, ColumnWidths::fitFigures);
    const std::vector<std::string> lines = splitLines(period);
    const std::vector<std::vector<std::string>> tables = testing::tablesIn(lines);
    // Must hold before the loop and the front() below.
    ASSERT_EQ(tables.size(), testCase.tables);
    for (const std::vector<std::string>& table : tables) {
      EXPECT_EQ(testing::frameFault(table), "");
      EXPECT_LE(table.front().size(), 79u);
    }
    if (testCase.wideFigure == nullptr) {
      // With figures that fit, the two ways of choosing widths must give the same text to the last
      // byte.
      EXPECT_EQ(period, day);
    } else {
      EXPECT_NE(period.find(testCase.wideFigure), std::string::npos) << period;
      // The fixed widths must break the frame for the same figures. That shows both that the case
      // needs wider columns and that frameFault notices a broken frame.
      EXPECT_NE(testing::frameFault(testing::tablesIn(splitLines(day)).front()), "");
    }
  }
}

TEST(LinkReport, ReasonsThatDidNotOccurAreLeftOut) {
  const CategoryTable categories = testing::sessionEndMessages(
      {{1098, "Never seen"}, {1115, "Second"}, {1119, "Never seen either"}, {2028, "Fourth"}});
  // Two incoming sessions, one each for positions 1 and 3.
  const LinkRecordList links = recordsOf({{{1, 1, 1, 0}, 0, 0, 2, 0, 0, {0, 1, 0, 1}}});
  const std::string text = linkReport(links, categories);
  // Covers both unused messages, as the second begins with the same words.
  EXPECT_EQ(text.find("Never seen"), std::string::npos);
  EXPECT_NE(text.find("R1  Second\nR2  Fourth\n"), std::string::npos) << text;
  EXPECT_NE(text.find("│Aband│R1   │R2   │\n"), std::string::npos) << text;

  const LinkFigures figures = figuresOf(links, categories);
  const std::vector<EndReason>& reasons = figures.reasons;
  ASSERT_EQ(reasons.size(), 2u);
  // The figures keep the position in the CategoryTable, 1 and 3, while the labels R1 and R2 come
  // from the place in this list.
  EXPECT_EQ(reasons[0].sessionEnd, 1);
  EXPECT_EQ(reasons[0].messageId, 1115);
  EXPECT_EQ(reasons[1].sessionEnd, 3);
  EXPECT_EQ(reasons[1].messageId, 2028);
  EXPECT_EQ(reasons[1].templateText, "Fourth");
}

// A percent sign with a digit after it is a field and becomes the mark; any other percent sign
// stays. In "5%%1" the first sign is followed by another one and is kept, and the second begins
// the field, which gives "5%...".
TEST(LinkReport, WordingShowsEachFieldAsTheMark) {
  const struct {
    const char* templateText;
    const char* wording;
  } cases[] = {
      {"Session ended normally", "Session ended normally"},
      {"Handshake failed: %1", "Handshake failed: ..."},
      {"%1 closed after %2 seconds", "... closed after ... seconds"},
      {"%1%2", "......"},
      {"50% off", "50% off"},
      {"5%%1", "5%..."},
      {"ends in %", "ends in %"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wordingOf(c.templateText, "..."), c.wording) << c.templateText;
  }
}

// The language file is the station's own, but the report must not let a
// text of it drive the terminal, nor run past the report's width.
TEST(LinkReport, LegendShowsNoControlBytesAndCutsLongWordings) {
  // 115 characters, so that the line cannot fit even without its label.
  const std::string longWording = "Session ended: " + std::string(100, 'x');
  const CategoryTable categories =
      testing::sessionEndMessages({{1098, "\x1B[2J\x1B]0;owned\x07 %1\r\n\x7F"}, {1115, longWording.c_str()}});
  const LinkRecordList links = recordsOf({{{1, 1, 1, 0}, 0, 0, 2, 0, 0, {1, 1}}});
  const std::vector<std::string> lines = splitLines(linkReport(links, categories, false));
  ASSERT_GE(lines.size(), 3u);
  // Each control byte becomes one question mark, the line end and 0x7F included: the three at the
  // end are \r, \n and \x7F. A message therefore cannot begin a line of its own in the report.
  EXPECT_EQ(lines[lines.size() - 3], "R1  ?[2J?]0;owned? ...???");
  const std::string& cut = lines[lines.size() - 2];
  // Exactly the full width, with the pointer as the last character and not after it.
  EXPECT_EQ(cut.size(), 79u);
  EXPECT_EQ(cut.substr(0, 19), "R2  Session ended: ");
  EXPECT_EQ(cut.back(), '\x10');
  EXPECT_EQ(lines.back(), "");
}

// The last contact of every address, and the expected links that held no
// session with theirs: one named only by failed calls, one never named.
TEST(LinkReport, ShowsTheLastContactsAndTheExpectedLinksWithoutASession) {
  // The contacts are printed in local time, so the zone must be fixed before the report is made.
  const testing::LocalZone zone("UTC0");
  const CategoryTable categories = testing::sessionEndMessages({{1098, "Session ended normally"}});
  LinkRecordList links;
  const FtnAddress held{2, 5020, 52, 0};
  const FtnAddress failing{2, 5020, 2110, 12};
  // 3 Apr 2001 09:07 and 17:45 UTC.
  links.countSession(held, true, 0);
  // Counting a session does not give it a time; that is noted by a call of its own, and without it
  // the column would read "never".
  links.noteSessionHeld(held, 986288820);
  // Three failures noted one after another, with no session held between them, make the streak of
  // 3.
  for (int i = 0; i < 3; ++i) {
    links.countCall(failing);
    links.noteFailedCall(failing, 986319900);
  }
  // The order of this text is kept in the second table, where 2:5020/2110.12 comes before
  // 1:234/56, unlike the sorted records of the first.
  const ExpectedLinks expected = parseExpectedLinks("2:5020/52\n2:5020/2110.12\n1:234/56\n");
  const std::string text = lastContacts(links, categories, &expected);
  // The first table holds only addresses with a record, so 1:234/56 is missing there. It appears
  // among the expected links with "never" twice and a streak of 0.
  EXPECT_EQ(text,
            "Last contact for 3 Apr 2001\n"
            "\xDA" + std::string(14, '\xC4') + "\xC2" + std::string(17, '\xC4') + "\xC2" +
                std::string(17, '\xC4') + "\xC2" + std::string(6, '\xC4') + "\xBF\n"
            "\xB3" "Address       \xB3Last session     \xB3Last failed call \xB3Streak\xB3\n"
            "\xC3" + std::string(14, '\xC4') + "\xC5" + std::string(17, '\xC4') + "\xC5" +
                std::string(17, '\xC4') + "\xC5" + std::string(6, '\xC4') + "\xB4\n"
            "\xB3" "2:5020/52     \xB3" "3 Apr 2001 09:07 \xB3never            \xB3     0\xB3\n"
            "\xB3" "2:5020/2110.12\xB3never            \xB3" "3 Apr 2001 17:45 \xB3     3\xB3\n"
            "\xC0" + std::string(14, '\xC4') + "\xC1" + std::string(17, '\xC4') + "\xC1" +
                std::string(17, '\xC4') + "\xC1" + std::string(6, '\xC4') + "\xD9\n"
            "\n"
            "Expected links without a session for 3 Apr 2001\n"
            "\xDA" + std::string(14, '\xC4') + "\xC2" + std::string(17, '\xC4') + "\xC2" +
                std::string(17, '\xC4') + "\xC2" + std::string(6, '\xC4') + "\xBF\n"
            "\xB3" "Address       \xB3Last session     \xB3Last failed call \xB3Streak\xB3\n"
            "\xC3" + std::string(14, '\xC4') + "\xC5" + std::string(17, '\xC4') + "\xC5" +
                std::string(17, '\xC4') + "\xC5" + std::string(6, '\xC4') + "\xB4\n"
            "\xB3" "2:5020/2110.12\xB3never            \xB3" "3 Apr 2001 17:45 \xB3     3\xB3\n"
            "\xB3" "1:234/56      \xB3never            \xB3never            \xB3     0\xB3\n"
            "\xC0" + std::string(14, '\xC4') + "\xC1" + std::string(17, '\xC4') + "\xC1" +
                std::string(17, '\xC4') + "\xC1" + std::string(6, '\xC4') + "\xD9\n"
            "\n");
  // Every expected link that held a session: the section says so.
  const ExpectedLinks allHeld = parseExpectedLinks("2:5020/52\n");
  // The sentence takes the place of the table, so that an empty result cannot be mistaken for a
  // section left out.
  EXPECT_NE(lastContacts(links, categories, &allHeld)
                .find("Expected links without a session for 3 Apr 2001\n"
                      "Every expected link held a session.\n"),
            std::string::npos);
}

// Notes how many report lines had been printed at each key stroke.
class PagingConsole : public testing::FakeConsole {
 public:
  // Keeps a reference only, so the report must be made before the console and outlive it.
  explicit PagingConsole(CapturedReport& report) : report_(report) {}
  // Lets the base class handle the key first, then counts the line ends printed so far. A pause
  // thus leaves behind the place in the report where it happened.
  void readKey() override {
    FakeConsole::readKey();
    const std::string text = report_.text();
    linesAtKey.push_back(std::count(text.begin(), text.end(), '\n'));
  }
  std::vector<long> linesAtKey;

 private:
  CapturedReport& report_;
};

TEST(LinkReport, PausesBeforeALineThatWouldTakeTheLastRow) {
  // Twelve reasons and the six columns of calls and sessions do not fit one table, and the reasons
  // alone exceed ten columns, so they make two blocks of their own.
  CategoryTable categories;
  for (int i = 0; i < 12; ++i) {
    categories.templates[kCategorySessionEnd].push_back("End " + std::to_string(i));
    categories.messageIds[kCategorySessionEnd].push_back(static_cast<std::uint16_t>(2000 + i));
  }
  LinkRecordList links;
  for (std::int16_t node = 1; node <= 30; ++node) {
    for (int end = 0; end < 12; ++end) links.countSession({2, 5020, node, 0}, false, end);
  }
  const struct {
    const char* name;
    int rows;
    bool terminals;
    std::vector<long> linesAtKey;
  } cases[] = {
      // Three blocks of 30 rows, 37, 38 and 38 lines, a legend of 12
      // reasons and the empty lines around it: 128 lines.
      {"25 rows", 25, true, {24, 48, 72, 96, 120}},
      {"50 rows", 50, true, {49, 98}},
      {"4 rows", 4, true, {}},
      {"redirected", 25, false, {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    CapturedReport report;
    PagingConsole console(report);
    console.rows = testCase.rows;
    console.outputIsTerminal = testCase.terminals;
    console.inputIsTerminal = testCase.terminals;
    printLinkReport(report.out, console, figuresOf(links, categories), "3 Apr 2001");
    EXPECT_EQ(console.linesAtKey, testCase.linesAtKey);
    // The same count with and without pauses, so nothing of a prompt may end up in the report.
    EXPECT_EQ(splitLines(report.text()).size(), 128u);
    // Without a terminal nobody could answer a prompt, so none may be shown.
    if (!testCase.terminals) {
      EXPECT_EQ(console.terminal, "");
    }
  }
}

// The link report comes after the reports of the show-list, with the pause
// that would follow the last of them.
TEST(ReportRoutine, LinkReportComesLastWithThePauseOfTheReportBeforeIt) {
  const CategoryTable categories = testing::sessionEndMessages({{1098, "Session ended normally"}});
  const LinkRecordList links = recordsOf({{{2, 5020, 1, 0}, 1, 1, 0, 1, 0, {1}}});
  const LinkFigures data = figuresOf(links, categories);
  // On 25 rows one key is read after each chosen report, four for "gwtm". On 36 rows the graph's
  // pause falls away, which leaves three, and none for "g" alone. With no report chosen there is
  // nothing to pause after.
  const struct {
    const char* reports;
    int rows;
    int keys;
  } cases[] = {
      {"gwtm", 25, 4}, {"gwtm", 36, 3}, {"g", 25, 1}, {"g", 36, 0},
      {"w", 25, 1},    {"t", 25, 1},    {"m", 25, 1}, {"", 25, 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(std::string("/") + testCase.reports + " on " + std::to_string(testCase.rows));
    const std::string chosen = testCase.reports;
    ShowOptions options;
    options.showGraph = chosen.find('g') != std::string::npos;
    options.showWorkLoad = chosen.find('w') != std::string::npos;
    options.showTraffic = chosen.find('t') != std::string::npos;
    options.showMailers = chosen.find('m') != std::string::npos;
    // Left empty: only the order of the reports and the number of pauses matter here.
    HourTable hours;
    TrafficRecordList sessions;
    CapturedReport report;
    testing::FakeConsole console;
    console.rows = testCase.rows;
    // Both ends must be terminals, otherwise no key would be read and the counts below would all
    // be 0.
    console.outputIsTerminal = console.inputIsTerminal = true;
    ReportContext context{report.out, console, options, &data};
    printReports(context, hours, sessions, "3 Apr 2001", 0, "address");
    EXPECT_EQ(console.keysRead, testCase.keys);
    const std::string text = report.text();
    const std::size_t title = text.find("Link health for 3 Apr 2001\n");
    // Must stop the test here, as substr with npos throws.
    ASSERT_NE(title, std::string::npos);
    // Compares up to the end of the text, so the last contacts must follow the link report
    // directly and nothing may come after them. Both parts are printed again as raw bytes to match
    // this capture.
    EXPECT_EQ(text.substr(title),
              linkReport(links, categories, false) + lastContacts(links, categories));
  }
}

}  // namespace
}  // namespace quillmet
