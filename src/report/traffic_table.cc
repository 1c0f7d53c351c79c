#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "day/sort_order.h"
#include "report/day_figures.h"
#include "report/reports.h"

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

constexpr unsigned char kBorderByte = 0xB3;
constexpr unsigned char kCutMarkerByte = 0x10;
constexpr std::size_t kAddressWidth = 14;
constexpr std::size_t kMailerWidth = 18;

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
  return kBorderByte;
}

struct OnlineTime {
  long hours;
  long minutes;
  long seconds;
};

OnlineTime splitOnlineTime(std::int32_t seconds) {
  return OnlineTime{static_cast<long>(seconds / 3600),
                    static_cast<long>(seconds % 3600 / 60),
                    static_cast<long>(seconds % 3600 % 60)};
}

void printBorderLine(ReportOutput& out, const char* line) {
  out.write(line);
  writeNewline(out);
}

void printHeading(ReportOutput& out, const char* startDateText, const char* sortKeyName) {
  out.print("Traffic statistics for %s (sorted by %s)\n", startDateText, sortKeyName);
  printBorderLine(out,
                  "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                  "\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                  "\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                  "\xC2\xC4\xC4\xC4"
                  "\xC2\xC4\xC4\xC4\xC4\xC4"
                  "\xC2\xC4\xC4\xC4\xC4"
                  "\xC2\xC4\xC4\xC4"
                  "\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                  "\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                  "\xBF");
  out.print("\xB3%-14s\xB3%-7s\xB3%-7s\xB3%-3s\xB3%-5s\xB3%-4s\xB3%-3s\xB3%-8s\xB3%-18s\xB3",
            "Address", "Sent", "Recv", "Ses", "Speed", "~CPS", "Eff", "Online",
            "Last Mailer");
  writeNewline(out);
  out.print("\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC5\xC4\xC4\xC4"
            "\xC5\xC4Max\xC4"
            "\xC5\xC4\xC4\xC4\xC4"
            "\xC5\xC4%%\xC4"
            "\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xB4");
  writeNewline(out);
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

void printRecordLine(ReportOutput& out, const TrafficRecord& record, int marker) {
  char address[kFtnAddressTextSize];
  formatFtnAddress(record.address, address);
  const int addressEnd =
      std::strlen(address) > kAddressWidth ? kCutMarkerByte : kBorderByte;

  // The strings hold at most 31 characters; the precision keeps a field
  // that lacks its terminator inside the record.
  char mailer[3 * 31 + 3];
  std::snprintf(mailer, sizeof mailer, "%.31s %.31s %.31s", record.mailer.name,
                record.mailer.version, record.mailer.info);
  out.prepareLogText(std::span(mailer, std::strlen(mailer)));
  if (std::strlen(mailer) > kMailerWidth) mailer[kMailerWidth - 1] = static_cast<char>(kCutMarkerByte);
  mailer[kMailerWidth] = '\0';

  const OnlineTime online = splitOnlineTime(record.onlineSeconds);
  out.print("%c%-14.14s%c%7s\xB3%7s\xB3%3d\xB3%5ld\xB3%4" PRId64
            "\xB3%3d\xB3%02ld:%02ld:%02ld\xB3%-18s\xB3",
            marker, address, addressEnd, formatByteCount(record.bytesSent, 0),
            formatByteCount(record.bytesReceived, 1), record.sessions,
            static_cast<long>(record.maxSpeed), recordCps(record),
            record.efficiency, online.hours, online.minutes, online.seconds, mailer);
  writeNewline(out);
}

void printClosing(ReportOutput& out, const TrafficTotals& totals) {
  const char* separator =
      "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC5\xC4\xC4\xC4"
      "\xC5\xC4\xC4\xC4\xC4\xC4"
      "\xC5\xC4\xC4\xC4\xC4"
      "\xC5\xC4\xC4\xC4"
      "\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xB4";
  printBorderLine(out, separator);

  const OnlineTime online = splitOnlineTime(totals.onlineSeconds);
  out.print("\xB3%-7s%-7d\xB3%7s\xB3%7s\xB3%3ld\xB3%5ld\xB3%4" PRId64
            "\xB3%3d\xB3%02ld:%02ld:%02ld\xB3%18s\xB3",
            "Total:", static_cast<int>(totals.addresses),
            formatByteCount(totals.bytesSent, 0), formatByteCount(totals.bytesReceived, 1),
            static_cast<long>(totals.sessions), static_cast<long>(totals.highestSpeed),
            totals.cps(), totals.efficiency, online.hours,
            online.minutes, online.seconds, "");
  writeNewline(out);

  printBorderLine(out,
                  "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                  "\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                  "\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                  "\xC1\xC4\xC4\xC4"
                  "\xC1\xC4\xC4\xC4\xC4\xC4"
                  "\xC1\xC4\xC4\xC4\xC4"
                  "\xC1\xC4\xC4\xC4"
                  "\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                  "\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                  "\xD9");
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

void printTrafficTable(ReportOutput& out, Console& console, const TrafficRecordList& sessions,
                       const char* startDateText, const char* sortKeyName) {
  const CpsMarks marks = findCpsMarks(sessions.records);
  printHeading(out, startDateText, sortKeyName);
  std::int16_t linesOnPage = 4;  // the title, the top border, the header, the separator
  for (std::size_t row = 0; row < sessions.records.size(); ++row) {
    const TrafficRecord& record = sessions.records[row];
    countRecordLine(console, linesOnPage);
    printRecordLine(out, record, rowMarker(marks, static_cast<int>(row)));
  }
  printClosing(out, computeTrafficTotals(sessions));
}

}  // namespace quillmet
