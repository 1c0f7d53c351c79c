/*
 * Prints the chosen reports of a day or a period in a fixed order, and stops for a key between
 * them. Figures are computed from the hours or the records and handed to the printers; the link
 * report comes last, when its figures are there. A table pauses after itself only if another table
 * is to follow, while the link report's pause is made just before it. The pauses made here go
 * through pauseForKey, which does nothing unless input and output are both terminals.
 */
#include <cstdio>

#include "report/link_report.h"
#include "report/reports.h"

namespace quillmet {

namespace {

// A graph and the report after it fit on one screen of 36 rows or more.
constexpr int kRowsForGraphAndMore = 36;

// On 25 rows the graph is held for a key; on 36 or more the next report follows at once. The
// terminal test comes first, so that only a real screen is asked for its size.
void pauseAfterGraph(Console& console, const ShowOptions& options) {
  const bool anotherReport =
      options.showWorkLoad || options.showTraffic || options.showMailers || options.showDaily;
  if (!anotherReport || !bothAreTerminals(console)) return;
  if (console.screenRows() < kRowsForGraphAndMore) pauseForKey(console);
}

// The link report follows the others with the pause that would follow the
// last of them.
void pauseBeforeLinkReport(Console& console, const ShowOptions& options) {
  // The last table makes no pause after itself, so it is made here; after the graph alone the row
  // limit decides.
  if (options.showWorkLoad || options.showTraffic || options.showMailers || options.showDaily) {
    pauseForKey(console);
  } else if (options.showGraph && bothAreTerminals(console) &&
             console.screenRows() < kRowsForGraphAndMore) {
    pauseForKey(console);
  }
}

}  // namespace

bool bothAreTerminals(Console& console) {
  return console.isTerminal(StandardStream::output) &&
         console.isTerminal(StandardStream::input);
}

void pauseForKey(Console& console) {
  if (!bothAreTerminals(console)) return;
  // Report text must be on the screen before the prompt that stands below it.
  console.flushAll();
  console.consoleWrite("Press any key to continue...");
  // The prompt has no line end, so it is flushed before readKey waits; otherwise it could stay
  // unseen in a buffer.
  console.flushAll();
  console.readKey();
  // The 40 blanks cover the 28 characters of the prompt, and the last return puts the cursor back
  // at the line's start. With the terminator this takes 43 of the 48 bytes.
  char eraser[48];
  std::snprintf(eraser, sizeof eraser, "\r%40s\r", "");
  console.consoleWrite(eraser);
}

void writeNewline(ReportOutput& out) { out.write("\n"); }

void printReports(ReportContext& context, const HourTable& hours,
                  const TrafficRecordList& records, const char* startDateText, int startHour,
                  const char* sortKeyName) {
  const ShowOptions& options = context.options;
  if (options.showGraph) {
    printWorkloadGraph(context.out, hours, startDateText, startHour);
    pauseAfterGraph(context.console, options);
  }
  if (options.showWorkLoad) {
    printWorkloadTable(context.out, computeWorkloadTotals(hours), startDateText);
    // A pause here with no table to follow would add a second one before the link report.
    if (options.showTraffic || options.showMailers) pauseForKey(context.console);
  }
  if (options.showTraffic) {
    printTrafficTable(context.out, context.console, records, startDateText, sortKeyName);
    if (options.showMailers) pauseForKey(context.console);
  }
  if (options.showMailers) {
    printMailerTable(context.out, computeMailerUsage(records), startDateText);
  }
  if (context.links != nullptr) {
    pauseBeforeLinkReport(context.console, options);
    // The count of lines is passed on, so that the last contacts can go on with the page the link
    // report began.
    const int linesOnPage =
        printLinkReport(context.out, context.console, *context.links, startDateText);
    printLastContacts(context.out, context.console, *context.links, startDateText, linesOnPage);
  }
}

void printPeriodReports(ReportContext& context, const Period& period,
                        const TrafficRecordList& records, const char* sortKeyName) {
  const ShowOptions& options = context.options;
  const int days = static_cast<int>(period.days.size());
  // A period of one day prints its tables as the run of that day does.
  const ColumnWidths widths = days > 1 ? ColumnWidths::fitFigures : ColumnWidths::fixed;
  const HourColumns columns = periodColumns(period);
  if (options.showGraph) {
    // front() and back() need a period of at least one day.
    const DayWindow& first = period.days.front().window;
    printWorkloadGraph(context.out, columns, days, first.startDateText,
                       period.days.back().window.startDateText, first.startHour);
    pauseAfterGraph(context.console, options);
  }
  if (options.showWorkLoad) {
    printWorkloadTable(context.out, computeWorkloadTotals(columns, days),
                       period.days.front().window.startDateText,
                       period.days.back().window.startDateText, days);
    if (options.showTraffic || options.showMailers || options.showDaily) {
      pauseForKey(context.console);
    }
  }
  if (options.showTraffic) {
    printTrafficTable(context.out, context.console, records, period.title, sortKeyName, widths);
    if (options.showMailers || options.showDaily) pauseForKey(context.console);
  }
  if (options.showMailers) {
    printMailerTable(context.out, computeMailerUsage(records), period.title);
    if (options.showDaily) pauseForKey(context.console);
  }
  if (options.showDaily) printDailySummary(context.out, computeDailySummary(period), period.title);
  if (context.links != nullptr) {
    pauseBeforeLinkReport(context.console, options);
    const int linesOnPage =
        printLinkReport(context.out, context.console, *context.links, period.title, widths);
    printLastContacts(context.out, context.console, *context.links, period.title, linesOnPage);
  }
}

}  // namespace quillmet
