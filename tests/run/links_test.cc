// Whole runs with --links: the link report after the other reports, which
// keep their bytes; its figures beside the traffic table's; and a log in
// another language, whose reasons the report words as its language file
// does. QUILLMET_UPDATE_GOLDEN=1 rewrites the golden files from the output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/captured_report.h"
#include "support/document_check.h"
#include "support/program_run.h"

namespace quillmet::testing {
namespace {

std::string linksPath(const std::string& name) {
  return std::string(QUILLMET_TEST_DATA) + "/links/" + name;
}
std::string runsPath(const std::string& name) {
  return std::string(QUILLMET_TEST_DATA) + "/runs/" + name;
}

std::string withoutBanner(const std::string& out) {
  const std::size_t end = out.find('\n');
  return end == std::string::npos ? out : out.substr(end + 1);
}

// The German wording of the example messages, compiled once.
class LinksRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory_ = new ScratchDirectory;
    german_ = directory_->file("german.lng");
    const ProgramResult made = runCommand(LNGWRITE_BINARY, {linksPath("german.txt"), german_});
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  static void TearDownTestSuite() { delete directory_; }

  static ScratchDirectory* directory_;
  static std::string german_;
};

ScratchDirectory* LinksRun::directory_ = nullptr;
std::string LinksRun::german_;

TEST_F(LinksRun, ReportsAreByteForByteAsChecked) {
  const struct {
    const char* golden;  // under tests/data/links
    std::string log;
    std::string language;
    std::vector<std::string> days;
  } runs[] = {
      {"german.all.out", linksPath("german.log"), german_, {"14.03.00"}},
      {"station.traffic.out", sourcePath("examples/station.log"), englishLanguageFile(),
       {"19.12.26", "/t"}},
  };
  const bool update = std::getenv("QUILLMET_UPDATE_GOLDEN") != nullptr;
  for (const auto& run : runs) {
    std::vector<std::string> arguments{"--links", run.log, run.language};
    arguments.insert(arguments.end(), run.days.begin(), run.days.end());
    const ProgramResult result = runProgram(arguments);
    EXPECT_EQ(result.exitCode, 0) << run.golden;
    EXPECT_EQ(result.err, "") << run.golden;
    const std::string reports = withoutBanner(result.out);
    if (update) {
      std::ofstream(linksPath(run.golden), std::ios::binary) << reports;
      continue;
    }
    const std::string expected = readFile(linksPath(run.golden));
    ASSERT_FALSE(expected.empty()) << "missing golden file " << run.golden;
    EXPECT_EQ(reports, expected) << run.golden;
  }
}

// The show-list still chooses the other reports, which keep every byte;
// the link report follows them.
TEST_F(LinksRun, ComesAfterTheOtherReportsAndLeavesThemAsTheyWere) {
  const struct {
    const char* log;
    std::vector<std::string> days;
  } runs[] = {
      {"day.log", {"5.3.00"}},
      {"day.log", {"5.3.00", "/w"}},
      {"day.log", {"5.3.00", "/x"}},
      {"systems.log", {"12.3.00", "/tcm"}},
      {"day.log", {"7.3.00", "/gwm"}},
  };
  for (const auto& run : runs) {
    std::vector<std::string> arguments{runsPath(run.log), englishLanguageFile()};
    arguments.insert(arguments.end(), run.days.begin(), run.days.end());
    const ProgramResult without = runProgram(arguments);
    arguments.insert(arguments.begin(), "--links");
    const ProgramResult with = runProgram(arguments);
    const std::string name = std::string(run.log) + " " + run.days.back();
    EXPECT_EQ(with.exitCode, without.exitCode) << name;
    EXPECT_EQ(with.err, without.err) << name;
    ASSERT_EQ(with.out.substr(0, without.out.size()), without.out) << name;
    EXPECT_TRUE(with.out.substr(without.out.size()).starts_with("Link health for ")) << name;
  }
}

// Address -> sessions: the traffic table's Ses column, and incoming plus
// outgoing sessions of the link report's first block.
struct SessionCounts {
  std::map<std::string, int> traffic;
  std::map<std::string, int> links;
};

SessionCounts sessionCounts(const std::string& out) {
  SessionCounts counts;
  const std::vector<std::string> lines = splitLines(out);
  enum { before, traffic, links, after } part = before;
  for (const std::string& line : lines) {
    if (line.starts_with("Traffic statistics for ")) part = traffic;
    if (line.starts_with("Link health for ")) part = links;
    if ((part == traffic || part == links) && line.starts_with("\xC0")) part = after;
    // A row begins with its marker and an address.
    if (line.size() < 16 || line[1] < '0' || line[1] > '9') continue;
    std::string address = line.substr(1, 14);
    address.erase(address.find_last_not_of(' ') + 1);
    if (part == traffic) counts.traffic[address] = std::stoi(line.substr(32, 3));
    if (part == links) {
      counts.links[address] = std::stoi(line.substr(34, 5)) + std::stoi(line.substr(40, 5));
    }
  }
  return counts;
}

// On the example station every session that ends writes one traffic line,
// so both tables count the same sessions.
TEST_F(LinksRun, SessionsPerAddressAreTheTrafficTablesSessions) {
  for (const char* day : {"19.12.26", "20.12.26"}) {
    const ProgramResult run =
        runProgram({"--links", sourcePath("examples/station.log"), englishLanguageFile(), day,
                    "/t"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const SessionCounts counts = sessionCounts(run.out);
    EXPECT_EQ(counts.traffic.size(), 7u) << day;
    EXPECT_EQ(counts.links, counts.traffic) << day;
  }
}

// A log that names more remote systems than the link records hold ends the
// run as a full list of traffic records does; without --links it is read.
TEST_F(LinksRun, MoreAddressesThanTheRecordsHoldEndTheRun) {
  std::string log = std::string(10, '\xC4') + "  5 Mar 2000\n";
  for (int i = 0; i <= 65535; ++i) {
    log += "10:00:00  Dialing 1:" + std::to_string(i / 256) + "/" + std::to_string(i % 256) + "\n";
  }
  const std::string path = directory_->write("many.log", log);
  const ProgramResult run = runProgram({"--links", path, englishLanguageFile(), "5.3.00", "/w"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "cannot store info: Cannot allocate memory\n");
  EXPECT_EQ(runProgram({path, englishLanguageFile(), "5.3.00", "/w"}).exitCode, 0);
}

// The figures of the link table's first block, by address: calls,
// answered, failed, in, out, abandoned.
std::map<std::string, std::vector<int>> linkFigures(const std::string& out) {
  std::map<std::string, std::vector<int>> figures;
  bool inTable = false;
  for (const std::string& line : splitLines(out)) {
    if (line.starts_with("Link health for ")) inTable = true;
    if (inTable && line.starts_with("\xC0")) break;
    if (!inTable || line.size() < 52 || line[1] < '0' || line[1] > '9') continue;
    std::string address = line.substr(1, 14);
    address.erase(address.find_last_not_of(' ') + 1);
    for (std::size_t column = 0; column < 6; ++column) {
      figures[address].push_back(std::stoi(line.substr(16 + 6 * column, 5)));
    }
  }
  return figures;
}

// The documents carry the figures of the text report of the same run.
TEST_F(LinksRun, DocumentsCarryTheLinkFigures) {
  const std::vector<std::string> arguments{sourcePath("examples/station.log"),
                                           englishLanguageFile(), "19.12.26"};
  std::vector<std::string> text{"--links"};
  text.insert(text.end(), arguments.begin(), arguments.end());
  const std::map<std::string, std::vector<int>> expected = linkFigures(runProgram(text).out);
  ASSERT_EQ(expected.size(), 7u);

  std::vector<std::string> json{"--links", "--format", "json"};
  json.insert(json.end(), arguments.begin(), arguments.end());
  const ProgramResult document = runProgram(json);
  ASSERT_EQ(document.exitCode, 0) << document.err;
  EXPECT_EQ(schemaErrors(document.out), "");
  const nlohmann::json parsed = parseJson(document.out);
  std::map<std::string, std::vector<int>> found;
  for (const nlohmann::json& record : parsed["links"]["records"]) {
    for (const char* name : {"calls", "answeredCalls", "failedCalls", "incomingSessions",
                             "outgoingSessions", "abandonedSessions"}) {
      found[record["address"].get<std::string>()].push_back(record[name].get<int>());
    }
  }
  EXPECT_EQ(found, expected);

  std::vector<std::string> html{"--links", "--format", "html"};
  html.insert(html.end(), arguments.begin(), arguments.end());
  const PageCheck page = checkPage(runProgram(html).out);
  ASSERT_EQ(page.errors, "");
  EXPECT_EQ(page.contents["sections"].back(), "links");
  EXPECT_EQ(page.contents["tables"]["links-table"].size(), expected.size() + 2);
}

// Over a period the records hold the sum of its days, in every format, and
// the link report comes after the daily summary.
TEST_F(LinksRun, APeriodSumsItsDays) {
  const std::string log = sourcePath("examples/station.log");
  std::map<std::string, std::vector<int>> summed;
  for (const char* day : {"19.12.26", "20.12.26"}) {
    for (const auto& [address, figures] :
         linkFigures(runProgram({"--links", log, englishLanguageFile(), day, "/x"}).out)) {
      std::vector<int>& sum = summed[address];
      sum.resize(figures.size());
      for (std::size_t i = 0; i < figures.size(); ++i) sum[i] += figures[i];
    }
  }
  const ProgramResult period =
      runProgram({"--links", "--days", "2", log, englishLanguageFile(), "20.12.26", "/td"});
  ASSERT_EQ(period.exitCode, 0) << period.err;
  EXPECT_EQ(linkFigures(period.out), summed);
  const std::size_t daily = period.out.find("Daily summary for 19 Dec 2026 - 20 Dec 2026\n");
  const std::size_t links = period.out.find("Link health for 19 Dec 2026 - 20 Dec 2026\n");
  ASSERT_NE(daily, std::string::npos);
  ASSERT_NE(links, std::string::npos);
  EXPECT_LT(daily, links);
  EXPECT_EQ(sessionCounts(period.out).links, sessionCounts(period.out).traffic);

  const ProgramResult json = runProgram(
      {"--links", "--days", "2", "--format", "json", log, englishLanguageFile(), "20.12.26"});
  EXPECT_EQ(schemaErrors(json.out), "");
  const nlohmann::json parsed = parseJson(json.out);
  std::map<std::string, std::vector<int>> found;
  for (const nlohmann::json& record : parsed["links"]["records"]) {
    for (const char* name : {"calls", "answeredCalls", "failedCalls", "incomingSessions",
                             "outgoingSessions", "abandonedSessions"}) {
      found[record["address"].get<std::string>()].push_back(record[name].get<int>());
    }
  }
  EXPECT_EQ(found, summed);
}

// quillmet with its n-th allocation failing (0: none), and how many it made.
struct FailingRun {
  ProgramResult result;
  std::uint64_t allocations = 0;
};
FailingRun runFailing(std::uint64_t n, std::vector<std::string> arguments) {
  ScratchDirectory dir;
  arguments.insert(arguments.begin(), {std::to_string(n), dir.file("count")});
  FailingRun run;
  run.result = runCommand(FAILING_ALLOCATION_BINARY, arguments);
  run.allocations = std::stoull("0" + readFile(dir.file("count")));
  return run;
}

// The link figures are computed before anything is printed: the reports
// and the documents take no memory of their own, and whichever allocation
// fails, the run ends with the message of its step, never with a crash.
TEST_F(LinksRun, EveryAllocationMayFail) {
  const auto arguments = [](std::vector<std::string> options, const char* showList) {
    options.insert(options.begin(), "--links");
    for (const std::string& argument : {runsPath("systems.log"), englishLanguageFile(),
                                        std::string("12.3.00"), std::string(showList)}) {
      options.push_back(argument);
    }
    return options;
  };
  const FailingRun figuresOnly = runFailing(0, arguments({}, "/x"));
  ASSERT_EQ(figuresOnly.result.exitCode, 0);
  const FailingRun whole = runFailing(0, arguments({}, "/gwtam"));
  ASSERT_EQ(whole.result.exitCode, 0);
  EXPECT_EQ(whole.allocations, figuresOnly.allocations);
  EXPECT_EQ(whole.result.out, runProgram(arguments({}, "/gwtam")).out);
  for (const char* format : {"--format=json", "--format=html"}) {
    EXPECT_EQ(runFailing(0, arguments({format}, "/gwtm")).allocations, figuresOnly.allocations)
        << format;
  }
  for (std::uint64_t n = 1; n <= whole.allocations + 1; ++n) {
    const ProgramResult run = runFailing(n, arguments({}, "/gwtam")).result;
    const std::string at = "allocation " + std::to_string(n);
    if (run.exitCode == 0) {
      ASSERT_EQ(run.out, whole.result.out) << at;
    } else if (run.exitCode == 1) {
      ASSERT_TRUE(run.err == "cannot store info: Cannot allocate memory\n" ||
                  run.out.ends_with("\nnot anough memory"))
          << at << ": " << run.err;
    } else {
      ASSERT_EQ(run.exitCode, 2) << at << ": " << run.err;
      ASSERT_EQ(run.err, "cannot open log-file: Cannot allocate memory\n") << at;
    }
  }
}

TEST_F(LinksRun, OptionTakesNoValue) {
  const ProgramResult run =
      runProgram({"--links=yes", sourcePath("examples/station.log"), englishLanguageFile()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quillmet: option --links takes no value\n");
  EXPECT_NE(run.out.find("usage: quillmet"), std::string::npos);
  // After the arguments it is no option: the show-list's place holds it.
  const ProgramResult late =
      runProgram({sourcePath("examples/station.log"), englishLanguageFile(), "19.12.26",
                  "--links"});
  EXPECT_EQ(late.out.find("Link health"), std::string::npos);
}

}  // namespace
}  // namespace quillmet::testing
