// The days of a period scanned side by side, against the one pass: the
// stretches of the log, down to a line each, fill the period's days and
// findings as the one pass does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "day/period.h"
#include "lang/language_file.h"
#include "scan/link_tracking.h"
#include "scan/period_scan.h"
#include "support/fake_console.h"
#include "support/program_run.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

using testing::daySeparator;
using testing::hourSummary;
using testing::logOf;
using testing::sessionFrom;

// The first dates of the three windows; marchDays pairs each with the date after it.
const char* const kDates[] = {"1 Mar 2000", "2 Mar 2000", "3 Mar 2000"};

// The results of one scan as plain text, so that two scans are compared as strings and a failed
// check prints both sides.
struct Filled {
  std::string days;
  std::string traffic;
  std::string links;
  std::string findings;
};

// Records are written in the order of the list, so a scan that gathers the same records in another
// order does not pass.
std::string trafficText(const TrafficRecordList& list) {
  std::string text;
  for (const TrafficRecord& r : list.records) {
    // Eight ints of up to 11 characters, two 64-bit numbers of up to 20 and ten separators come to
    // 138 characters, so with 32-bit ints a line fits with its ending zero.
    char line[160];
    std::snprintf(line, sizeof line, "%d:%d/%d.%d %lld %lld %d %d %d %d\n", r.address.zone,
                  r.address.net, r.address.node, r.address.point,
                  static_cast<long long>(r.bytesSent), static_cast<long long>(r.bytesReceived),
                  r.sessions, r.transferSeconds, r.onlineSeconds, r.efficiency);
    text += line;
  }
  return text;
}

std::string linksText(const LinkRecordList& list) {
  std::string text;
  // The lines follow the order in which forEach visits the links, so that order is compared along
  // with the counts.
  list.forEach([&text](const LinkRecord& r) {
    text += std::to_string(r.address.node) + " " + std::to_string(r.calls) + " " +
            std::to_string(r.answeredCalls) + " " + std::to_string(r.incomingSessions) + " " +
            std::to_string(r.outgoingSessions) + " " + std::to_string(r.abandonedSessions) + "\n";
  });
  return text;
}

// The period scanned from the file in one pass (workers 0) or side by side.
Filled scanFile(const std::string& path, Period period, const CategoryTable& categories,
                int workers, bool& sideBySide) {
  testing::FakeConsole console;
  LogReader reader(console);
  EXPECT_TRUE(reader.open(path.c_str()));
  TrafficRecordList traffic;
  traffic.oneDay = false;
  LinkRecordList links;
  // The tracking is built on links, so links is declared first and outlives it.
  LinkTracking tracking(links);
  HourTable unused;
  CurrentSession session;
  Filled filled;
  {
    // The context lives only in this block and is gone before the days, traffic and links are
    // turned into text below.
    ScanContext context{reader, categories, period.days.back().window, unused, traffic, session};
    context.in.period = &period;
    context.in.links = &tracking;
    // The side-by-side scan can decline, which used tells. The one pass then runs on the same
    // context and reader, so a declined attempt must leave both ready for a scan from the start.
    ParallelScan parallel = scanPeriodInParallel(context, workers);
    sideBySide = parallel.used;
    const ScanResult result = parallel.used ? parallel.result : scanLog(context);
    EXPECT_EQ(result, ScanResult::done);
    EXPECT_EQ(parallel.readFailure, "");
    reader.close();
    // The warnings read whether a window opened and how many lines the
    // windows span, which the stretches count from the first they open.
    const ScanFindings& found = context.found;
    filled.findings = std::to_string(found.startSeparatorFound) + " " +
                      std::to_string(found.windowFirstLine != 0) + " " +
                      std::to_string(found.windowLastLine - found.windowFirstLine) + " " +
                      std::to_string(found.anyLineMatched);
  }
  // The period is this function's own copy, filled by whichever scan ran. Days that were not found
  // are written too, so a day found by only one of the scans shows as a difference.
  for (const PeriodDay& day : period.days) {
    filled.days += std::string(day.window.startDateText) + " " + std::to_string(day.found) + " " +
                   hourSummary(day.hours) + " " + std::to_string(day.activity.incomingSessions) +
                   " " + std::to_string(day.activity.outgoingSessions) + " " +
                   std::to_string(day.activity.outgoingCalls) + " " +
                   std::to_string(day.activity.bytesSent) + "\n";
  }
  filled.traffic = trafficText(traffic);
  filled.links = linksText(links);
  return filled;
}

using Configuration = std::pair<int, const char*>;  // workers, stretch bytes
// Stretches of a line each, of a few lines, and as the file's size gives.
const Configuration kSmallLogConfigurations[] = {{1, "1"}, {2, "1"}, {7, "1"}, {2, "200"},
                                                 {7, ""}};

// Takes one pass as the reference and repeats the scan for each configuration. The period is
// copied for every scan, so no result carries over into the next.
void expectSameAsOnePass(const std::string& path, const Period& period,
                         const CategoryTable& categories, const std::string& name,
                         std::span<const Configuration> configurations = kSmallLogConfigurations) {
  bool sideBySide = false;
  const Filled onePass = scanFile(path, period, categories, 0, sideBySide);
  // The reference must come from the one pass; otherwise the side-by-side scan would be compared
  // with itself.
  EXPECT_FALSE(sideBySide);
  for (const auto& [workers, stretchBytes] : configurations) {
    // The stretch size reaches the scan through the environment. It is set just before the scan
    // and removed right after it, so it cannot affect the reference scan of a later case.
    setenv("QUILLMET_STRETCH_BYTES", stretchBytes, 1);
    const Filled filled = scanFile(path, period, categories, workers, sideBySide);
    unsetenv("QUILLMET_STRETCH_BYTES");
    const std::string where = name + ", " + std::to_string(workers) + " workers, stretches of " +
                              stretchBytes + " bytes";
    // A log that makes one stretch is read in the one pass; one of
    // several lines in stretches of a line never is.
    if (std::string_view(stretchBytes) == "1") {
      EXPECT_TRUE(sideBySide) << where;
    }
    EXPECT_EQ(filled.days, onePass.days) << where;
    EXPECT_EQ(filled.traffic, onePass.traffic) << where;
    EXPECT_EQ(filled.links, onePass.links) << where;
    EXPECT_EQ(filled.findings, onePass.findings) << where;
  }
}

