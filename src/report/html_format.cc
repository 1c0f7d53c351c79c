/*
 * Turns raw values (numbers, byte counts, times, addresses, log text) into HTML fragments, and
 * sorts the days of a period into calendar weeks. The writers keep no state and write straight to
 * the output, so the page holds their pieces in the order of the calls. Table cells pair a plain
 * sort key with a form for the reader, the key from writeAddressKey or the bare number, the shown
 * form from the formatting writers. For long periods, calendarDateOf gives weeksOf the week number
 * it groups by, and weeksNamingTheirMonth then works on the weeks so built.
 */
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <vector>

#include "day/traffic_records.h"
#include "platform/civil_date.h"
#include "platform/platform.h"
#include "report/cp437.h"
#include "report/html_parts.h"
#include "report/html_report.h"

namespace quillmet {

// Both quote characters are escaped too, so the result fits inside a quoted attribute as well as
// between tags. Other bytes are converted one at a time, so text already in UTF-8 must not come
// through here. The cast keeps bytes above 127 from turning negative where char is signed.
void writeHtmlText(ReportOutput& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out.write("&amp;"); break;
      case '<': out.write("&lt;"); break;
      case '>': out.write("&gt;"); break;
      case '"': out.write("&quot;"); break;
      case '\'': out.write("&#39;"); break;
      default: out.write(cp437GlyphToUtf8(static_cast<unsigned char>(c))); break;
    }
  }
}

namespace html {

// Minutes are not carried into hours: 3725 seconds give "62:05".
void writeMinutesAndSeconds(ReportOutput& out, std::int32_t seconds) {
  out.print("%ld:%02ld", static_cast<long>(seconds / 60), static_cast<long>(seconds % 60));
}

void writeHoursAndMinutes(ReportOutput& out, std::int32_t minutes) {
  // The sign comes off first, because / and % would both carry it: -125 becomes 125 and prints as
  // one minus sign before "2h 05'".
  const std::int32_t size = minutes < 0 ? -minutes : minutes;
  out.print("%s%ldh %02ld'", minutes < 0 ? "\xE2\x88\x92" : "", static_cast<long>(size / 60),
            static_cast<long>(size % 60));
}

void writeGrouped(ReportOutput& out, std::int64_t value) {
  // Negated as unsigned, since the lowest 64-bit value has no positive counterpart in the signed
  // type.
  const std::uint64_t size = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                       : static_cast<std::uint64_t>(value);
  // The largest value has 20 digits, which leaves room for the terminator.
  char digits[24];
  const int length = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(size));
  if (value < 0) out.write("\xE2\x88\x92");
  for (int i = 0; i < length; ++i) {
    // A comma goes where the digits still to come are a multiple of three: 1234567 gets one before
    // the 2 and one before the 5. The test on i keeps 123456 from starting with one.
    if (i > 0 && (length - i) % 3 == 0) out.write(",");
    out.write(std::string_view(digits + i, 1));
  }
}

void writeByteSize(ReportOutput& out, std::int64_t bytes) {
  const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  // Negative counts also take this branch and are written exactly, in bytes.
  if (bytes < 1024) {
    writeGrouped(out, bytes);
    out.print(" %s", units[0]);
    return;
  }
  // The largest unit that leaves at least 1 of it; the tenths in one
  // division, so that no remainder of a step before is lost.
  std::size_t unit = 1;
  std::int64_t size = 1024;
  // Stops at the last unit, so larger counts stay in TiB with a longer number.
  while (unit + 1 < std::size(units) && bytes / size >= 1024) {
    size *= 1024;
    ++unit;
  }
  // Ten times a large count can exceed 64 bits, hence the wider type. The tenths are cut, not
  // rounded: 1048575 bytes read "1023.9 KiB" and never "1024.0 KiB".
  const auto tenths = static_cast<std::int64_t>(static_cast<Int128>(bytes) * 10 / size);
  out.print("%lld.%lld %s", static_cast<long long>(tenths / 10),
            static_cast<long long>(tenths % 10), units[unit]);
}

// The attribute keeps the full time with its offset, while the reader sees hours and minutes.
// dateText is printed as it stands, so it must already be fit for HTML.
void writeTimeElement(ReportOutput& out, std::int64_t time, const char* dateText) {
  char iso[kIsoTimeSize];
  formatIsoLocalTime(time, iso);
  // The clock time of "2026-12-20T14:00:00+01:00".
  out.print("<time datetime=\"%s\">%s %.5s</time>", iso, dateText, iso + 11);
}

// Five digits hold any 16-bit part, so comparing the keys as text orders them as numbers would. A
// part of -1 becomes 65535 and sorts last.
void writeAddressKey(ReportOutput& out, const FtnAddress& address) {
  out.print("%05u.%05u.%05u.%05u", static_cast<unsigned>(static_cast<std::uint16_t>(address.zone)),
            static_cast<unsigned>(static_cast<std::uint16_t>(address.net)),
            static_cast<unsigned>(static_cast<std::uint16_t>(address.node)),
            static_cast<unsigned>(static_cast<std::uint16_t>(address.point)));
}

