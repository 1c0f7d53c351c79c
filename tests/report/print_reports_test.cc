/*
 * Tests the pause between reports and the routine that prints the chosen reports in sequence.
 * FakeConsole stands in for the terminal and logs flushes, text and key strokes, while
 * CapturedReport collects the report text; ReportConsole joins the two to tell which report was
 * last on the screen at a key stroke. RunInput supplies the same small stores to the report tests,
 * and showing turns letters into options. Together they settle when a pause is due, the fixed
 * order of the reports, and that printing leaves its input unchanged.
 */
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "report/reports.h"
#include "day/show_options.h"
#include "support/captured_report.h"
#include "support/fake_console.h"

namespace quillmet {
namespace {

using testing::CapturedReport;

// Returns to the start of the line, overwrites it with 40 blanks, more than the 28 characters of
// the prompt, and returns again so the next report starts in the first column.
const std::string kEraser = "\r" + std::string(40, ' ') + "\r";

TEST(Pause, PromptStandsBetweenFlushesAndIsErased) {
  testing::FakeConsole console;
  console.outputIsTerminal = true;
  console.inputIsTerminal = true;
  pauseForKey(console);
  // The first flush comes before the prompt and the second before the key is awaited, so the
  // prompt is on the screen while the program waits.
  EXPECT_EQ(console.terminal,
            "<flush>Press any key to continue...<flush><key>" + kEraser);
  EXPECT_EQ(console.keysRead, 1);
  pauseForKey(console);
  EXPECT_EQ(console.keysRead, 2);
}

TEST(Pause, NeedsTwoTerminals) {
  // The three combinations that lack at least one terminal; in these neither a prompt nor a key
  // read may happen, or a redirected run would wait for input.
  const bool cases[][2] = {{false, false}, {true, false}, {false, true}};
  for (const auto& [output, input] : cases) {
    testing::FakeConsole console;
    console.outputIsTerminal = output;
    console.inputIsTerminal = input;
    pauseForKey(console);
    EXPECT_EQ(console.terminal, "") << output << input;
    EXPECT_EQ(console.keysRead, 0) << output << input;
  }
}

// Names the report whose text stood last on the screen at each key stroke.
class ReportConsole : public testing::FakeConsole {
 public:
  // Only a reference is kept, so the report must outlive the console and is declared before it.
  explicit ReportConsole(CapturedReport& report) : report_(report) {}

  // Counts the queries so that a test can show the screen height was not even asked for.
  int screenRows() override {
    ++screenQueries;
    return FakeConsole::screenRows();
  }
  void readKey() override {
    // The base class goes first, so its log and key count stay as they are for a plain
    // FakeConsole.
    FakeConsole::readKey();
    pausedAfter.push_back(lastReport());
  }

  std::vector<std::string> pausedAfter;
  int screenQueries = 0;

 private:
  std::string lastReport() {
    const std::string text = report_.text();
    // Skips the line ends at the tail, including the empty line that closes a report, to reach the
    // last line with text.
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "nothing";
    const std::size_t start = text.rfind('\n', end) + 1;  // 0 when there is no line end
    const std::string lastLine = text.substr(start, end + 1 - start);
    // A report is recognised by how its last line begins. An unknown line is returned as it
    // stands, so a failed comparison shows what was there.
    if (lastLine.starts_with("     0   2")) return "graph";
    if (lastLine.starts_with("    \xC0")) return "work-load";
    if (lastLine.starts_with("Total traffic")) return "traffic";
    return lastLine;
  }

  CapturedReport& report_;
};

struct RunInput {
  HourTable hours;
  TrafficRecordList sessions;

  RunInput() {
    // Half an hour of outgoing call and half an hour offline fill slot 3; with the 1200 seconds in
    // slot 20 the totals are 30, 30 and 20 minutes.
    hours.slots[3] = HourSlot{1800, 0, 0, 0, 1800};
    hours.slots[20].incomingSession = 1200;
    for (std::int16_t node = 1; node <= 2; ++node) {
      TrafficRecord record;
      record.address = {2, 5020, node, 0};
      // Different amounts, 1000 and 2000, let a test notice if the records changed places.
      record.bytesSent = 1000 * node;
      record.transferSeconds = 10;
      record.sessions = 1;
      std::snprintf(record.mailer.name, sizeof record.mailer.name, "Qico");
      sessions.records.push_back(record);
    }
  }
};

// Letters may come in any order, since only their presence is tested; an empty string turns all
// four reports off.
ShowOptions showing(const char* reports) {
  ShowOptions options;
  const std::string chosen = reports;
  options.showGraph = chosen.find('g') != std::string::npos;
  options.showWorkLoad = chosen.find('w') != std::string::npos;
  options.showTraffic = chosen.find('t') != std::string::npos;
  options.showMailers = chosen.find('m') != std::string::npos;
  return options;
}

struct PauseCase {
  const char* reports;
  int rows;
  bool outputIsTerminal;
  bool inputIsTerminal;
  std::vector<std::string> pausedAfter;
};

TEST(ReportRoutine, PausesBetweenReportsOnATerminal) {
  // A pause falls between two reports, not after the last. On 25 rows each of them but the last is
  // followed by one; on 36 rows the graph and the work-load table share a screen, so "gw" has no
  // pause and "gwtm" first stops after the work-load table. At 35 rows the graph followed by the
  // mailer table still pauses.
  const PauseCase cases[] = {
      {"gwtm", 25, true, true, {"graph", "work-load", "traffic"}},
      {"gwtm", 36, true, true, {"work-load", "traffic"}},
      {"gw", 36, true, true, {}},
      {"gw", 25, true, true, {"graph"}},
      {"gm", 35, true, true, {"graph"}},
      {"g", 25, true, true, {}},
      {"wt", 25, true, true, {"work-load"}},
      {"w", 25, true, true, {}},
      {"tm", 25, true, true, {"traffic"}},
      {"m", 25, true, true, {}},
      {"gwtm", 25, true, false, {}},
      {"gwtm", 25, false, true, {}},
      {"gwtm", 25, false, false, {}},
  };
  for (const PauseCase& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.reports) + " on " + std::to_string(testCase.rows) +
                 " rows");
    // Stores, capture and console are new for each case, so key strokes and queries of one case
    // don't count in the next.
    RunInput input;
    CapturedReport report;
    ReportConsole console(report);
    console.rows = testCase.rows;
    console.outputIsTerminal = testCase.outputIsTerminal;
    console.inputIsTerminal = testCase.inputIsTerminal;
    const ShowOptions options = showing(testCase.reports);
    ReportContext context{report.out, console, options};
    printReports(context, input.hours, input.sessions, "3 Apr 2001", 7, "address");

