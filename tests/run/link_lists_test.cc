// Whole runs with the link lists: the last contact of each link over a
// period, the expected links (--expect), the names of a nodelist in the
// documents (--nodelist), and the figures as OpenMetrics text.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/captured_report.h"
#include "support/document_check.h"
#include "support/program_run.h"

namespace quillmet::testing {
namespace {

// Runs the program on small logs and compares what it prints with values worked out by hand, or
// with what it prints in another format. Before a test starts, the fixture writes the two-day log,
// the expect list and the nodelist into a scratch directory. run() then puts the log and the
// language file between a test's options and its days. JSON, CSV, HTML and metrics output also
// goes through a format checker, while the text tables are read by heading, marker byte and fixed
// column. The metrics test reads the example station's log instead of the two-day one.
std::string separator(const char* date) { return std::string(10, '\xC4') + "  " + date + "  line 1\n"; }

// Two days: 2:5020/1 is seen on the first only; 2:5020/52 holds a session
// on the first and fails its last two calls on the second; 2:5020/2 fails
// a call on the first and recovers on the second.
const std::string kTwoDays =
    separator("19 Dec 2026") +
    "00:00:05  Waiting for calls\n"
    "09:00:00  MDM CONNECT 33600/ARQ/V34\n"
    "09:00:02  Handshake started\n"
    "09:00:03  Remote address 2:5020/1@fidonet\n"
    "09:00:03  Remote uses tmail 2.1 (unregistered)\n"
    "09:04:00  Session ended normally\n"
    "09:04:00  Sent 1000 bytes, received 2000 bytes\n"
    "10:00:00  Calling 2:5020/52 (+7-095-555-0152)\n"
    "10:00:20  MDM CONNECT 28800/ARQ/V34\n"
    "10:00:22  Handshake started\n"
    "10:00:23  Remote address 2:5020/52@fidonet\n"
    "10:00:23  Remote uses Argus 3.210 (registered)\n"
    "10:05:00  Session ended normally\n"
    "10:05:00  Sent 3000 bytes, received 4000 bytes\n"
    "20:00:00  Dialing 2:5020/2\n"
    "20:00:40  Waiting for calls\n" +
    separator("20 Dec 2026") +
    "08:00:00  Dialing 2:5020/52\n"
    "08:00:40  Waiting for calls\n"
    "09:00:00  Calling 2:5020/52 (+7-095-555-0152)\n"
    "09:00:40  Waiting for calls\n"
    "10:00:00  Dialing 2:5020/2\n"
    "10:00:30  MDM CONNECT 33600/ARQ/V34\n"
    "10:00:32  Handshake started\n"
    "10:00:33  Remote address 2:5020/2@fidonet\n"
    "10:00:33  Remote uses Argus 3.210 (registered)\n"
    "10:05:00  Session ended normally\n"
    "10:05:00  Sent 5000 bytes, received 6000 bytes\n"
    "23:00:00  Waiting for calls\n";

// Good lines, bad ones (3, 6 and 7) and a repeated one (5).
const std::string kExpected =
    "# the links of this station\n"
    "2:5020/52        # held a session on the first day\n"
    "\n"
    "not-an-address\n"
    "  2:5020/1@fidonet\t\r\n"
    "2:5020/52\n"
    "1:2/3.\n"
    "2:5020/2 3:3/3\n"
    "3:3/3\n";

// Names with markup, quotes, a formula and a code page 437 byte, a hub,
// a point's boss, and one line that is no entry.
const std::string kNodelist =
    ";S test nodelist\n"
    "Zone,2,Europe,Somewhere,Coordinator,-Unpublished-,300,CM\n"
    "Host,5020,Moscow_Net,Moscow,Host,7-095-555-0000,9600,CM\n"
    "Hub,1,<b>Hub</b>_&_\"Co\",Moscow,Hub,7-095-555-0001,9600,CM\n"
    ",2,=SUM(A1)_M\x84rz,Moscow,Sysop,7-095-555-0002,9600,CM\n"
    ",52,Back\\slash_\"52\",Moscow,Sysop,7-095-555-0052,9600,CM\n"
    "broken line\n";

// googletest builds a new fixture object for each test, so the tests share no files and do not
// depend on their order.
class LinkListsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // run() passes this log by itself; the two paths below reach the program when a test names
    // them after --expect or --nodelist.
    log_ = directory_.write("two-days.log", kTwoDays);
    expected_ = directory_.write("expected.txt", kExpected);
    nodelist_ = directory_.write("nodelist.txt", kNodelist);
  }
  // The order of the arguments matters: options first, then log, language file and day, with a
  // show-list last if there is one. run({"--links"}, {"20.12.26", "/x"}) gives --links, the log,
  // the language file, 20.12.26, /x. The options are taken by value because the list is built up
  // in place.
  ProgramResult run(std::vector<std::string> options, std::vector<std::string> days) {
    options.push_back(log_);
    options.push_back(englishLanguageFile());
    options.insert(options.end(), days.begin(), days.end());
    return runProgram(options);
  }

