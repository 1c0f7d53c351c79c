/*
 * Draws the page's section on calls and sessions with remote systems: a bar chart, a table with
 * totals, a key to the numbered end reasons and, where links are expected, a table of those
 * without a session. writeLinksSection runs these steps in page order, and the helpers write their
 * markup straight to the output, so moving a call moves its piece of the page. The figures arrive
 * already computed and are not changed here. The order of figures.reasons ties together the R1, R2
 * headings, the cells beneath them and the key, so all three must walk it alike.
 */
#include <algorithm>
#include <cstdint>

#include "report/html_parts.h"
#include "report/html_report.h"

namespace quillmet::html {

namespace {

// The link chart: a bar per address that was called, its answered calls
// and then its failed ones, as long as its calls; kLinkBarRow high each.
constexpr int kLinkLabelWidth = 190;
// The length of the longest bar; the others are scaled to it.
constexpr int kLinkBarArea = 440;
// Room to the right of the longest bar for its count text.
constexpr int kLinkCountWidth = 130;
// The bar starts 4 units down its row and is 14 high, which leaves 4 below it.
constexpr int kLinkBarRow = 22;
constexpr int kLinkBarHeight = 14;
constexpr int kLinkChartWidth = kLinkLabelWidth + kLinkBarArea + kLinkCountWidth;

// The text parts are escaped and converted from CP437. The mark is written directly, as that
// conversion works byte by byte and would garble a character of several bytes.
void writeWording(ReportOutput& out, std::string_view templateText) {
  forEachWordingPart(
      templateText, [&out](std::string_view text) { writeHtmlText(out, text); },
      [&out] { out.write(kUnicodeFieldMark); });
}

// most must be above zero, as it divides, and no less than the record's calls, or the bar would
// run into the count text.
void writeLinkBar(ReportOutput& out, int row, std::int32_t most, const LinkRecord& record) {
  char address[kFtnAddressTextSize];
  formatFtnAddress(record.address, address);
  const int y = row * kLinkBarRow;
  // Calls are taken as 64 bits so that the product with the bar area cannot overflow. Widths are
  // cut to whole units, so 2 calls against a most of 1000 leave no bar, just the text.
  const auto widthOf = [most](std::int64_t calls) {
    return static_cast<long>(calls * kLinkBarArea / most);
  };
  const long answered = widthOf(record.answeredCalls);
  // The failed part is drawn as the rest of this width, not scaled by itself, so the two parts end
  // exactly where the calls do. With 3 of 7 calls answered and a most of 7, they are 188 and 252
  // units; scaling the 4 failures alone would give 251.
  const long all = widthOf(record.calls);
  out.print("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>", kLinkLabelWidth - 8, y + 15,
            address);
  out.print("<rect class=\"k-out\" x=\"%d\" y=\"%d\" width=\"%ld\" height=\"%d\"><title>%s: %ld "
            "answered</title></rect>",
            kLinkLabelWidth, y + 4, answered, kLinkBarHeight, address,
            static_cast<long>(record.answeredCalls));
  out.print("<rect class=\"k-fail\" x=\"%ld\" y=\"%d\" width=\"%ld\" height=\"%d\"><title>%s: %ld "
            "failed</title></rect>",
            kLinkLabelWidth + answered, y + 4, all - answered, kLinkBarHeight, address,
            static_cast<long>(record.failedCalls()));
  out.print("<text x=\"%ld\" y=\"%d\">%ld of %ld failed</text>\n", kLinkLabelWidth + all + 8,
            y + 15, static_cast<long>(record.failedCalls()), static_cast<long>(record.calls));
}

// Goes through the records twice, because the scale and the height of the drawing must be known
// before the first bar is written.
void writeLinkChart(ReportOutput& out, const DayReport& day, const LinkFigures& figures) {
  std::int32_t most = 0;
  int called = 0;
  for (const LinkRecord* record : figures.records) {
    // Systems that were not called get no bar, though the table still lists them.
    if (record->calls <= 0) continue;
    most = std::max(most, record->calls);
    ++called;
  }
  // Returning here also ensures that most is at least 1 when the bars divide by it.
  if (called == 0) {
    out.print("<p class=\"muted\">No outgoing calls.</p>\n");
    return;
  }
  // Three called addresses give a height of 3 * 22 + 4 = 70 units.
  out.print("<figure>\n<svg class=\"chart\" viewBox=\"0 0 %d %d\" role=\"img\" "
            "aria-label=\"Failed calls per address on %s\">\n",
            kLinkChartWidth, called * kLinkBarRow + 4, day.title());
  // Counts drawn bars, not records, so skipped systems leave no gaps. The test below must match
  // the one in the first pass, or bars would fall outside the drawing.
  int row = 0;
  for (const LinkRecord* record : figures.records) {
    if (record->calls > 0) writeLinkBar(out, row++, most, *record);
  }
  out.print("</svg>\n<figcaption><ul class=\"legend\"><li><span class=\"swatch k-out\"></span>"
            "Answered</li><li><span class=\"swatch k-fail\"></span>Failed</li></ul></figcaption>\n"
            "</figure>\n");
}

// Serves both the rows and the totals in the foot. The order of the counts must follow the
// headings in writeLinksSection, with one cell per reason after them.
void writeLinkCells(ReportOutput& out, const LinkRecord& record, const LinkFigures& figures) {
  for (const std::int32_t count : {record.calls, record.answeredCalls, record.failedCalls(),
                                   record.incomingSessions, record.outgoingSessions,
                                   record.abandonedSessions}) {
    writeNumberCell(out, count);
  }
  for (std::size_t i = 0; i < figures.reasons.size(); ++i) {
    writeNumberCell(out, figures.sessionsEndedBy(record, i));
  }
}

// Shared by both tables and matched by writeLastContactCells. A column added here needs a cell
// there and a wider colspan in the foot of the links table.
constexpr const char kLastContactHeadings[] =
    "<th scope=\"col\">Last session</th><th scope=\"col\">Last failed call</th>"
    "<th scope=\"col\" class=\"num\">Fails in a row</th>";

void writeContactCell(ReportOutput& out, std::int64_t time) {
  // Zero stands for no contact; as a sort key it puts "never" before any time after 1970.
  if (time == 0) {
    out.print("<td data-sort=\"0\" class=\"muted\">never</td>");
    return;
  }
  char iso[kIsoTimeSize];
  char shown[kContactTimeSize];
  formatIsoLocalTime(time, iso);
  formatContactTime(time, shown);
  out.print("<td data-sort=\"%lld\"><time datetime=\"%s\">%s</time></td>",
            static_cast<long long>(time), iso, shown);
}

// A null record, which a missing link may have, still fills its three columns: "never" twice and a
// streak of 0.
void writeLastContactCells(ReportOutput& out, const LinkRecord* record) {
  writeContactCell(out, record != nullptr ? record->lastSessionTime : 0);
  writeContactCell(out, record != nullptr ? record->lastFailedCallTime : 0);
  writeNumberCell(out, record != nullptr ? record->failureStreak : 0);
}

void writeMissingLinks(ReportOutput& out, const DayReport& day, const LinkFigures& figures) {
  out.print("<h3 id=\"expected-links\">Expected links without a session</h3>\n");
  // The heading stays when nothing is missing, so the reader sees that the links were checked.
  if (figures.missing.empty()) {
    out.print("<p class=\"muted\">Every expected link held a session.</p>\n");
    return;
  }
  out.print("<div class=\"scroll\"><table class=\"links\" id=\"expected-table\">\n<thead><tr>"
            "<th scope=\"col\">Address</th>%s</tr></thead>\n<tbody>\n",
            kLastContactHeadings);
  for (const MissingLink& link : figures.missing) {
    out.print("<tr>");
    writeAddressCell(out, link.address, day.names);
    writeLastContactCells(out, link.record);
    out.print("</tr>\n");
  }
  out.print("</tbody>\n</table></div>\n");
}

}  // namespace

void writeLinksSection(ReportOutput& out, const DayReport& day, const LinkFigures& figures) {
  out.print("<section id=\"links\">\n<h2>Link health <small>calls and sessions per remote "
            "system</small></h2>\n");
  writeLinkChart(out, day, figures);
  out.print("<div class=\"scroll\"><table class=\"links\" id=\"links-table\">\n<thead><tr>"
            "<th scope=\"col\">Address</th><th scope=\"col\" class=\"num\">Calls</th>"
            "<th scope=\"col\" class=\"num\">Answered</th><th scope=\"col\" class=\"num\">Failed</th>"
            "<th scope=\"col\" class=\"num\">In</th><th scope=\"col\" class=\"num\">Out</th>"
            "<th scope=\"col\" class=\"num\">Abandoned</th>");
  // The wordings are too long for column headings, so a number stands in and the wording becomes
  // its title. writeWording escapes quotes, which lets it write inside the attribute.
  for (std::size_t i = 0; i < figures.reasons.size(); ++i) {
    out.print("<th scope=\"col\" class=\"num\"><abbr title=\"");
    writeWording(out, figures.reasons[i].templateText);
    out.print("\">R%d</abbr></th>", static_cast<int>(i + 1));
  }
  out.print("%s</tr></thead>\n<tbody>\n", kLastContactHeadings);
  for (const LinkRecord* record : figures.records) {
    out.print("<tr>");
    writeAddressCell(out, record->address, day.names);
    writeLinkCells(out, *record, figures);
    writeLastContactCells(out, record);
    out.print("</tr>\n");
  }
  out.print("</tbody>\n<tfoot><tr><th scope=\"row\">%ld systems</th>",
            static_cast<long>(figures.addresses));
  // The totals are a record like the others, so the same cells line up under the columns.
  writeLinkCells(out, figures.totals, figures);
  // Last contacts and streaks have no sum, so one empty cell spans their three columns.
  out.print("<td colspan=\"3\"></td></tr></tfoot>\n</table></div>\n");
  if (!figures.reasons.empty()) {
    out.print("<ul class=\"reasons\">\n");
    // Repeats the wordings as visible text, for readers who cannot hover over a heading, as on
    // paper.
    for (std::size_t i = 0; i < figures.reasons.size(); ++i) {
      out.print("<li><b>R%d</b> ", static_cast<int>(i + 1));
      writeWording(out, figures.reasons[i].templateText);
      out.print("</li>\n");
    }
    out.print("</ul>\n");
  }
  // Tells a station that expects no links, which gets no such part, from one whose expected links
  // all held a session, which gets a line saying so.
  if (figures.expectsLinks) writeMissingLinks(out, day, figures);
  out.print("</section>\n");
}

}  // namespace quillmet::html
