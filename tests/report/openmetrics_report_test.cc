/*
 * Checks the OpenMetrics text in two steps: first the escaping of single label values, then a
 * whole report built from a day's traffic and a set of link records. The second test computes link
 * figures, writes the report, has checkOpenMetrics parse it, and gathers the samples by family and
 * label for comparison. It settles which addresses get a sample in which family, including those
 * known from only one of the two sources.
 */
#include "report/openmetrics_report.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/captured_report.h"
#include "support/day_fixture.h"
#include "support/document_check.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

using testing::CapturedReport;

TEST(OpenMetricsReport, LabelValuesAreEscapedUtf8) {
  // Backslash and quote gain a backslash, while control bytes become visible symbols, so a line
  // end can't split a sample line. Bytes above 127 are read as code page 437: 0x84 becomes ä in
  // UTF-8.
  const struct {
    std::string text;
    std::string label;
  } cases[] = {
      {"Plain Name", "Plain Name"},
      {"Back\\slash", "Back\\\\slash"},
      {"say \"hi\"", "say \\\"hi\\\""},
      // A line end or an escape byte never reaches the text as itself.
      {"two\nlines", "two\u25D9lines"},
      {"\x1B[2J", "\u2190[2J"},
      {"M\x84rz", "M\u00E4rz"},
  };
  for (const auto& testCase : cases) {
    CapturedReport report;
    writeLabelValue(report.out, testCase.text);
    EXPECT_EQ(report.text(), testCase.label) << testCase.text;
  }
}

// An address with traffic and no link record, one with failed calls and
// no traffic: each family has a sample for both, but the age of a last
// session only for an address that held one.
TEST(OpenMetricsReport, EveryAddressOfTheTrafficAndTheLinkRecords) {
  const testing::DayFixture day;
  LinkRecordList links;
  const FtnAddress held{2, 5020, 52, 0};
  const FtnAddress failing{1, 234, 56, 0};
  // The one call to this address is answered and leads to a session, giving 0 failed calls; the
  // two calls to the other are not answered and give 2.
  links.countCall(held);
  links.countAnsweredCall(held);
  links.countSession(held, true, 0);
  links.noteSessionHeld(held, day.window.startTime + 3600);
  links.countCall(failing);
  links.countCall(failing);
  LinkFigures figures;
  // The figures are used for the report below, so the test stops here if they can't be computed.
  ASSERT_TRUE(computeLinkFigures(links, testing::sessionEndMessages({{1098, "Session ended"}}),
                                 figures));
  CapturedReport report;
  writeOpenMetricsReport(report.out, day.report(), figures, day.window.endTime);
  const testing::MetricsCheck check = testing::checkOpenMetrics(report.text());
  // Checked before the samples are read, so a malformed report stops the test with the checker's
  // own message.
  ASSERT_EQ(check.errors, "");
  std::map<std::string, std::map<std::string, double>> values;
  for (const nlohmann::json& family : check.families) {
    for (const nlohmann::json& sample : family["samples"]) {
      const nlohmann::json& labels = sample["labels"];
      // The key is the address or the activity, or an empty string for a family without either
      // label, such as the window's start and end.
      const std::string key = labels.contains("address") ? labels["address"].get<std::string>()
                              : labels.contains("activity") ? labels["activity"].get<std::string>()
                                                            : "";
      values[family["name"].get<std::string>()][key] = sample["value"].get<double>();
    }
  }
  using Samples = std::map<std::string, double>;
  // Whole maps are compared, so a surplus address fails as surely as a wrong value. A family
  // absent from the report reads as an empty map and fails too.
  EXPECT_EQ(values["quillmet_link_sessions"],
            (Samples{{"1:234/56", 0}, {"2:5020/52", 2}, {"2:5020/1042.7", 1}}));
  EXPECT_EQ(values["quillmet_link_failed_calls"],
            (Samples{{"1:234/56", 2}, {"2:5020/52", 0}, {"2:5020/1042.7", 0}}));
  EXPECT_EQ(values["quillmet_link_received_bytes"],
            (Samples{{"1:234/56", 0}, {"2:5020/52", 100177}, {"2:5020/1042.7", 444433}}));
  EXPECT_EQ(values["quillmet_link_online_seconds"],
            (Samples{{"1:234/56", 0}, {"2:5020/52", 402}, {"2:5020/1042.7", 235}}));
  // The session was noted 3600 seconds into a window of 952300800 - 952214400 = 86400 seconds,
  // which leaves 82800 seconds, or 23 hours, at its end.
  EXPECT_EQ(values["quillmet_link_last_session_age_seconds"], (Samples{{"2:5020/52", 23 * 3600}}));
  // Activities that took no time still have a sample, with the value 0.
  EXPECT_EQ(values["quillmet_activity_seconds"],
            (Samples{{"outgoing_call", 1800}, {"outgoing_session", 0}, {"incoming_session", 1200},
                     {"external_programs", 0}, {"offline", 1800}}));
  EXPECT_EQ(values["quillmet_window_start_seconds"], (Samples{{"", 952214400}}));
  EXPECT_EQ(values["quillmet_window_end_seconds"], (Samples{{"", 952300800}}));
}

}  // namespace
}  // namespace quillmet