    EXPECT_EQ(console.pausedAfter, testCase.pausedAfter);
    // Without two terminals the routine must leave the console alone altogether, including the
    // question of its height.
    if (!(testCase.outputIsTerminal && testCase.inputIsTerminal)) {
      EXPECT_EQ(console.terminal, "");
      EXPECT_EQ(console.screenQueries, 0);
    }
  }
}

// The first line of each report, in the fixed order of the reports.
const std::pair<char, const char*> kReportTitles[] = {
    {'g', "Busy\n"},
    {'w', "    \xDA"},
    {'t', "Traffic statistics for 3 Apr 2001 (sorted by address)\n"},
    {'m', "Mailer usage statistics for 3 Apr 2001\n"},
};

// The letters of the reports in the order their titles appear, each title
// counted wherever it stands at the start of a line.
std::string reportsPrinted(const std::string& text) {
  std::vector<std::pair<std::size_t, char>> found;
  for (const auto& [letter, title] : kReportTitles) {
    const std::string line = title;
    // Moving on by the length of the title keeps the search from finding the same place again.
    for (std::size_t at = 0; (at = text.find(line, at)) != std::string::npos; at += line.size()) {
      // A title counts only at the start of the text or after a line end, so the same words inside
      // a line are ignored.
      if (at == 0 || text[at - 1] == '\n') found.emplace_back(at, letter);
    }
  }
  // Pairs compare by position first, which turns the list from title order into printing order.
  std::sort(found.begin(), found.end());
  std::string letters;
  for (const auto& entry : found) letters += entry.second;
  return letters;
}

TEST(ReportRoutine, PrintsTheChosenReportsInTheirOrder) {
  // "gwtm" and "mtwg" must print alike: the options say which reports appear, not in what order.
  const char* const choices[] = {"gwtm", "mtwg", "wg", "tg", "mw", "m", "t", "w", "g", ""};
  const std::string order = "gwtm";
  for (const char* chosen : choices) {
    SCOPED_TRACE(chosen);
    std::string expected;
    for (char letter : order) {
      if (std::string(chosen).find(letter) != std::string::npos) expected += letter;
    }
    RunInput input;
    CapturedReport report;
    testing::FakeConsole console;
    const ShowOptions options = showing(chosen);
    ReportContext context{report.out, console, options};
    printReports(context, input.hours, input.sessions, "3 Apr 2001", 7, "address");
    const std::string text = report.text();
    EXPECT_EQ(reportsPrinted(text), expected);
    // Each report ends with an empty line; no report, no text.
    if (expected.empty()) {
      EXPECT_EQ(text, "");
    } else {
      EXPECT_TRUE(text.ends_with("\n\n"));
    }
    // The console is left as constructed, and even four reports in a row must cause no prompt on
    // it.
    EXPECT_EQ(console.terminal, "");
  }
}

// The graph drew its cells out of the hour table and the mailer table
// regrouped the records: a second print of the same stores differed.
TEST(ReportRoutine, PrintingLeavesTheStoresAsTheyWere) {
  RunInput input;
  testing::FakeConsole console;
  const ShowOptions options = showing("gwtm");
  CapturedReport first;
  ReportContext firstContext{first.out, console, options};
  printReports(firstContext, input.hours, input.sessions, "3 Apr 2001", 7, "address");
  CapturedReport second;
  ReportContext secondContext{second.out, console, options};
  printReports(secondContext, input.hours, input.sessions, "3 Apr 2001", 7, "address");
  // Both prints share the stores, the options and the console, so a difference could only come
  // from something the first print changed.
  EXPECT_EQ(second.text(), first.text());
  ASSERT_EQ(input.sessions.count(), 2);
  EXPECT_EQ(input.sessions.records[1].bytesSent, 2000);
  EXPECT_EQ(input.sessions.records[1].sessions, 1);
  EXPECT_EQ(input.hours.slots[3].outgoingCall, 1800);
  EXPECT_EQ(input.hours.slots[3].offline, 1800);
}

TEST(ReportRoutine, WorkLoadTableGetsTheTotalsWithoutTheGraph) {
  RunInput input;
  CapturedReport report;
  testing::FakeConsole console;
  const ShowOptions options = showing("w");
  ReportContext context{report.out, console, options};
  printReports(context, input.hours, input.sessions, "3 Apr 2001", 7, "address");

  // The expected text comes from printWorkloadTable itself, so this checks the totals passed to
  // it, in minutes, and not the layout: 1800 seconds give 30 and 1200 give 20.
  CapturedReport expected;
  // 30 minutes of call, 30 offline and 20 of incoming session.
  printWorkloadTable(expected.out, WorkloadTotals{30, 0, 20, 0, 30}, "3 Apr 2001");
  EXPECT_EQ(report.text(), expected.text());
}

}  // namespace
}  // namespace quillmet
