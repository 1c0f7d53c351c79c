#include "report/link_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "day/day_window.h"
#include "day/traffic_records.h"

#include "report/reports.h"

namespace quillmet {

namespace {

constexpr std::size_t kReportWidth = 79;
constexpr std::size_t kAddressWidth = 14;
constexpr std::size_t kCountWidth = 5;
// The calls and sessions columns: calls, answered, failed, in, out, abandoned.
constexpr std::size_t kLinkColumns = 6;
// A column takes its figure and the line to its right; the address column
// has a line to its left too.
constexpr std::size_t kAddressPart = 1 + kAddressWidth + 1;
constexpr std::size_t kColumnsPerBlock = (kReportWidth - kAddressPart) / (kCountWidth + 1);
// The legend's reason number, as "R28 ".
constexpr std::size_t kLegendLabelWidth = 4;

constexpr unsigned char kBorderByte = 0xB3;
constexpr unsigned char kCutMarkerByte = 0x10;

// One box of the table: the address column, then the link columns or not,
// then some of the reasons.
struct Block {
  bool linkColumns = false;
  std::size_t firstReason = 0;
  std::size_t reasonCount = 0;

  std::size_t columns() const { return (linkColumns ? kLinkColumns : 0) + reasonCount; }
};

// The reasons stand beside the link columns when they all fit there;
// otherwise the link columns have the first block to themselves, and the
// reasons follow, shared out evenly over as few blocks as hold them.
constexpr std::size_t kReasonsBeside = kColumnsPerBlock - kLinkColumns;

std::size_t reasonBlocks(std::size_t reasons) {
  return reasons <= kReasonsBeside ? 0 : (reasons + kColumnsPerBlock - 1) / kColumnsPerBlock;
}

Block blockAt(std::size_t reasons, std::size_t index) {
  const std::size_t shared = reasonBlocks(reasons);
  if (shared == 0) return Block{true, 0, reasons};
  if (index == 0) return Block{true, 0, 0};
  // The first blocks take one reason more where they do not share evenly.
  const std::size_t block = index - 1;
  const std::size_t even = reasons / shared;
  const std::size_t more = reasons % shared;
  return Block{false, block * even + std::min(block, more), even + (block < more ? 1 : 0)};
}

// The figure of a row in a column of the block.
std::int32_t figureAt(const Block& block, std::size_t column, const LinkRecord& record,
                      const LinkFigures& figures) {
  if (block.linkColumns && column < kLinkColumns) {
    const std::int32_t linkFigures[kLinkColumns] = {
        record.calls,           record.answeredCalls,    record.failedCalls(),
        record.incomingSessions, record.outgoingSessions, record.abandonedSessions};
    return linkFigures[column];
  }
  const std::size_t reason = block.firstReason + column - (block.linkColumns ? kLinkColumns : 0);
  return figures.sessionsEndedBy(record, reason);
}

// A border line: its left corner, the address column's run of lines, and
// for each column a joint and its run, then the right corner.
void printRule(ReportOutput& out, const Block& block, char left, char joint, char right) {
  char line[kAddressPart + kColumnsPerBlock * (kCountWidth + 1) + 1];
  std::size_t length = 0;
  line[length++] = left;
  for (std::size_t i = 0; i < kAddressWidth; ++i) line[length++] = '\xC4';
  for (std::size_t column = 0; column < block.columns(); ++column) {
    line[length++] = joint;
    for (std::size_t i = 0; i < kCountWidth; ++i) line[length++] = '\xC4';
  }
  line[length++] = right;
  out.write(std::string_view(line, length));
  writeNewline(out);
}

// Counts the lines of the report since the last pause. A page is full when
// the next line would take the screen's last row, which the prompt needs.
class PageCounter {
 public:
  // A report that goes on from another starts with that one's lines on
  // the page.
  explicit PageCounter(Console& console, int linesOnPage = 4)
      : console_(console), linesOnPage_(static_cast<std::int16_t>(linesOnPage)) {}

