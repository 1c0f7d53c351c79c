#include "report/link_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

bool isPlaceholder(std::string_view text, std::size_t position) {
  return position + 1 < text.size() && text[position] == '%' && text[position + 1] >= '0' &&
         text[position + 1] <= '9';
}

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
std::vector<Block> blocksFor(std::size_t reasons) {
  constexpr std::size_t kReasonsBeside = kColumnsPerBlock - kLinkColumns;
  if (reasons <= kReasonsBeside) return {Block{true, 0, reasons}};
  std::vector<Block> blocks{Block{true, 0, 0}};
  const std::size_t count = (reasons + kColumnsPerBlock - 1) / kColumnsPerBlock;
  std::size_t next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t share = (reasons - next + (count - i) - 1) / (count - i);
    blocks.push_back(Block{false, next, share});
    next += share;
  }
  return blocks;
}

// The figures of one row of a block.
std::vector<std::int32_t> blockFigures(const Block& block, const LinkRecord& record,
                                       const std::vector<EndReason>& reasons) {
  std::vector<std::int32_t> figures;
  if (block.linkColumns) {
    figures = {record.calls,           record.answeredCalls,    record.failedCalls(),
               record.incomingSessions, record.outgoingSessions, record.abandonedSessions};
  }
  for (std::size_t i = 0; i < block.reasonCount; ++i) {
    const std::size_t reason = block.firstReason + i;
    figures.push_back(record.sessionsEndedBy(static_cast<std::size_t>(reasons[reason].sessionEnd)));
  }
  return figures;
}

// A border line: its left corner, the address column's run of lines, and
// for each column a joint and its run, then the right corner.
void printRule(ReportOutput& out, const Block& block, char left, char joint, char right) {
  std::string line(1, left);
  line.append(kAddressWidth, '\xC4');
  for (std::size_t column = 0; column < block.columns(); ++column) {
    line += joint;
    line.append(kCountWidth, '\xC4');
  }
  line += right;
  out.write(line);
  writeNewline(out);
}

// Counts the lines of the report since the last pause. A page is full when
// the next line would take the screen's last row, which the prompt needs.
class PageCounter {
 public:
  explicit PageCounter(Console& console) : console_(console) {}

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
  std::int16_t linesOnPage_ = 4;  // the title, the top border, the header, the separator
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

void printFigures(ReportOutput& out, const std::vector<std::int32_t>& figures) {
  for (const std::int32_t figure : figures) out.print("%5ld\xB3", static_cast<long>(figure));
  writeNewline(out);
}

void printRow(ReportOutput& out, const LinkRecord& record,
              const std::vector<std::int32_t>& figures) {
  char address[32];
  std::snprintf(address, sizeof address, "%d:%d/%d", record.address.zone, record.address.net,
                record.address.node);
  if (record.address.point != 0) {
    const std::size_t used = std::strlen(address);
    std::snprintf(address + used, sizeof address - used, ".%d", record.address.point);
  }
  const int addressEnd = std::strlen(address) > kAddressWidth ? kCutMarkerByte : kBorderByte;
  out.print("\xB3%-14.14s%c", address, addressEnd);
  printFigures(out, figures);
}

// The heading lines of the report's first block are its first lines on
// the page; those of a further block are counted.
void printBlock(ReportOutput& out, PageCounter& page, const Block& block,
                const LinkReportData& data, const LinkTotals& totals,
                const std::vector<EndReason>& reasons, bool countHeading) {
  if (countHeading) page.beforeLine();
  printRule(out, block, '\xDA', '\xC2', '\xBF');
  if (countHeading) page.beforeLine();
  printHeader(out, block);
  if (countHeading) page.beforeLine();
  printRule(out, block, '\xC3', '\xC5', '\xB4');
  data.records.forEach([&](const LinkRecord& record) {
    page.beforeLine();
    printRow(out, record, blockFigures(block, record, reasons));
  });
  page.beforeLine();
  printRule(out, block, '\xC3', '\xC5', '\xB4');
  page.beforeLine();
  out.print("\xB3%-7s%-7ld\xB3", "Total:", static_cast<long>(totals.addresses));
  printFigures(out, blockFigures(block, totals.sums, reasons));
  page.beforeLine();
  printRule(out, block, '\xC0', '\xC1', '\xD9');
}

// A reason's wording as the legend shows it: control bytes would act on
// the terminal, and a wording too long for its line is cut as the traffic
// table cuts a mailer's name.
std::string legendText(std::string_view wording) {
  constexpr std::size_t kTextWidth = kReportWidth - kLegendLabelWidth;
  std::string text(wording);
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  if (text.size() > kTextWidth) {
    text.resize(kTextWidth);
    text.back() = static_cast<char>(kCutMarkerByte);
  }
  return text;
}

void printLegend(ReportOutput& out, PageCounter& page, const std::vector<EndReason>& reasons) {
  page.beforeLine();
  out.print("Session ends:\n");
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    const std::string text = legendText(reasons[i].wording);
    page.beforeLine();
    out.print("%-4s%s\n", ReasonLabel(i).text, text.c_str());
  }
}

}  // namespace

