#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "day/sort_order.h"
#include "report/day_figures.h"
#include "report/reports.h"
#include "report/text_table.h"

namespace quillmet {

namespace {

constexpr std::size_t kByteCountSize = 8;  // 7 characters and the terminator
// Plain numbers below this fit the 7 characters; larger ones are scaled.
constexpr std::int64_t kFirstScaledCount = 10000000;
// A minus sign takes one of the 7 characters.
constexpr std::int64_t kLowestPlainCount = -999999;
// The units of the scaled counts, each 1024 times the one before. The
// largest 64-bit count is 8191 P.
constexpr char kByteUnits[] = "KMGTP";

constexpr unsigned char kCutMarkerByte = 0x10;

// Scaled figures that fit "%5ld" with their unit.
constexpr std::int64_t kFirstOversizedScaled = 100000;
constexpr std::int64_t kLowestScaled = -9999;

struct CpsMarks {
  int highest = -1;
  int lowest = -1;
};

// Records without transfer time take no mark; among equal figures the
// earlier row keeps it.
CpsMarks findCpsMarks(const std::vector<TrafficRecord>& records) {
  CpsMarks marks;
  std::int64_t highestCps = 0;
  std::int64_t lowestCps = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::int64_t cps = recordCps(records[i]);
    if (cps == 0) continue;
    if (marks.highest < 0 || cps > highestCps) {
      marks.highest = static_cast<int>(i);
      highestCps = cps;
    }
    if (marks.lowest < 0 || cps < lowestCps) {
      marks.lowest = static_cast<int>(i);
      lowestCps = cps;
    }
  }
  return marks;
}

int rowMarker(const CpsMarks& marks, int row) {
  if (row == marks.highest) return '+';
  if (row == marks.lowest) return '-';
  return static_cast<unsigned char>(kColumnLine);
}

// The columns of the table, left to right.
enum TrafficColumn : std::size_t {
  kAddressColumn,
  kSentColumn,
  kReceivedColumn,
  kSessionsColumn,
  kSpeedColumn,
  kCpsColumn,
  kEfficiencyColumn,
  kOnlineColumn,
  kMailerColumn,
  kTrafficColumns
};

constexpr TableColumn kColumns[kTrafficColumns] = {
    {"Address", 14, CellAlign::left},
    {"Sent", 7},
    {"Recv", 7},
    {"Ses", 3},
    {"Speed", 5, CellAlign::right, "Max"},
    {"~CPS", 4},
    {"Eff", 3, CellAlign::right, "%"},
    {"Online", 8},
    {"Last Mailer", 18, CellAlign::left},
};

// The texts of one line's cells, a record's or the total line's. The
// mailer text is cut to its column when the row is printed.
struct LineCells {
  char address[kFtnAddressTextSize];
  char figures[kTrafficColumns][24];  // of the columns from Sent to Online
  char mailer[3 * 31 + 3];

