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

#include "day/link_records.h"
#include "lang/language_file.h"
#include "platform/platform.h"
#include "report/report_output.h"

namespace quillmet {

// What the link report reads: the records, and the language file whose
// session-end messages name the reasons.
struct LinkReportData {
  const LinkRecordList& records;
  const CategoryTable& categories;
};

// A session-end message that ended at least one session.
struct EndReason {
  int sessionEnd = 0;           // its template's index in the category
  std::uint16_t messageId = 0;  // the mailer's message number
  std::string wording;          // the template, each field shown as a mark
};

// The reasons that occurred in the records, in the language file's order,
// each field of their wording shown as fieldMark.
std::vector<EndReason> endReasonsThatOccurred(const LinkReportData& data,
                                              std::string_view fieldMark);

// The template's text with each field ("%" and a digit) shown as the mark.
std::string wordingOf(std::string_view templateText, std::string_view fieldMark);

// The sums over all records; endings by template index, as in a record.
struct LinkTotals {
  std::int32_t addresses = 0;
  LinkRecord sums;
};
LinkTotals computeLinkTotals(const LinkRecordList& records);

// How a field of a reason shows in the text report: code page 437 has no
// ellipsis.
inline constexpr std::string_view kTextFieldMark = "...";

// Prints the link report: the table, in blocks of columns that each stay
// within 79 columns, and the legend of the end reasons below it. Pauses
// before a line that would take the screen's last row, when standard
// output and standard input are terminals.
void printLinkReport(ReportOutput& out, Console& console, const LinkReportData& data,
                     const char* startDateText);

}  // namespace quillmet

#endif  // QUILLMET_REPORT_LINK_REPORT_H_