std::string wordingOf(std::string_view templateText, std::string_view fieldMark) {
  std::string wording;
  for (std::size_t position = 0; position < templateText.size(); ++position) {
    if (isPlaceholder(templateText, position)) {
      wording += fieldMark;
      ++position;
    } else {
      wording += templateText[position];
    }
  }
  return wording;
}

LinkTotals computeLinkTotals(const LinkRecordList& records) {
  LinkTotals totals;
  LinkRecord& sums = totals.sums;
  const auto add = [](std::int32_t& sum, std::int32_t value) {
    sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) +
                                    static_cast<std::uint32_t>(value));
  };
  records.forEach([&](const LinkRecord& record) {
    countOne(totals.addresses);
    add(sums.calls, record.calls);
    add(sums.answeredCalls, record.answeredCalls);
    add(sums.incomingSessions, record.incomingSessions);
    add(sums.outgoingSessions, record.outgoingSessions);
    add(sums.abandonedSessions, record.abandonedSessions);
    if (sums.endings.size() < record.endings.size()) sums.endings.resize(record.endings.size());
    for (std::size_t i = 0; i < record.endings.size(); ++i) add(sums.endings[i], record.endings[i]);
  });
  return totals;
}

std::vector<EndReason> endReasonsThatOccurred(const LinkReportData& data,
                                              std::string_view fieldMark) {
  const LinkTotals totals = computeLinkTotals(data.records);
  const auto category = static_cast<std::size_t>(kCategorySessionEnd);
  const std::vector<std::string>& templates = data.categories.templates[category];
  const std::vector<std::uint16_t>& messageIds = data.categories.messageIds[category];
  std::vector<EndReason> reasons;
  for (std::size_t index = 0; index < totals.sums.endings.size(); ++index) {
    if (totals.sums.endings[index] == 0 || index >= templates.size()) continue;
    EndReason reason;
    reason.sessionEnd = static_cast<int>(index);
    reason.messageId = index < messageIds.size() ? messageIds[index] : 0;
    reason.wording = wordingOf(templates[index], fieldMark);
    reasons.push_back(std::move(reason));
  }
  return reasons;
}

void printLinkReport(ReportOutput& out, Console& console, const LinkReportData& data,
                     const char* startDateText) {
  const LinkTotals totals = computeLinkTotals(data.records);
  const std::vector<EndReason> reasons = endReasonsThatOccurred(data, kTextFieldMark);
  PageCounter page(console);
  out.print("Link health for %s\n", startDateText);
  const std::vector<Block> blocks = blocksFor(reasons.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) {
      page.beforeLine();
      writeNewline(out);
      page.beforeLine();
      out.print("Session ends for %s\n", startDateText);
    }
    printBlock(out, page, blocks[i], data, totals, reasons, i > 0);
  }
  if (!reasons.empty()) {
    page.beforeLine();
    writeNewline(out);
    printLegend(out, page, reasons);
  }
  page.beforeLine();
  writeNewline(out);
}

}  // namespace quillmet