  ScratchDirectory directory_;
  std::string log_;
  std::string expected_;
  std::string nodelist_;
};

// Folds the three contact fields into one string, so that a whole map of links can be compared at
// once. A null session, a failed call at 09:00 on the 20th and a streak of 2 give "never
// 2026-12-20T09:00:00+00:00 2". All three keys must be present, since operator[] of a const json
// object does not add a missing one.
std::string contactOf(const nlohmann::json& record) {
  const auto time = [](const nlohmann::json& value) {
    return value.is_null() ? std::string("never") : value.get<std::string>();
  };
  return time(record["lastSession"]) + " " + time(record["lastFailedCall"]) + " " +
         std::to_string(record["failureStreak"].get<int>());
}

// The last contacts over the days read, in the text and in the document.
TEST_F(LinkListsRun, LastContactsSpanThePeriod) {
  // Both cases end on 20 December and differ in how far back they read. A session counts from its
  // end and a failed call from its start: 2:5020/52 has 10:05 on the 19th, not 10:00, and 09:00 on
  // the 20th. Its two failures come after that session, so its streak is 2, while the session of
  // 2:5020/2 on the 20th sets its streak back to 0. The literals are split after \xB3 where a
  // digit follows, because a hex escape would take the digit in.
  const struct {
    std::vector<std::string> days;
    std::map<std::string, std::string> contacts;  // address -> session, failed call, streak
    std::vector<std::string> rows;                 // the text report's rows
  } cases[] = {
      {{"--days", "2"},
       {{"2:5020/1", "2026-12-19T09:04:00+00:00 never 0"},
        {"2:5020/2", "2026-12-20T10:05:00+00:00 2026-12-19T20:00:00+00:00 0"},
        {"2:5020/52", "2026-12-19T10:05:00+00:00 2026-12-20T09:00:00+00:00 2"}},
       {"\xB3" "2:5020/1      \xB3" "19 Dec 2026 09:04\xB3never            \xB3     0\xB3",
        "\xB3" "2:5020/2      \xB3" "20 Dec 2026 10:05\xB3" "19 Dec 2026 20:00\xB3     0\xB3",
        "\xB3" "2:5020/52     \xB3" "19 Dec 2026 10:05\xB3" "20 Dec 2026 09:00\xB3     2\xB3"}},
      // The last day alone knows nothing of the first.
      {{"--days", "1"},
       {{"2:5020/2", "2026-12-20T10:05:00+00:00 never 0"},
        {"2:5020/52", "never 2026-12-20T09:00:00+00:00 2"}},
       {"\xB3" "2:5020/2      \xB3" "20 Dec 2026 10:05\xB3never            \xB3     0\xB3",
        "\xB3" "2:5020/52     \xB3never            \xB3" "20 Dec 2026 09:00\xB3     2\xB3"}},
  };
  for (const auto& testCase : cases) {
    // days[1] is the number after --days.
    SCOPED_TRACE(testCase.days[1] + " days");
    std::vector<std::string> options{"--links", "--format", "json"};
    options.insert(options.end(), testCase.days.begin(), testCase.days.end());
    const ProgramResult json = run(options, {"20.12.26"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(schemaErrors(json.out), "");
    std::map<std::string, std::string> contacts;
    // The parsed document needs a name of its own: the loop below walks a reference into it, and a
    // temporary would be gone before the first step.
    const nlohmann::json document = parseJson(json.out);
    for (const nlohmann::json& record : document["links"]["records"]) {
      contacts[record["address"].get<std::string>()] = contactOf(record);
    }
    // The map ignores the order of the records; the row comparison further down checks order,
    // repeats and column widths as well.
    EXPECT_EQ(contacts, testCase.contacts);

    std::vector<std::string> textOptions{"--links"};
    textOptions.insert(textOptions.end(), testCase.days.begin(), testCase.days.end());
    const ProgramResult text = run(textOptions, {"20.12.26", "/x"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    std::vector<std::string> rows;
    // Address rows can also stand in the link report's earlier table, so rows are gathered from
    // the heading of the contact table onwards. The flag is not cleared again, so a later table
    // with such rows would be counted too.
    bool inContacts = false;
    for (const std::string& line : splitLines(text.out)) {
      if (line.starts_with("Last contact for ")) inContacts = true;
      if (inContacts && line.starts_with("\xB3" "2:")) rows.push_back(line);
    }
    EXPECT_EQ(rows, testCase.rows);
  }
}

TEST_F(LinkListsRun, ExpectedLinksWithoutASessionAreNamedWithTheirLastContact) {
  const ProgramResult text = run({"--expect", expected_}, {"20.12.26", "/x"});
  ASSERT_EQ(text.exitCode, 0);
  EXPECT_EQ(text.err,
            "quillmet: warning: line 4 of the expect-file holds no address; passed over\n"
            "quillmet: warning: line 7 of the expect-file holds no address; passed over\n"
            "quillmet: warning: line 8 of the expect-file holds no address; passed over\n");
  // --expect shows the link report, whose last part the list is.
  const std::size_t section = text.out.find("Expected links without a session for 20 Dec 2026\n");
  // This has to stop the test on failure, since substr() below throws when given npos.
  ASSERT_NE(section, std::string::npos);
  EXPECT_NE(text.out.find("Link health for 20 Dec 2026\n"), std::string::npos);
  std::vector<std::string> rows;
  for (const std::string& line : splitLines(text.out.substr(section))) {
    // The heading row starts with the same marker byte, so it is left out by its first word. The
    // literal is split because the A of Address is a hex digit.
    if (line.starts_with("\xB3") && !line.starts_with("\xB3" "Address")) rows.push_back(line);
  }
  // 2:5020/2 held a session; each other address once, in the list's order.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "\xB3" "2:5020/52     \xB3never            \xB3" "20 Dec 2026 09:00\xB3     2\xB3",
                      "\xB3" "2:5020/1      \xB3never            \xB3never            \xB3     0\xB3",
                      "\xB3" "3:3/3         \xB3never            \xB3never            \xB3     0\xB3"}));

  // Over both days 2:5020/52 and 2:5020/1 held sessions.
  const ProgramResult json = run({"--expect", expected_, "--format", "json", "--days", "2"},
                                 {"20.12.26"});
  // One session anywhere in the period takes an address off the list, even when later calls
  // failed, as with 2:5020/52. That leaves 3:3/3, which the log does not name.
  ASSERT_EQ(json.exitCode, 0);
  EXPECT_EQ(schemaErrors(json.out), "");
  const nlohmann::json document = parseJson(json.out);
  const nlohmann::json& expected = document["links"]["expected"];
  // The size is asserted first because expected[0] must exist for the lines below.
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_EQ(expected[0]["address"], "3:3/3");
  EXPECT_EQ(contactOf(expected[0]), "never never 0");

  const PageCheck page = checkPage(run({"--expect", expected_, "--format", "html"},
                                       {"20.12.26"}).out);
  ASSERT_EQ(page.errors, "");
  const nlohmann::json& table = page.contents["tables"]["expected-table"];
  // Row 0 is the heading, so three addresses make four rows. In a row, cell 0 is the address, cell
  // 1 the last session and cell 3 the failure streak.
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[1][0]["text"], "2:5020/52");
  EXPECT_EQ(table[1][3]["text"], "2");
  EXPECT_EQ(table[3][0]["text"], "3:3/3");
  EXPECT_EQ(table[3][1]["text"], "never");

  // The name is given but no such file is written, so opening it fails. Unlike a bad line in the
  // list, this ends the run with 2.
  const ProgramResult missing = run({"--expect", directory_.file("none.txt")}, {"20.12.26"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "cannot open expect-file: No such file or directory\n");
}

TEST_F(LinkListsRun, DocumentsNameEachSystemAsItsNodelistDoes) {
  const std::vector<std::string> names{"--nodelist", nodelist_, "--expect", expected_};
  // The one line counted is "broken line"; the line starting with a semicolon is a comment and is
  // not counted.
  const std::string warning = "quillmet: warning: passed over 1 nodelist lines that are no entries\n";

  const ProgramResult json = run({"--nodelist", nodelist_, "--expect", expected_, "--format",
                                  "json"},
                                 {"20.12.26"});
  ASSERT_EQ(json.exitCode, 0);
  // The warnings about the expect list stand before this one, so just the end of the error text is
  // compared.
  EXPECT_EQ(json.err.substr(json.err.size() - warning.size()), warning);
  EXPECT_EQ(schemaErrors(json.out), "");
  const nlohmann::json document = parseJson(json.out);
  std::map<std::string, nlohmann::json> named;
  for (const char* part : {"traffic", "links"}) {
    for (const nlohmann::json& record : document[part]["records"]) {
      // The part goes into the key because 2:5020/2 is in both the traffic and the link records,
      // and each must carry the name.
      named[std::string(part) + " " + record["address"].get<std::string>()] = record["systemName"];
    }
  }
  for (const nlohmann::json& record : document["links"]["expected"]) {
    named["expected " + record["address"].get<std::string>()] = record["systemName"];
  }
  // Underscores in the nodelist come out as spaces, and byte 84 of code page 437 becomes U+00E4 in
  // the document.
  const nlohmann::json two = "=SUM(A1) M\u00e4rz";
  const nlohmann::json fiftyTwo = "Back\\slash \"52\"";
  // JSON keeps markup and quotes as plain text. The name of 2:5020/1 comes from the Hub line, and
  // 3:3/3 is null because the nodelist has no zone 3. There is one traffic record, since 2:5020/2
  // alone held a session on the 20th.
  EXPECT_EQ(named, (std::map<std::string, nlohmann::json>{
                       {"traffic 2:5020/2", two},
                       {"links 2:5020/2", two},
                       {"links 2:5020/52", fiftyTwo},
                       {"expected 2:5020/52", fiftyTwo},
                       {"expected 2:5020/1", "<b>Hub</b> & \"Co\""},
                       {"expected 3:3/3", nullptr}}));

  const CsvCheck csv = checkCsv(run({"--nodelist", nodelist_, "--format", "csv"}, {"20.12.26"}).out);
  ASSERT_EQ(csv.errors, "");
  // A heading row and the one system with a session that day.
  ASSERT_EQ(csv.rows.size(), 2u);
  EXPECT_EQ(csv.rows[0].back(), "systemName");
  // A spreadsheet takes the name for text, never for a formula.
  EXPECT_EQ(csv.rows[1].back(), "'=SUM(A1) M\u00e4rz");

  const ProgramResult html = run({"--nodelist", nodelist_, "--expect", expected_, "--format",
                                  "html"},
                                 {"20.12.26"});
  const PageCheck page = checkPage(html.out);
  ASSERT_EQ(page.errors, "");
  // The page source must not hold the tag itself, while the cell text read back from the page
  // below must show the name whole. Both checks are needed: dropping the name would pass this one.
  EXPECT_EQ(html.out.find("<b>Hub"), std::string::npos);
  EXPECT_EQ(page.contents["tables"]["expected-table"][2][0]["text"],
            "2:5020/1 <b>Hub</b> & \"Co\"");
  EXPECT_EQ(page.contents["tables"]["traffic-table"][1][0]["text"], "2:5020/2 =SUM(A1) M\u00e4rz");

  // The text reports keep their columns.
  const ProgramResult plain = run({"--links"}, {"20.12.26"});
  const ProgramResult withNames = run({"--links", "--nodelist", nodelist_}, {"20.12.26"});
  EXPECT_EQ(withNames.out, plain.out);
}

// A figure of the traffic table's row: the columns from `at`, `width` wide.
long long columnOf(const std::string& row, std::size_t at, std::size_t width) {
  // stoll skips the blanks before a right-aligned figure but throws if the field holds no number,
  // so callers pick out table rows first.
  return std::stoll(row.substr(at, width));
}

// The metrics against the text reports of the same run: the traffic table,
// the link report's failed calls and the work-load table's minutes.
TEST_F(LinkListsRun, OpenMetricsCarryTheFiguresOfTheTextReports) {
  // A lone date, or --days with its number and then the date; the size of the list tells the two
  // apart below.
  for (const std::vector<std::string>& days :
       {std::vector<std::string>{"19.12.26"}, std::vector<std::string>{"--days", "2", "20.12.26"}}) {
    const std::string log = sourcePath("examples/station.log");
    std::vector<std::string> metricsRun{"--format", "openmetrics", "--nodelist", nodelist_};
    std::vector<std::string> textRun{"--links"};
    for (std::vector<std::string>* arguments : {&metricsRun, &textRun}) {
      std::vector<std::string>::iterator at = arguments->end();
      // Both runs must cover the same days, so the pair goes in after the options and before the
      // log. insert() may move the vector's storage, so its returned iterator replaces the old
      // one, and + 2 steps past the pair. The text run becomes --links --days 2, log, language
      // file, 20.12.26.
      if (days.size() > 1) at = arguments->insert(at, days.begin(), days.begin() + 2) + 2;
      arguments->insert(at, {log, englishLanguageFile(), days.back()});
    }
    textRun.push_back("/wt");
    SCOPED_TRACE(days.back());
    const ProgramResult metrics = runProgram(metricsRun);
    ASSERT_EQ(metrics.exitCode, 0) << metrics.err;
    ASSERT_TRUE(metrics.out.ends_with("# EOF\n"));
    const MetricsCheck check = checkOpenMetrics(metrics.out);
    ASSERT_EQ(check.errors, "");
    const ProgramResult text = runProgram(textRun);
    ASSERT_EQ(text.exitCode, 0);

    // family -> address (or activity) -> value
    std::map<std::string, std::map<std::string, double>> values;
    std::map<std::string, std::string> systems;
    for (const nlohmann::json& family : check.families) {
      EXPECT_EQ(family["type"], "gauge");
      for (const nlohmann::json& sample : family["samples"]) {
        const nlohmann::json& labels = sample["labels"];
        // Samples are filed by address or else by activity; those with neither label, such as the
        // window's start and end, go under the empty key.
        std::string key = labels.contains("address") ? labels["address"].get<std::string>()
                          : labels.contains("activity") ? labels["activity"].get<std::string>()
                                                        : "";
        if (labels.contains("system")) systems[key] = labels["system"];
        values[family["name"].get<std::string>()][key] = sample["value"].get<double>();
      }
    }
    // The point takes its boss's name; the hostile one comes back whole.
    EXPECT_EQ(systems["2:5020/52"], "Back\\slash \"52\"");
    EXPECT_EQ(systems["2:5020/52.7"], "Back\\slash \"52\"");
    // The nodelist has no zone 1, so this address must carry no system label at all, not an empty
    // one.
    EXPECT_EQ(systems.count("1:234/56"), 0u);

    std::map<std::string, std::vector<long long>> traffic;
    std::map<std::string, long long> failedCalls;
    std::map<std::string, long long> minutes;
    enum { before, trafficTable, linkTable, after } part = before;
    for (const std::string& line : splitLines(text.out)) {
      if (line.starts_with("Traffic statistics for ")) part = trafficTable;
      if (line.starts_with("Link health for ")) part = linkTable;
      // A line starting with the bottom left corner closes the table. Without this, address rows
      // of later tables, such as the last contacts, would be read with the wrong columns.
      if ((part == trafficTable || part == linkTable) && line.starts_with("\xC0")) part = after;
      for (const auto& [name, activity] : {std::pair{"Outgoing call", "outgoing_call"},
                                           {"Outgoing session", "outgoing_session"},
                                           {"Incoming session", "incoming_session"},
                                           {"Spawn", "external_programs"},
                                           {"Offline", "offline"}}) {
        const std::size_t at = line.find(std::string("\xB3") + name);
        // The name alone is not enough: an activity row also has a time after it. The two
        // characters on either side of "h " are read, so " 3h 05" gives 60 * 3 + 5 = 185 minutes.
        if (at == std::string::npos || line.find("h ", at) == std::string::npos) continue;
        const std::size_t hours = line.find("h ", at);
        minutes[activity] = 60 * std::stoll(line.substr(hours - 2, 2)) +
                            std::stoll(line.substr(hours + 2, 2));
      }
      // The length test comes first: it keeps line[1] in range and makes sure the last field read,
      // columns 57 and 58, is there. The digit test drops headings and rulings.
      if (line.size() < 60 || line[1] < '0' || line[1] > '9') continue;
      std::string address = line.substr(1, 14);
      // Cuts the padding of the address column, so that the key matches the address label of the
      // metrics.
      address.erase(address.find_last_not_of(' ') + 1);
      if (part == trafficTable) {
        // Online time stands as hours, minutes and seconds; 01:02:05 gives 3600 + 120 + 5 = 3725
        // seconds.
        const long long online = 3600 * columnOf(line, 51, 2) + 60 * columnOf(line, 54, 2) +
                                 columnOf(line, 57, 2);
        // The order is sessions, sent bytes, received bytes, online seconds, which the comparisons
        // below take by index; it is not the order of the columns.
        traffic[address] = {columnOf(line, 32, 3), columnOf(line, 16, 7),
                            columnOf(line, 24, 7), online};
      }
      if (part == linkTable) failedCalls[address] = columnOf(line, 28, 5);
    }
    ASSERT_EQ(traffic.size(), 7u);
    for (const auto& [address, row] : traffic) {
      SCOPED_TRACE(address);
      EXPECT_EQ(values["quillmet_link_sessions"][address], row[0]);
      EXPECT_EQ(values["quillmet_link_sent_bytes"][address], row[1]);
      EXPECT_EQ(values["quillmet_link_received_bytes"][address], row[2]);
      EXPECT_EQ(values["quillmet_link_online_seconds"][address], row[3]);
    }
    // The sizes are compared before the loop because operator[] on the map adds an entry for an
    // address it lacks, which would hide a difference.
    ASSERT_EQ(failedCalls.size(), values["quillmet_link_failed_calls"].size());
    for (const auto& [address, failed] : failedCalls) {
      EXPECT_EQ(values["quillmet_link_failed_calls"][address], failed) << address;
    }
    ASSERT_EQ(minutes.size(), 5u);
    for (const auto& [activity, shown] : minutes) {
      const double seconds = values["quillmet_activity_seconds"][activity];
      // The table shows minutes rounded to the nearest, with exactly half a minute going down: 150
      // seconds are shown as 2, 151 as 3. Fractions of a second are cut off first.
      const long long whole = static_cast<long long>(seconds) / 60;
      EXPECT_EQ(whole + (static_cast<long long>(seconds) % 60 > 30 ? 1 : 0), shown) << activity;
    }
    // Every address that held a session has the age of its last one.
    for (const auto& [address, age] : values["quillmet_link_last_session_age_seconds"]) {
      EXPECT_GT(age, 0) << address;
    }
    // The same number as the traffic table has rows, so no link with a session lacks an age and
    // none without one has it.
    EXPECT_EQ(values["quillmet_link_last_session_age_seconds"].size(), 7u);
    EXPECT_GT(values["quillmet_window_end_seconds"][""], values["quillmet_window_start_seconds"][""]);
  }
}

}  // namespace
}  // namespace quillmet::testing