  void setText(std::size_t column, const char* text) {
    std::snprintf(figures[column], sizeof figures[column], "%s", text);
  }
  void setNumber(std::size_t column, std::int64_t value) {
    std::snprintf(figures[column], sizeof figures[column], "%" PRId64, value);
  }
  void setOnlineTime(std::int32_t seconds) {
    std::snprintf(figures[kOnlineColumn], sizeof figures[kOnlineColumn], "%02ld:%02ld:%02ld",
                  static_cast<long>(seconds / 3600), static_cast<long>(seconds % 3600 / 60),
                  static_cast<long>(seconds % 3600 % 60));
  }
};

void recordCells(const TrafficRecord& record, LineCells& cells) {
  formatFtnAddress(record.address, cells.address);
  cells.setText(kSentColumn, formatByteCount(record.bytesSent, 0));
  cells.setText(kReceivedColumn, formatByteCount(record.bytesReceived, 1));
  cells.setNumber(kSessionsColumn, record.sessions);
  cells.setNumber(kSpeedColumn, record.maxSpeed);
  cells.setNumber(kCpsColumn, recordCps(record));
  cells.setNumber(kEfficiencyColumn, record.efficiency);
  cells.setOnlineTime(record.onlineSeconds);
  // The strings hold at most 31 characters; the precision keeps a field
  // that lacks its terminator inside the record.
  std::snprintf(cells.mailer, sizeof cells.mailer, "%.31s %.31s %.31s", record.mailer.name,
                record.mailer.version, record.mailer.info);
}

void totalCells(const TrafficTotals& totals, LineCells& cells) {
  std::snprintf(cells.address, sizeof cells.address, "%-7s%ld", "Total:",
                static_cast<long>(totals.addresses));
  cells.setText(kSentColumn, formatByteCount(totals.bytesSent, 0));
  cells.setText(kReceivedColumn, formatByteCount(totals.bytesReceived, 1));
  cells.setNumber(kSessionsColumn, totals.sessions);
  cells.setNumber(kSpeedColumn, totals.highestSpeed);
  cells.setNumber(kCpsColumn, totals.cps());
  cells.setNumber(kEfficiencyColumn, totals.efficiency);
  cells.setOnlineTime(totals.onlineSeconds);
  cells.mailer[0] = '\0';
}

// The figures' columns take their widest cell.
void fitFigures(TextTable& table, const LineCells& cells) {
  for (std::size_t column = kSentColumn; column <= kOnlineColumn; ++column) {
    table.fit(column, std::strlen(cells.figures[column]));
  }
}

// The widths of a day's table, or those that a period's figures need. A
// period's table stays within the screen's width while the mailer column
// can give up room to the figures, down to the width of its heading.
TextTable trafficLayout(const TrafficRecordList& records, const TrafficTotals& totals,
                        ColumnWidths widths) {
  TextTable table(kColumns);
  if (widths == ColumnWidths::fixed) return table;
  LineCells cells;
  for (const TrafficRecord& record : records.records) {
    recordCells(record, cells);
    fitFigures(table, cells);
  }
  totalCells(totals, cells);
  fitFigures(table, cells);
  table.fit(kAddressColumn, std::strlen(cells.address));
  table.narrowTo(kMailerColumn, static_cast<int>(std::strlen(kColumns[kMailerColumn].heading)),
                 kScreenLineWidth);
  return table;
}

void printHeading(ReportOutput& out, const TextTable& table, const char* startDateText,
                  const char* sortKeyName) {
  out.print("Traffic statistics for %s (sorted by %s)\n", startDateText, sortKeyName);
  table.printTop(out);
  table.printHeadings(out);
  table.printHeadingRule(out);
}

// Before every record line; a page is full when the next line would take
// the screen's last row, which the prompt needs.
void countRecordLine(Console& console, std::int16_t& linesOnPage) {
  if (!bothAreTerminals(console)) return;
  if (linesOnPage == console.screenRows() - 1) {
    pauseForKey(console);
    linesOnPage = 1;
  } else {
    linesOnPage = static_cast<std::int16_t>(linesOnPage + 1);
  }
}

// The figures' cells of a record or of the total line, between the address
// and the mailer.
void printFigureCells(ReportOutput& out, const TextTable& table, const LineCells& cells) {
  for (std::size_t column = kSentColumn; column <= kOnlineColumn; ++column) {
    table.printCell(out, column, cells.figures[column]);
  }
}

void printRecordLine(ReportOutput& out, const TextTable& table, const TrafficRecord& record,
                     int marker) {
  LineCells cells;
  recordCells(record, cells);
  // An address or a mailer text too long for its column is cut, with the
  // pointer after what is shown.
  char* address = cells.address;
  const auto addressWidth = static_cast<std::size_t>(table.columnWidth(kAddressColumn));
  char addressEnd = kColumnLine;
  if (std::strlen(address) > addressWidth) {
    address[addressWidth] = '\0';
    addressEnd = static_cast<char>(kCutMarkerByte);
  }
  const auto mailerWidth = static_cast<std::size_t>(table.columnWidth(kMailerColumn));
  if (std::strlen(cells.mailer) > mailerWidth) {
    cells.mailer[mailerWidth - 1] = static_cast<char>(kCutMarkerByte);
    cells.mailer[mailerWidth] = '\0';
  }

  table.printRowStart(out, static_cast<char>(marker));
  table.printCell(out, kAddressColumn, address, addressEnd);
  printFigureCells(out, table, cells);
  table.printCell(out, kMailerColumn, cells.mailer);
  writeNewline(out);
}

void printClosing(ReportOutput& out, const TextTable& table, const TrafficTotals& totals) {
  table.printSeparator(out);
  LineCells cells;
  totalCells(totals, cells);
  table.printRowStart(out);
  table.printCell(out, kAddressColumn, cells.address);
  printFigureCells(out, table, cells);
  table.printCell(out, kMailerColumn, cells.mailer);
  writeNewline(out);
  table.printBottom(out);
  // In 64 bits on every system: a long has 32 on Windows.
  out.print("Total traffic    : %" PRId64 " bytes\n\n", totals.bytes());
}

// Fills a slot with the number and its unit, if any; the ranges below keep
// every text within its 7 characters, and the slot is never overrun
// whatever the value.
const char* fillSlot(char* text, std::int64_t value, char unit = '\0') {
  char wide[32];
  if (unit == '\0') {
    std::snprintf(wide, sizeof wide, "%7" PRId64, value);
  } else {
    std::snprintf(wide, sizeof wide, "%5" PRId64 " %c", value, unit);
  }
  std::snprintf(text, kByteCountSize, "%.7s", wide);
  return text;
}

}  // namespace

const char* formatByteCount(std::int64_t value, int slot) {
  static char slots[2][kByteCountSize];
  char* text = slots[slot == 0 ? 0 : 1];
  if (value >= kLowestPlainCount && value < kFirstScaledCount) return fillSlot(text, value);
  // Each step divides by 1024 until the figure fits its five places; the
  // last unit holds every 64-bit count.
  std::int64_t scaled = value;
  const char* unit = kByteUnits;
  for (;; ++unit) {
    scaled /= 1024;
    if ((scaled >= kLowestScaled && scaled < kFirstOversizedScaled) || unit[1] == '\0') break;
  }
  return fillSlot(text, scaled, *unit);
}

void printTrafficTable(ReportOutput& out, Console& console, const TrafficRecordList& records,
                       const char* startDateText, const char* sortKeyName, ColumnWidths widths) {
  const CpsMarks marks = findCpsMarks(records.records);
  const TrafficTotals totals = computeTrafficTotals(records);
  const TextTable table = trafficLayout(records, totals, widths);
  printHeading(out, table, startDateText, sortKeyName);
  std::int16_t linesOnPage = 4;  // the title, the top border, the header, the separator
  for (std::size_t row = 0; row < records.records.size(); ++row) {
    countRecordLine(console, linesOnPage);
    printRecordLine(out, table, records.records[row], rowMarker(marks, static_cast<int>(row)));
  }
  printClosing(out, table, totals);
}

void printTrafficTable(ReportOutput& out, Console& console, const TrafficRecordList& records,
                       const char* startDateText, const char* sortKeyName) {
  printTrafficTable(out, console, records, startDateText, sortKeyName, ColumnWidths::fixed);
}

}  // namespace quillmet
