#include <algorithm>
#include <cstdint>

#include "report/html_parts.h"
#include "report/html_report.h"

namespace quillmet::html {

namespace {

// The link chart: a bar per address that was called, its answered calls
// and then its failed ones, as long as its calls; kLinkBarRow high each.
constexpr int kLinkLabelWidth = 190;
constexpr int kLinkBarArea = 440;
constexpr int kLinkCountWidth = 130;
constexpr int kLinkBarRow = 22;
constexpr int kLinkBarHeight = 14;
constexpr int kLinkChartWidth = kLinkLabelWidth + kLinkBarArea + kLinkCountWidth;

void writeWording(ReportOutput& out, std::string_view templateText) {
  forEachWordingPart(
      templateText, [&out](std::string_view text) { writeHtmlText(out, text); },
      [&out] { out.write(kUnicodeFieldMark); });
}

void writeLinkBar(ReportOutput& out, int row, std::int32_t most, const LinkRecord& record) {
  char address[kFtnAddressTextSize];
  formatFtnAddress(record.address, address);
  const int y = row * kLinkBarRow;
  const auto widthOf = [most](std::int64_t calls) {
    return static_cast<long>(calls * kLinkBarArea / most);
  };
  const long answered = widthOf(record.answeredCalls);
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

void writeLinkChart(ReportOutput& out, const DayReport& day, const LinkFigures& figures) {
  std::int32_t most = 0;
  int called = 0;
  for (const LinkRecord* record : figures.records) {
    if (record->calls <= 0) continue;
    most = std::max(most, record->calls);
    ++called;
  }
  if (called == 0) {
    out.print("<p class=\"muted\">No outgoing calls.</p>\n");
    return;
  }
  out.print("<figure>\n<svg class=\"chart\" viewBox=\"0 0 %d %d\" role=\"img\" "
            "aria-label=\"Failed calls per address on %s\">\n",
            kLinkChartWidth, called * kLinkBarRow + 4, day.title());
  int row = 0;
  for (const LinkRecord* record : figures.records) {
    if (record->calls > 0) writeLinkBar(out, row++, most, *record);
  }
  out.print("</svg>\n<figcaption><ul class=\"legend\"><li><span class=\"swatch k-out\"></span>"
            "Answered</li><li><span class=\"swatch k-fail\"></span>Failed</li></ul></figcaption>\n"
            "</figure>\n");
}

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
  for (std::size_t i = 0; i < figures.reasons.size(); ++i) {
    out.print("<th scope=\"col\" class=\"num\"><abbr title=\"");
    writeWording(out, figures.reasons[i].templateText);
    out.print("\">R%d</abbr></th>", static_cast<int>(i + 1));
  }
  out.print("</tr></thead>\n<tbody>\n");
  for (const LinkRecord* record : figures.records) {
    char address[kFtnAddressTextSize];
    formatFtnAddress(record->address, address);
    out.print("<tr><td data-sort=\"");
    writeAddressKey(out, record->address);
    out.print("\">%s</td>", address);
    writeLinkCells(out, *record, figures);
    out.print("</tr>\n");
  }
  out.print("</tbody>\n<tfoot><tr><th scope=\"row\">%ld systems</th>",
            static_cast<long>(figures.addresses));
  writeLinkCells(out, figures.totals, figures);
  out.print("</tr></tfoot>\n</table></div>\n");
  if (!figures.reasons.empty()) {
    out.print("<ul class=\"reasons\">\n");
    for (std::size_t i = 0; i < figures.reasons.size(); ++i) {
      out.print("<li><b>R%d</b> ", static_cast<int>(i + 1));
      writeWording(out, figures.reasons[i].templateText);
      out.print("</li>\n");
    }
    out.print("</ul>\n");
  }
  out.print("</section>\n");
}

}  // namespace quillmet::html