  int linesOnPage() const { return linesOnPage_; }

  // Before every line after the first four.
  void beforeLine() {
    if (!bothAreTerminals(console_)) return;
    if (linesOnPage_ == console_.screenRows() - 1) {
      pauseForKey(console_);
      linesOnPage_ = 1;
    } else {
      linesOnPage_ = static_cast<std::int16_t>(linesOnPage_ + 1);
    }
  }

 private:
  Console& console_;
  // At first the title, the top border, the header, the separator.
  std::int16_t linesOnPage_;
};

// The short name of the i-th reason that occurred, which its column and
// its line of the legend show.
struct ReasonLabel {
  explicit ReasonLabel(std::size_t reason) {
    std::snprintf(text, sizeof text, "R%zu", reason + 1);
  }
  char text[24];
};

void printHeader(ReportOutput& out, const Block& block) {
  out.print("\xB3%-14s", "Address");
  if (block.linkColumns) {
    out.print("\xB3%-5s\xB3%-5s\xB3%-5s\xB3%-5s\xB3%-5s\xB3%-5s", "Calls", "Conn", "Fail", "In",
              "Out", "Aband");
  }
  for (std::size_t i = 0; i < block.reasonCount; ++i) {
    out.print("\xB3%-5s", ReasonLabel(block.firstReason + i).text);
  }
  out.print("\xB3");
  writeNewline(out);
}

void printFigures(ReportOutput& out, const Block& block, const LinkRecord& record,
                  const LinkFigures& figures) {
  for (std::size_t column = 0; column < block.columns(); ++column) {
    out.print("%5ld\xB3", static_cast<long>(figureAt(block, column, record, figures)));
  }
  writeNewline(out);
}

void printRow(ReportOutput& out, const Block& block, const LinkRecord& record,
              const LinkFigures& figures) {
  char address[32];
  std::snprintf(address, sizeof address, "%d:%d/%d", record.address.zone, record.address.net,
                record.address.node);
  if (record.address.point != 0) {
    const std::size_t used = std::strlen(address);
    std::snprintf(address + used, sizeof address - used, ".%d", record.address.point);
  }
  const int addressEnd = std::strlen(address) > kAddressWidth ? kCutMarkerByte : kBorderByte;
  out.print("\xB3%-14.14s%c", address, addressEnd);
  printFigures(out, block, record, figures);
}

// The heading lines of the report's first block are its first lines on
// the page; those of a further block are counted.
void printBlock(ReportOutput& out, PageCounter& page, const Block& block,
                const LinkFigures& figures, bool countHeading) {
  if (countHeading) page.beforeLine();
  printRule(out, block, '\xDA', '\xC2', '\xBF');
  if (countHeading) page.beforeLine();
  printHeader(out, block);
  if (countHeading) page.beforeLine();
  printRule(out, block, '\xC3', '\xC5', '\xB4');
  for (const LinkRecord* record : figures.records) {
    page.beforeLine();
    printRow(out, block, *record, figures);
  }
  page.beforeLine();
  printRule(out, block, '\xC3', '\xC5', '\xB4');
  page.beforeLine();
  out.print("\xB3%-7s%-7ld\xB3", "Total:", static_cast<long>(figures.addresses));
  printFigures(out, block, figures.totals, figures);
  page.beforeLine();
  printRule(out, block, '\xC0', '\xC1', '\xD9');
}

// A reason's wording as the legend shows it: its fields as "...", no
// control byte, which would act on the terminal, and cut as the traffic
// table cuts a mailer's name when it would run past the report's width.
struct LegendText {
  static constexpr std::size_t kWidth = kReportWidth - kLegendLabelWidth;

  explicit LegendText(std::string_view templateText) {
    forEachWordingPart(
        templateText, [this](std::string_view part) { append(part); },
        [this] { append(kTextFieldMark); });
    if (cut) text[kWidth - 1] = static_cast<char>(kCutMarkerByte);
    text[length] = '\0';
  }
  void append(std::string_view part) {
    for (const char c : part) {
      if (length == kWidth) {
        cut = true;
        return;
      }
      const auto byte = static_cast<unsigned char>(c);
      text[length++] = byte < 0x20 || byte == 0x7F ? '?' : c;
    }
  }

