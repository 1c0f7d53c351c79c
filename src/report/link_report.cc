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
#include "report/text_table.h"

namespace quillmet {

namespace {

constexpr std::size_t kReportWidth = kScreenLineWidth;
constexpr int kAddressWidth = 14;
constexpr int kCountWidth = 5;
// The calls and sessions columns: calls, answered, failed, in, out, abandoned.
constexpr std::size_t kLinkColumns = 6;
constexpr const char* kLinkHeadings[kLinkColumns] = {"Calls", "Conn", "Fail", "In", "Out", "Aband"};
// The legend's reason number, as "R28 ".
constexpr std::size_t kLegendLabelWidth = 4;

constexpr unsigned char kCutMarkerByte = 0x10;

// The widths of the report's columns: a day's, or as wide as the figures
// of a period need. The reasons' columns share one width, so that their
// blocks share them out evenly.
struct LinkLayout {
  int addressWidth = kAddressWidth;
  int linkWidths[kLinkColumns] = {kCountWidth, kCountWidth, kCountWidth,
                                  kCountWidth, kCountWidth, kCountWidth};
  int reasonWidth = kCountWidth;

  // A column takes its figure and the line to its right; the address column
  // has a line to its left too.
  std::size_t addressPart() const { return static_cast<std::size_t>(addressWidth) + 2; }
  std::size_t linkPart() const {
    std::size_t part = 0;
    for (int width : linkWidths) part += static_cast<std::size_t>(width) + 1;
    return part;
  }
  std::size_t reasonsWithin(std::size_t used) const {
    const std::size_t column = static_cast<std::size_t>(reasonWidth) + 1;
    return used >= kReportWidth ? 0 : (kReportWidth - used) / column;
  }
  // The reasons that fit beside the link columns, and in a block of their
  // own (one at least, however wide).
  std::size_t reasonsBeside() const { return reasonsWithin(addressPart() + linkPart()); }
  std::size_t reasonsPerBlock() const {
    const std::size_t fit = reasonsWithin(addressPart());
    return fit == 0 ? 1 : fit;
  }
};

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
std::size_t reasonBlocks(std::size_t reasons, const LinkLayout& layout) {
  if (reasons <= layout.reasonsBeside()) return 0;
  const std::size_t perBlock = layout.reasonsPerBlock();
  return (reasons + perBlock - 1) / perBlock;
}

Block blockAt(std::size_t reasons, std::size_t index, const LinkLayout& layout) {
  const std::size_t shared = reasonBlocks(reasons, layout);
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

struct CountText {
  explicit CountText(std::int32_t count) {
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(count));
  }
  char text[16];
};

struct TotalText {
  explicit TotalText(std::int32_t addresses) {
    std::snprintf(text, sizeof text, "%-7s%ld", "Total:", static_cast<long>(addresses));
  }
  char text[24];
};

// The widths that every figure of the records and their totals fits.
LinkLayout fitLayout(const LinkFigures& figures) {
  LinkLayout layout;
  const Block all{true, 0, figures.reasons.size()};
  const auto fit = [&](const LinkRecord& record) {
    for (std::size_t column = 0; column < all.columns(); ++column) {
      const int length = static_cast<int>(
          std::strlen(CountText(figureAt(all, column, record, figures)).text));
      int& width = column < kLinkColumns ? layout.linkWidths[column] : layout.reasonWidth;
      width = std::max(width, length);
    }
  };
  for (const LinkRecord* record : figures.records) fit(*record);
  fit(figures.totals);
  layout.addressWidth = std::max(
      layout.addressWidth, static_cast<int>(std::strlen(TotalText(figures.addresses).text)));
  return layout;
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

TextTable blockTable(const Block& block, const LinkLayout& layout) {
  TextTable table;
  table.addColumn(TableColumn{"Address", layout.addressWidth, CellAlign::left});
  if (block.linkColumns) {
    for (std::size_t i = 0; i < kLinkColumns; ++i) {
      table.addColumn(TableColumn{kLinkHeadings[i], layout.linkWidths[i]});
    }
  }
  for (std::size_t i = 0; i < block.reasonCount; ++i) {
    table.addColumn(TableColumn{ReasonLabel(block.firstReason + i).text, layout.reasonWidth});
  }
  return table;
}

void printFigures(ReportOutput& out, const TextTable& table, const Block& block,
                  const LinkRecord& record, const LinkFigures& figures) {
  for (std::size_t column = 0; column < block.columns(); ++column) {
    table.printCell(out, column + 1, CountText(figureAt(block, column, record, figures)).text);
  }
  writeNewline(out);
}

void printRow(ReportOutput& out, const TextTable& table, const Block& block,
              const LinkRecord& record, const LinkFigures& figures) {
  char address[32];
  std::snprintf(address, sizeof address, "%d:%d/%d", record.address.zone, record.address.net,
                record.address.node);
  if (record.address.point != 0) {
    const std::size_t used = std::strlen(address);
    std::snprintf(address + used, sizeof address - used, ".%d", record.address.point);
  }
  const auto width = static_cast<std::size_t>(table.columnWidth(0));
  char addressEnd = kColumnLine;
  if (std::strlen(address) > width) {
    address[width] = '\0';
    addressEnd = static_cast<char>(kCutMarkerByte);
  }
  table.printRowStart(out);
  table.printCell(out, 0, address, addressEnd);
  printFigures(out, table, block, record, figures);
}

// The heading lines of the report's first block are its first lines on
// the page; those of a further block are counted.
void printBlock(ReportOutput& out, PageCounter& page, const Block& block,
                const LinkLayout& layout, const LinkFigures& figures, bool countHeading) {
  const TextTable table = blockTable(block, layout);
  if (countHeading) page.beforeLine();
  table.printTop(out);
  if (countHeading) page.beforeLine();
  table.printHeadings(out);
  if (countHeading) page.beforeLine();
  table.printSeparator(out);
  for (const LinkRecord* record : figures.records) {
    page.beforeLine();
    printRow(out, table, block, *record, figures);
  }
  page.beforeLine();
  table.printSeparator(out);
  page.beforeLine();
  table.printRowStart(out);
  table.printCell(out, 0, TotalText(figures.addresses).text);
  printFigures(out, table, block, figures.totals, figures);
  page.beforeLine();
  table.printBottom(out);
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
// last failed call, and the failures since the last session, the streak.
constexpr std::size_t kStreakWidth = 6;
constexpr std::size_t kContactColumns[] = {kAddressWidth, kContactTimeSize - 1,
                                           kContactTimeSize - 1, kStreakWidth};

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
  const int addressEnd = std::strlen(addressText) > kAddressWidth
                             ? kCutMarkerByte
                             : static_cast<unsigned char>(kColumnLine);
  out.print("\xB3%-14.14s%c%-17s\xB3%-17s\xB3%6ld\xB3\n", addressText, addressEnd, session,
            failedCall, static_cast<long>(record != nullptr ? record->failureStreak : 0));
}

template <typename Rows>
void printContactTable(ReportOutput& out, PageCounter& page, Rows rows) {
  page.beforeLine();
  printContactRule(out, '\xDA', '\xC2', '\xBF');
  page.beforeLine();
  out.print("\xB3%-14s\xB3%-17s\xB3%-17s\xB3%-6s\xB3\n", "Address", "Last session",
            "Last failed call", "Streak");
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
                        LinkFigures& figures, const ExpectedLinks* expected,
                        const LinkRecordList* history) {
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
        if (record != nullptr && record->sessions() != 0) continue;
        if (record == nullptr && history != nullptr) {
          history->forEach([&](const LinkRecord& earlier) {
            if (earlier.address == address) record = &earlier;
          });
        }
        figures.missing.push_back({address, record});
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int printLinkReport(ReportOutput& out, Console& console, const LinkFigures& figures,
                    const char* startDateText, ColumnWidths widths) {
  const LinkLayout layout = widths == ColumnWidths::fixed ? LinkLayout() : fitLayout(figures);
  PageCounter page(console);
  out.print("Link health for %s\n", startDateText);
  const std::size_t reasons = figures.reasons.size();
  for (std::size_t i = 0; i <= reasonBlocks(reasons, layout); ++i) {
    if (i > 0) {
      page.beforeLine();
      writeNewline(out);
      page.beforeLine();
      out.print("Session ends for %s\n", startDateText);
    }
    printBlock(out, page, blockAt(reasons, i, layout), layout, figures, i > 0);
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

int printLinkReport(ReportOutput& out, Console& console, const LinkFigures& figures,
                    const char* startDateText) {
  return printLinkReport(out, console, figures, startDateText, ColumnWidths::fixed);
}

}  // namespace quillmet
