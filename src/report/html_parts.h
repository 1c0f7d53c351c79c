// The pieces of the HTML page, each file drawing one kind of thing: the
// style sheet and script (html_style.cc), the numbers and texts inside
// elements (html_format.cc), the SVG charts (html_charts.cc), the tables
// (html_tables.cc), the calendar of a long period (html_calendar.cc) and
// the link section (html_links.cc). html_report.cc
// puts them together into the page, one section after the other; a
// section with a chart and a table of its own, as the link section has,
// takes a file of its own. Only the page's files include this header.
#ifndef QUILLMET_REPORT_HTML_PARTS_H_
#define QUILLMET_REPORT_HTML_PARTS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "day/ftn_address.h"
#include "day/system_names.h"
#include "report/day_figures.h"
#include "report/day_report.h"
#include "report/link_report.h"
#include "report/report_output.h"

namespace quillmet::html {

// --- The style sheet and the script (html_style.cc). ---

// The page's whole style sheet, light and dark, for narrow screens and for
// print.
extern const std::string_view kStyle;
// Lets a click on a column heading of the traffic table sort its rows.
extern const std::string_view kScript;
// What the weekly chart and the calendar of a long period add to the style
// sheet; pages of shorter periods are written without it.
extern const std::string_view kLongPeriodStyle;

// --- Kinds of time, as the charts draw them and the tables name them. ---

// Bottom to top in a column of the graph and left to right in the day bar,
// with their CSS classes and names.
struct TimeKind {
  const char* cssClass;
  const char* name;
  std::int32_t HourColumn::*counter;
};
inline constexpr TimeKind kTimeKinds[] = {
    {"k-call", "Outgoing call", &HourColumn::outgoingCall},
    {"k-out", "Outgoing session", &HourColumn::outgoingSession},
    {"k-in", "Incoming session", &HourColumn::incomingSession},
    {"k-spawn", "External programs", &HourColumn::spawn},
    {"k-off", "Offline", &HourColumn::offline},
};
inline constexpr const char kFreeClass[] = "k-free";
inline constexpr const char kFreeName[] = "Free";

// --- Numbers and times inside elements (html_format.cc). ---

// "12:34", minutes and seconds.
void writeMinutesAndSeconds(ReportOutput& out, std::int32_t seconds);
// "2h 05'", as the text reports write a time of the day's totals.
void writeHoursAndMinutes(ReportOutput& out, std::int32_t minutes);
// An exact number with commas between the groups of three digits.
void writeGrouped(ReportOutput& out, std::int64_t value);
// A byte count in KiB, MiB or GiB with one decimal, for the summary.
void writeByteSize(ReportOutput& out, std::int64_t bytes);
// A time element of the local time, shown as the date text and the clock.
void writeTimeElement(ReportOutput& out, std::int64_t time, const char* dateText);
// The address order as text: each part unsigned, as the sort orders have it.
void writeAddressKey(ReportOutput& out, const FtnAddress& address);
// A table cell of an exact number, with the number as its sort key.
void writeNumberCell(ReportOutput& out, std::int64_t value);
// The address's cell, with its sort key, and the system's name where a
// nodelist gives one.
void writeAddressCell(ReportOutput& out, const FtnAddress& address, const SystemNames* names);

// --- The days of a long period, in weeks (html_format.cc). ---

// The daily chart draws a column a day for up to a month's days, which
// then fill it at about a unit a pixel of a wide page; a longer period's
// chart draws a column a week.
inline constexpr std::size_t kMostDailyColumns = 31;
// A period of more days than two months have also gets a calendar.
inline constexpr std::size_t kMostDaysWithoutCalendar = 62;

// A local date, and its place in the weeks that begin on Monday.
struct CalendarDate {
  std::int32_t year = 0;
  std::int32_t month = 0;  // 1 to 12
  std::int32_t day = 0;    // 1 to 31
  std::int64_t week = 0;   // counted from the week of 1 Jan 1970
  int weekday = 0;         // 0 for Monday to 6 for Sunday
};
// The local date of a time.
CalendarDate calendarDateOf(std::int64_t time);
// "Jan" for 1; "Mon" for 0.
const char* monthAbbreviation(std::int32_t month);
const char* weekdayAbbreviation(int weekday);
// "2025-01-31".
void writeIsoDate(ReportOutput& out, const CalendarDate& date);

// The days of the period in one week, Monday to Sunday or the part of it
// that the period holds, and their figures.
struct PeriodWeek {
  std::size_t firstDay = 0;  // of the summary's days
  std::size_t dayCount = 0;
  CalendarDate firstDate;
  // Summed as the total row sums them.
  std::int64_t bytesReceived = 0;
  std::int64_t bytesSent = 0;
  // The mean of the busy shares of the days with a log, cut to a whole per
  // cent; 0 when no day has one.
  std::int32_t busyShare = 0;
  std::int32_t daysWithoutLog = 0;
};
// The weeks of the summary's days, the oldest first. Throws std::bad_alloc.
std::vector<PeriodWeek> weeksOf(const DailySummary& summary);
// Which weeks name their month beside a chart: the first, and each whose
// first day lies in another month than the week's before, less one that
// the next such week follows closer than `room` weeks. Throws
// std::bad_alloc.
std::vector<bool> weeksNamingTheirMonth(const std::vector<PeriodWeek>& weeks, std::size_t room);

// --- The SVG charts (html_charts.cc), each with its legend. ---

// The hour graph of normalised columns of `days` days, in a figure.
void writeHourChart(ReportOutput& out, const HourColumns& normalised, int days,
                    const char* title);
// The day's minutes by activity side by side in one bar, with its scale.
void writeDayBar(ReportOutput& out, const WorkloadTotals& totals, int days);
// The daily chart of a period, in a figure: each day's bytes and busy share,
// or each week's for a period of more than kMostDailyColumns days.
void writeDailyChart(ReportOutput& out, const DailySummary& summary);

// --- The tables (html_tables.cc). ---

// The seconds of each hour, in a part the reader opens.
void writeHourTable(ReportOutput& out, const HourColumns& normalised, int days);
void writeWorkloadTable(ReportOutput& out, const WorkloadTable& table, int days);
// The records, their totals as the text table's total line has them, and
// the total traffic under the table.
void writeTrafficTable(ReportOutput& out, const TrafficRecordList& records,
                       const TrafficTotals& totals, const SystemNames* names);
void writeMailerTable(ReportOutput& out, const MailerUsage& usage);
void writeDailyTable(ReportOutput& out, const DailySummary& summary);

// --- The calendar of a long period (html_calendar.cc). ---

// A cell for each day in columns of weeks, shaded by the day's busy share,
// and the same figures in a table that a printed page shows instead.
void writeCalendarSection(ReportOutput& out, const DailySummary& summary);

// --- The link section, chart and table (html_links.cc). ---

void writeLinksSection(ReportOutput& out, const DayReport& day, const LinkFigures& figures);

}  // namespace quillmet::html

#endif  // QUILLMET_REPORT_HTML_PARTS_H_