Period marchDays() {
  Period period;
  // The end of each window is the start of the next, so the three days leave no gap between them.
  const char* next[] = {"2 Mar 2000", "3 Mar 2000", "4 Mar 2000"};
  for (int day = 0; day < 3; ++day) {
    PeriodDay entry;
    entry.window = testing::dateWindow(kDates[day], next[day]);
    period.days.push_back(entry);
  }
  return period;
}

// The lines the warnings count include those read twice where a day
// begins inside a session of the day before.
TEST(PeriodSideBySide, FillsTheDaysAndFindingsOfTheOnePass) {
  const std::string first = daySeparator(kDates[0]);
  const std::string second = daySeparator(kDates[1]);
  const std::string third = daySeparator(kDates[2]);
  // Its date is where the last window ends, so this separator closes the period.
  const std::string after = daySeparator("4 Mar 2000");
  struct Case {
    const char* name;
    std::string log;
  };
  // The nested logOf texts put a day's separator inside a session. The session from 23:58 thus
  // ends at 00:01:00 below the second separator, and the one from 23:55 on the last day runs past
  // the end of the period.
  const Case cases[] = {
      {"sessions open at midnight",
       logOf({first, "10:00:00  Calling 2:5020/8 (phone)"}) +
           sessionFrom("10:00", "2:5020/8", "10:30:00  Session ended normally\n") +
           sessionFrom("23:58", "2:5020/7",
                   logOf({second, "00:01:00  File transfer started",
                          "00:02:00  Session ended normally",
                          "00:02:01  Sent 1000 bytes, received 2000 bytes",
                          "09:00:00  Mailer going offline"})) +
           sessionFrom("23:50", "2:5020/6",
                   logOf({third, "00:01:00  Session ended normally", "00:01:01  Sent 1 bytes, "
                                                                    "received 2 bytes"})) +
           sessionFrom("23:55", "2:5020/5", logOf({after, "00:05:00  Session ended normally"}))},
      {"a missing day and a day without time lines",
       logOf({first, "10:00:00  Waiting for calls", third, "no time", "  nor here", after})},
      {"lines before the period",
       logOf({"09:00:00  Waiting", "\xC4 a box", std::string(300, '\xC4'),
              daySeparator("28 Feb 2000"), "10:00:00  Waiting", second, "11:00:00  Waiting",
              third, "12:00:00  Waiting"})},
      {"the log ends in a session",
       logOf({first}) + sessionFrom("23:58", "2:5020/4", logOf({second, "00:01:00  Waiting"}))},
      {"separators out of the order of the days",
       logOf({first, "10:00:00  Waiting", third, "11:00:00  Waiting", second,
              "12:00:00  Waiting"})},
  };
  for (const Case& c : cases) {
    // A directory for each case keeps the logs apart, though all have the same file name.
    testing::ScratchDirectory dir;
    expectSameAsOnePass(dir.write("days.log", c.log), marchDays(), testing::englishCategories(),
                        c.name);
  }
}

TEST(PeriodSideBySide, FillsTheDaysOfGeneratedLogsAsTheOnePass) {
  setenv("TZ", "UTC0", 1);
  tzset();
  CategoryTable categories;
  // Without the categories no line could be sorted as meant, so the test stops here if the file
  // does not load.
  ASSERT_EQ(loadLanguageFile(testing::englishLanguageFile().c_str(), categories).status,
            LoadStatus::ok);
  std::int64_t end = 0;
  bool explicitDate = false;
  ASSERT_TRUE(windowEndFromArgument("9.3.26", 0, end, explicitDate));
  // Eight days ending with 9 March begin on 2 March. The first log goes on to 10 March, while the
  // second ends with the period's last day, so both ways for a period to end are scanned.
  const Period period = makePeriod(computeDayWindow(end, explicitDate), 8);
  const std::vector<std::string> logs[] = {
      {"--size", "3M", "--seed", "9", "--days", "10", "--station", "hub"},
      {"--size", "2M", "--seed", "33", "--days", "9"},
  };
  for (const std::vector<std::string>& generator : logs) {
    testing::ScratchDirectory dir;
    std::vector<std::string> arguments = generator;
    arguments.insert(arguments.end(), {"--start", "01.03.2026", "-o", dir.file("days.log")});
    ASSERT_EQ(testing::runCommand(testing::loggenBinary(), arguments).exitCode, 0);
    // The sizes vary how stretches and workers relate: 3M cut at 7001 bytes makes over 400
    // stretches for three workers, while 2M cut at 400000 makes about five, fewer than the seven
    // workers.
    const Configuration configurations[] = {{1, "30011"}, {3, "7001"}, {7, "400000"}, {7, ""}};
    // The fourth argument is the seed, 9 or 33, which names the log in a failure message. The size
    // and seed must therefore stay first in each list.
    expectSameAsOnePass(dir.file("days.log"), period, categories, generator[3], configurations);
  }
}

}  // namespace
}  // namespace quillmet