  char text[kWidth + 1];
  std::size_t length = 0;
  bool cut = false;
};

// The table of last contacts: the address, the last session held, the
// last failed call, and the failures since the last session.
constexpr std::size_t kContactColumns[] = {kAddressWidth, kContactTimeSize - 1,
                                           kContactTimeSize - 1, kCountWidth};

// Printing takes no memory: the line is built in place.
void printContactRule(ReportOutput& out, char left, char joint, char right) {
  char line[kReportWidth + 1];
  std::size_t length = 0;
  line[length++] = left;
  for (std::size_t column = 0; column < std::size(kContactColumns); ++column) {
    if (column > 0) line[length++] = joint;
    for (std::size_t i = 0; i < kContactColumns[column]; ++i) line[length++] = '\xC4';
  }
  line[length++] = right;
  out.write(std::string_view(line, length));
  writeNewline(out);
}

void printContactRow(ReportOutput& out, const FtnAddress& address, const LinkRecord* record) {
  char addressText[kFtnAddressTextSize];
  formatFtnAddress(address, addressText);
  char session[kContactTimeSize];
  char failedCall[kContactTimeSize];
  formatContactTime(record != nullptr ? record->lastSessionTime : 0, session);
  formatContactTime(record != nullptr ? record->lastFailedCallTime : 0, failedCall);
  const int addressEnd = std::strlen(addressText) > kAddressWidth ? kCutMarkerByte : kBorderByte;
  out.print("\xB3%-14.14s%c%-17s\xB3%-17s\xB3%5ld\xB3\n", addressText, addressEnd, session,
            failedCall, static_cast<long>(record != nullptr ? record->failureStreak : 0));
}

template <typename Rows>
void printContactTable(ReportOutput& out, PageCounter& page, Rows rows) {
  page.beforeLine();
  printContactRule(out, '\xDA', '\xC2', '\xBF');
  page.beforeLine();
  out.print("\xB3%-14s\xB3%-17s\xB3%-17s\xB3%-5s\xB3\n", "Address", "Last session",
            "Last failed call", "Fails");
  page.beforeLine();
  printContactRule(out, '\xC3', '\xC5', '\xB4');
  rows([&](const FtnAddress& address, const LinkRecord* record) {
    page.beforeLine();
    printContactRow(out, address, record);
  });
  page.beforeLine();
  printContactRule(out, '\xC0', '\xC1', '\xD9');
}

void printContactsOfRecords(ReportOutput& out, PageCounter& page, const LinkFigures& figures,
                            const char* startDateText) {
  page.beforeLine();
  out.print("Last contact for %s\n", startDateText);
  printContactTable(out, page, [&figures](auto row) {
    for (const LinkRecord* record : figures.records) row(record->address, record);
  });
}

void printMissingLinks(ReportOutput& out, PageCounter& page, const LinkFigures& figures,
                       const char* startDateText) {
  page.beforeLine();
  writeNewline(out);
  page.beforeLine();
  out.print("Expected links without a session for %s\n", startDateText);
  if (figures.missing.empty()) {
    page.beforeLine();
    out.print("Every expected link held a session.\n");
    return;
  }
  printContactTable(out, page, [&figures](auto row) {
    for (const MissingLink& link : figures.missing) row(link.address, link.record);
  });
}

void printLegend(ReportOutput& out, PageCounter& page, const LinkFigures& figures) {
  page.beforeLine();
  out.print("Session ends:\n");
  for (std::size_t i = 0; i < figures.reasons.size(); ++i) {
    const LegendText text(figures.reasons[i].templateText);
    page.beforeLine();
    out.print("%-4s%s\n", ReasonLabel(i).text, text.text);
  }
}

}  // namespace

std::string wordingOf(std::string_view templateText, std::string_view fieldMark) {
  std::string wording;
  forEachWordingPart(
      templateText, [&wording](std::string_view text) { wording += text; },
      [&wording, fieldMark] { wording += fieldMark; });
  return wording;
}

void formatContactTime(std::int64_t time, char (&text)[kContactTimeSize]) {
  if (time == 0) {
    std::snprintf(text, sizeof text, "never");
    return;
  }
  char date[kDateTextSize];
  formatDateText(time, date);
  const std::tm local = localTimeOf(time);
  const auto hour = static_cast<unsigned>(local.tm_hour) % 24u;
  const auto minute = static_cast<unsigned>(local.tm_min) % 60u;
  std::snprintf(text, sizeof text, "%.11s %02u:%02u", date, hour, minute);
}

bool computeLinkFigures(const LinkRecordList& records, const CategoryTable& categories,
                        LinkFigures& figures, const ExpectedLinks* expected) {
  // The figures are what printing needs; without the memory for them
  // nothing can be printed.
  try {
    figures = LinkFigures();
    LinkRecord& sums = figures.totals;
    records.forEach([&](const LinkRecord& record) {
      figures.records.push_back(&record);
      countOne(figures.addresses);
      for (auto [sum, value] : {std::pair{&sums.calls, record.calls},
                                {&sums.answeredCalls, record.answeredCalls},
                                {&sums.incomingSessions, record.incomingSessions},
                                {&sums.outgoingSessions, record.outgoingSessions},
                                {&sums.abandonedSessions, record.abandonedSessions}}) {
        *sum = addWrapping(*sum, value);
      }
      if (sums.endings.size() < record.endings.size()) sums.endings.resize(record.endings.size());
      for (std::size_t i = 0; i < record.endings.size(); ++i) {
        sums.endings[i] = addWrapping(sums.endings[i], record.endings[i]);
      }
    });
    const auto category = static_cast<std::size_t>(kCategorySessionEnd);
    const std::vector<std::string>& templates = categories.templates[category];
    const std::vector<std::uint16_t>& messageIds = categories.messageIds[category];
    for (std::size_t index = 0; index < sums.endings.size() && index < templates.size(); ++index) {
      if (sums.endings[index] == 0) continue;
      figures.reasons.push_back(EndReason{static_cast<int>(index),
                                          index < messageIds.size() ? messageIds[index] : std::uint16_t{0},
                                          templates[index]});
    }
    if (expected != nullptr) {
      figures.expectsLinks = true;
      for (const FtnAddress& address : expected->addresses) {
        const auto found = std::find_if(
            figures.records.begin(), figures.records.end(),
            [&address](const LinkRecord* record) { return record->address == address; });
        const LinkRecord* record = found != figures.records.end() ? *found : nullptr;
        if (record == nullptr || record->sessions() == 0) figures.missing.push_back({address, record});
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int printLinkReport(ReportOutput& out, Console& console, const LinkFigures& figures,
                    const char* startDateText) {
  PageCounter page(console);
  out.print("Link health for %s\n", startDateText);
  const std::size_t reasons = figures.reasons.size();
  for (std::size_t i = 0; i <= reasonBlocks(reasons); ++i) {
    if (i > 0) {
      page.beforeLine();
      writeNewline(out);
      page.beforeLine();
      out.print("Session ends for %s\n", startDateText);
    }
    printBlock(out, page, blockAt(reasons, i), figures, i > 0);
  }
  if (reasons > 0) {
    page.beforeLine();
    writeNewline(out);
    printLegend(out, page, figures);
  }
  page.beforeLine();
  writeNewline(out);
  return page.linesOnPage();
}

void printLastContacts(ReportOutput& out, Console& console, const LinkFigures& figures,
                       const char* startDateText, int linesOnPage) {
  PageCounter page(console, linesOnPage);
  printContactsOfRecords(out, page, figures, startDateText);
  if (figures.expectsLinks) printMissingLinks(out, page, figures, startDateText);
  page.beforeLine();
  writeNewline(out);
}

}  // namespace quillmet