void writeAddressCell(ReportOutput& out, const FtnAddress& address, const SystemNames* names) {
  char text[kFtnAddressTextSize];
  formatFtnAddress(address, text);
  out.print("<td data-sort=\"");
  writeAddressKey(out, address);
  out.print("\">%s", text);
  // Without a name list, or without an entry in it, the cell shows the address alone.
  const std::string* name = names != nullptr ? names->nameOf(address) : nullptr;
  if (name != nullptr) {
    out.print(" <span class=\"muted\">");
    writeHtmlText(out, *name);
    out.print("</span>");
  }
  out.print("</td>");
}

void writeNumberCell(ReportOutput& out, std::int64_t value) {
  // The key is the bare number, since the shown text has commas and a typographic minus sign.
  out.print("<td class=\"num\" data-sort=\"%lld\">", static_cast<long long>(value));
  writeGrouped(out, value);
  out.print("</td>");
}

CalendarDate calendarDateOf(std::int64_t time) {
  const std::tm local = localTimeOf(time);
  CalendarDate date;
  date.year = local.tm_year + 1900;
  date.month = local.tm_mon + 1;
  date.day = local.tm_mday;
  // 1 Jan 1970 was a Thursday, the fourth day of its week; the days count
  // back from it before 1970, so the week is the quotient rounded down.
  const std::int64_t fromMonday = daysFromCivil(date.year, date.month, date.day) + 3;
  // Sunday 28 Dec 1969 gives -1 here, so week -1 and weekday 6; plain division would put it in
  // week 0 with a negative weekday.
  date.week = fromMonday >= 0 ? fromMonday / 7 : (fromMonday - 6) / 7;
  date.weekday = static_cast<int>(fromMonday - date.week * 7);
  return date;
}

const char* monthAbbreviation(std::int32_t month) {
  constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A month out of range gives a placeholder instead of a read past the table.
  return month >= 1 && month <= 12 ? kMonths[month - 1] : "???";
}

const char* weekdayAbbreviation(int weekday) {
  constexpr const char* kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  return weekday >= 0 && weekday < 7 ? kWeekdays[weekday] : "???";
}

void writeIsoDate(ReportOutput& out, const CalendarDate& date) {
  out.print("%04ld-%02ld-%02ld", static_cast<long>(date.year), static_cast<long>(date.month),
            static_cast<long>(date.day));
}

// The days must come in date order, because each is compared with the latest week alone. A period
// that starts in midweek begins with a short week, and an empty summary gives no weeks.
std::vector<PeriodWeek> weeksOf(const DailySummary& summary) {
  std::vector<PeriodWeek> weeks;
  // A day without a log reads as offline all day; it would say nothing of
  // how busy the station was in its week.
  std::int64_t loggedShares = 0;
  const auto closeWeek = [&weeks, &loggedShares] {
    if (weeks.empty()) return;
    PeriodWeek& week = weeks.back();
    // Shares of 40 and 55 beside a day without a log give 95 / 2, cut to 47.
    const auto logged = static_cast<std::int64_t>(week.dayCount) - week.daysWithoutLog;
    week.busyShare = logged > 0 ? static_cast<std::int32_t>(loggedShares / logged) : 0;
    // The sum is shared by all the weeks, so it must start again from zero for the next one.
    loggedShares = 0;
  };
  for (std::size_t i = 0; i < summary.days.size(); ++i) {
    const DailyRow& row = summary.days[i];
    const CalendarDate date = calendarDateOf(row.startTime);
    if (weeks.empty() || date.week != weeks.back().firstDate.week) {
      closeWeek();
      PeriodWeek& week = weeks.emplace_back();
      week.firstDay = i;
      week.firstDate = date;
    }
    // Looked up again for each day, as adding a week can move the earlier ones in memory.
    PeriodWeek& week = weeks.back();
    ++week.dayCount;
    week.bytesReceived = addWrapping(week.bytesReceived, row.bytesReceived);
    week.bytesSent = addWrapping(week.bytesSent, row.bytesSent);
    if (row.noLog) {
      ++week.daysWithoutLog;
    } else {
      loggedShares += row.busyShare;
    }
  }
  // No later day follows to close the last week, so its share is worked out here.
  closeWeek();
  return weeks;
}

std::vector<bool> weeksNamingTheirMonth(const std::vector<PeriodWeek>& weeks, std::size_t room) {
  std::vector<bool> naming(weeks.size(), false);
  // The size is no valid index, so it stands for no week named yet.
  std::size_t previous = weeks.size();
  for (std::size_t i = 0; i < weeks.size(); ++i) {
    const CalendarDate& date = weeks[i].firstDate;
    if (i > 0 && date.month == weeks[i - 1].firstDate.month &&
        date.year == weeks[i - 1].firstDate.year) {
      continue;
    }
    // The month before has only a few days here; the new one takes the room.
    if (previous < weeks.size() && i - previous < room) naming[previous] = false;
    // With room 3 and weeks starting on 29 Jan, 3 Feb and 10 Feb, the first loses its name to the
    // second, and the third stays unnamed.
    naming[i] = true;
    previous = i;
  }
  return naming;
}

}  // namespace html

}  // namespace quillmet
