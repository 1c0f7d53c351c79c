// The link report: per remote address, the calls made and how many failed,
// the sessions held and how they ended, with the end reasons worded as the
// language file words its session-end messages.
#ifndef QUILLMET_REPORT_LINK_REPORT_H_
#define QUILLMET_REPORT_LINK_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "day/day_window.h"
#include "day/expected_links.h"
#include "day/link_records.h"
#include "lang/language_file.h"
#include "platform/platform.h"
#include "report/report_output.h"
#include "report/text_table.h"

namespace quillmet {

// A session-end message that ended at least one session.
struct EndReason {
  int sessionEnd = 0;             // its template's index in the category
  std::uint16_t messageId = 0;    // the mailer's message number
  std::string_view templateText;  // as the language file words it
};

// An expected link that held no session in the days read, and its record
// there, or else in the history (nullptr: neither names it).
struct MissingLink {
  FtnAddress address;
  const LinkRecord* record = nullptr;
};

// What the link report and the documents show, computed from the records
// and the language file before anything is printed, so that printing
// takes no memory. The records and the table must outlive it.
struct LinkFigures {
  std::vector<const LinkRecord*> records;  // in address order
  std::int32_t addresses = 0;
  LinkRecord totals;  // the sums over all records, endings by template index
  // The reasons that occurred, in the language file's order: the reports
  // number them from 1 in this order.
  std::vector<EndReason> reasons;
  // With a list of expected links: those that held no session, in the
  // list's order.
  bool expectsLinks = false;
  std::vector<MissingLink> missing;

  // The sessions of a record that ended with the reason of that number - 1.
  std::int32_t sessionsEndedBy(const LinkRecord& record, std::size_t reason) const {
    return record.sessionsEndedBy(static_cast<std::size_t>(reasons[reason].sessionEnd));
  }
};

// False when there is not memory enough for the figures. An expected link
// that the records do not name takes its last contact from the history,
// where one is given: the days before the ones read.
bool computeLinkFigures(const LinkRecordList& records, const CategoryTable& categories,
                        LinkFigures& figures, const ExpectedLinks* expected = nullptr,
                        const LinkRecordList* history = nullptr);

// Room for "31 Dec 2026 23:59" and its terminator, or "never".
inline constexpr std::size_t kContactTimeSize = kDateTextSize + 6;

// The local date and time of a last contact, to the minute: "5 Mar 2000
// 09:07"; "never" for none (0).
void formatContactTime(std::int64_t time, char (&text)[kContactTimeSize]);

// The parts of a template's wording in their order: literal(text) for each
// run of ordinary characters, field() for each field ("%" and a digit).
template <typename Literal, typename Field>
void forEachWordingPart(std::string_view templateText, Literal literal, Field field) {
  std::size_t start = 0;
  for (std::size_t at = 0; at + 1 < templateText.size(); ++at) {
    if (templateText[at] != '%' || templateText[at + 1] < '0' || templateText[at + 1] > '9') {
      continue;
    }
    if (at > start) literal(templateText.substr(start, at - start));
    field();
    start = at + 2;
    ++at;
  }
  if (start < templateText.size()) literal(templateText.substr(start));
}

// The template's text with each field shown as the mark.
std::string wordingOf(std::string_view templateText, std::string_view fieldMark);

// How a field of a reason shows: in the text report, whose code page 437
// has no ellipsis, and in the JSON document and the page.
inline constexpr std::string_view kTextFieldMark = "...";
inline constexpr std::string_view kUnicodeFieldMark = "\xE2\x80\xA6";  // U+2026, in UTF-8

// Prints the link report: the table, in blocks of columns that each stay
// within 79 columns, and the legend of the end reasons below it. Pauses
// before a line that would take the screen's last row, when standard
// output and standard input are terminals. A day's counts have five
// places; a wider one pushes the rest of its line out. Returns the lines on
// the page since the last pause.
int printLinkReport(ReportOutput& out, Console& console, const LinkFigures& figures,
                    const char* startDateText);
// With ColumnWidths::fitFigures every column is as wide as its counts
// need, and the blocks hold as many columns as fit in 79.
int printLinkReport(ReportOutput& out, Console& console, const LinkFigures& figures,
                    const char* startDateText, ColumnWidths widths);

// The link report's last part, going on from its table with that many
// lines on the page: the last contact of each address, and with a list of
// expected links, those that held no session.
void printLastContacts(ReportOutput& out, Console& console, const LinkFigures& figures,
                       const char* startDateText, int linesOnPage);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_LINK_REPORT_H_
