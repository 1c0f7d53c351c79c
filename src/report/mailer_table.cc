#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "report/reports.h"

namespace quillmet {

namespace {

constexpr std::size_t kRowContentWidth = 52;

// The name as stored: at most 31 characters before its terminator.
std::string_view mailerName(const TrafficRecord& record) { return mailerText(record.mailer.name); }

void sortBy(TrafficRecordList& sessions, int (*compare)(const TrafficRecord&, const TrafficRecord&)) {
  std::sort(sessions.records.begin(), sessions.records.end(),
            [compare](const TrafficRecord& a, const TrafficRecord& b) {
              return compare(a, b) < 0;
            });
}

void printRow(ReportOutput& out, const TrafficRecord& record) {
  const std::string_view name = mailerName(record);
  out.print("\xB3%.*s", static_cast<int>(name.size()), name.data());
  char count[8];
  std::snprintf(count, sizeof count, "%d", record.sessions);
  std::size_t dots = 0;
  while (name.size() + dots + std::strlen(count) < kRowContentWidth) {
    out.write(".");
    ++dots;
  }
  out.print("%s\xB3\n", count);
}

}  // namespace

int compareMailerName(const TrafficRecord& a, const TrafficRecord& b) {
  // char_traits<char> compares as unsigned bytes; a prefix goes first.
  const int result = mailerName(a).compare(mailerName(b));
  return (result > 0) - (result < 0);
}

int compareMailerCount(const TrafficRecord& a, const TrafficRecord& b) {
  if (a.sessions != b.sessions) return a.sessions > b.sessions ? -1 : 1;
  return compareMailerName(a, b);
}

void mergeMailers(TrafficRecordList& sessions) {
  sortBy(sessions, compareMailerName);
  std::vector<TrafficRecord>& records = sessions.records;
  for (TrafficRecord& record : records) record.sessions = 1;
  // From here on sessions counts the addresses that last used the mailer.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (kept > 0 && mailerName(records[kept - 1]) == mailerName(records[i])) {
      records[kept - 1].sessions = records[kept - 1].sessions + 1;
    } else {
      records[kept++] = records[i];
    }
  }
  records.resize(kept);
  records.shrink_to_fit();
  sortBy(sessions, compareMailerCount);
}

void printMailerTable(ReportOutput& out, TrafficRecordList& sessions, const char* startDateText) {
  mergeMailers(sessions);
  out.print("Mailer usage statistics for %s\n", startDateText);
  out.print("\xDA"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xBF\n");
  for (const TrafficRecord& record : sessions.records) printRow(out, record);
  out.print("\xC0"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xD9\n\n");
}

}  // namespace quillmet
