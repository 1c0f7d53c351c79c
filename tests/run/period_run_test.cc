// Whole runs over several days (--days), from standard input and from
// compressed logs.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/gzip_bytes.h"
#include "support/document_check.h"
#include "support/golden_runs.h"
#include "support/program_run.h"
#include "support/table_frame.h"

namespace quillmet::testing {
namespace {

std::string runsPath(const std::string& name) {
  return std::string(QUILLMET_TEST_DATA) + "/runs/" + name;
}

// Cuts at the first blank line, which ends the banner. Output without a blank line comes back
// whole, so a check that nothing follows the banner fails on it instead of passing by accident.
std::string afterBanner(const std::string& out) {
  const std::size_t end = out.find("\n\n");
  return end == std::string::npos ? out : out.substr(end + 2);
}

using testing::gzipped;

// Lines come without their newline. A final newline adds no empty last line, and empty text gives
// no lines at all.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The runs of the golden files: each log compressed, through a pipe, and
// as a period of one day gives the golden bytes, messages and exit code.
TEST(AnyInput, CompressedPipedAndOneDayPeriodReportsAreThoseOfTheFile) {
  ScratchDirectory dir;
  for (const GoldenRun& run : goldenRuns()) {
    const std::string plain = readFile(runsPath(run.log));
    const std::string compressed = dir.write(std::string(run.log) + ".gz", gzipped(plain));
    // Options come first, then the log, the language file, and last what the golden run asks for.
    // Every way of feeding the log shares this order, so the runs differ only in their input.
    const auto arguments = [&](const std::string& log, bool oneDay) {
      std::vector<std::string> all;
      if (oneDay) all = {"--days", "1"};
      all.push_back(log);
      all.push_back(englishLanguageFile());
      all.insert(all.end(), run.days.begin(), run.days.end());
      return all;
    };
    const std::string golden = readFile(runsPath(run.golden));
    const auto expectGolden = [&](const ProgramResult& result, const char* how) {
      EXPECT_EQ(result.exitCode, 0) << run.golden << " " << how;
      EXPECT_EQ(result.err, run.err) << run.golden << " " << how;
      // The golden bytes begin after the first line of the output, so that line is dropped. Output
      // without a newline is compared whole, since npos + 1 wraps round to 0.
      EXPECT_EQ(result.out.substr(result.out.find('\n') + 1), golden) << run.golden << " " << how;
    };
    expectGolden(runProgram(arguments(compressed, false)), "compressed");
    expectGolden(runProgram(arguments(runsPath(run.log), true)), "--days 1");
    const std::string compressedBytes = readFile(compressed);
    // The options hold a pointer to the input, so both strings live outside this loop and outlast
    // the runs. The pointer also tells which of the two is being fed, for the failure message.
    for (const std::string* input : {&plain, &compressedBytes}) {
      RunOptions options;
      options.standardInput = input;
      // The log name "-" stands for standard input. Nothing in the arguments says whether the
      // bytes are compressed, so the program has to find that out from the bytes.
      expectGolden(runProgramWith(arguments("-", false), options),
                   input == &plain ? "piped" : "compressed and piped");
    }
  }
}

TEST(AnyInput, ConcatenatedCompressedLogsReadAsOne) {
  ScratchDirectory dir;
  const std::string first = readFile(runsPath("day.log"));
  const std::string second = readFile(runsPath("systems.log"));
  // A gzip stream may hold several members back to back, and they unpack to the joined contents. A
  // reader that stopped at the end of the first member would lose all of the second log.
  const std::string both = dir.write("both.gz", gzipped(first) + gzipped(second));
  const std::string plain = dir.write("both.log", first + second);
  // One day for each of the two joined logs, so that both sides of the seam between the members
  // are reported on.
  for (const char* day : {"5.3.00", "12.3.00"}) {
    const ProgramResult expected = runProgram({plain, englishLanguageFile(), day});
    const ProgramResult result = runProgram({both, englishLanguageFile(), day});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, expected.out) << day;
  }
}

TEST(AnyInput, ADamagedCompressedLogGivesNoReport) {
  ScratchDirectory dir;
  const std::string member = gzipped(readFile(runsPath("systems.log")));
  std::string badCheck = member;
  // A gzip member ends with eight bytes, the CRC-32 and then the length, four bytes each. Flipping
  // one bit of the first of them spoils the check sum alone: the packed data and the length stay
  // right, so the fault shows only once everything is unpacked.
  badCheck[member.size() - 8] = static_cast<char>(badCheck[member.size() - 8] ^ 0x20);
  struct Case {
    const char* name;
    std::string bytes;
    const char* err;
  };
  // Half a member still has its header and the start of its data but no trailer, so the first case
  // ends in the middle of reading. The second is complete and fails at its very end.
  const Case cases[] = {
      {"cut short", member.substr(0, member.size() / 2),
       "cannot read log-file: unexpected end of file\n"},
      {"a wrong check sum", badCheck, "cannot read log-file: incorrect data check\n"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.write("damaged.gz", c.bytes);
    // The damage lies after the day, which a run of that day alone would
    // not read to: the whole compressed log is read all the same.
    for (const char* day : {"12.3.00", "1.1.00"}) {
      const ProgramResult result = runProgram({path, englishLanguageFile(), day});
      EXPECT_EQ(result.exitCode, 2) << c.name;
      EXPECT_EQ(result.err, c.err) << c.name;
      EXPECT_EQ(afterBanner(result.out), "") << c.name;
    }
    // The same bytes through a pipe and over a period must end with the same exit code and
    // message, which names the log-file even when the log is standard input.
    RunOptions options;
    options.standardInput = &c.bytes;
    const ProgramResult piped =
        runProgramWith({"--days", "3", "-", englishLanguageFile(), "12.3.00"}, options);
    EXPECT_EQ(piped.exitCode, 2) << c.name;
    EXPECT_EQ(piped.err, c.err) << c.name;
  }
}

TEST(AnyInput, AnEmptyLogIsADayWithoutLines) {
  ScratchDirectory dir;
  const ProgramResult expected =
      runProgram({dir.write("empty.log", ""), englishLanguageFile(), "5.3.00"});
  // No bytes at all and a gzip member that holds nothing are both empty logs. The first must not
  // be taken for a compressed log that was cut short, although its name ends in .gz.
  for (const std::string& bytes : {std::string(), gzipped("")}) {
    const ProgramResult result =
        runProgram({dir.write("empty.gz", bytes), englishLanguageFile(), "5.3.00"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.err, "quillmet: warning: no line of 5 Mar 2000 in the log\n");
  }
}

TEST(PeriodRun, DaysMustBeACountFrom1To366) {
  // The values just outside both ends of the range, a sign, a trailing letter, an empty value and
  // a number too large for 32 bits. The message repeats the value as given, so for the empty one
  // it ends in a space before the newline.
  for (const char* value : {"0", "367", "-1", "7x", "", "1000000000000"}) {
    const ProgramResult result =
        runProgram({"--days", value, runsPath("day.log"), englishLanguageFile(), "5.3.00"});
    EXPECT_EQ(result.exitCode, 1) << value;
    EXPECT_EQ(result.err,
              std::string("quillmet: option --days does not take the value ") + value + "\n");
    EXPECT_NE(result.out.find("usage: quillmet"), std::string::npos) << value;
  }
  // Both ends of the range are accepted, and so are leading zeros.
  for (const char* value : {"1", "366", "007"}) {
    const ProgramResult result =
        runProgram({"--days", value, runsPath("day.log"), englishLanguageFile(), "5.3.00"});
    EXPECT_EQ(result.exitCode, 0) << value << result.err;
  }
}

// The show-list letter d asks for the daily summary, which a period shows
// by default; a run without --days passes the letter over.
TEST(PeriodRun, TheDailySummaryAndItsLetter) {
  const std::string log = runsPath("day.log");
  // Runs the program and returns the titles of its reports in the order they were printed, each
  // followed by a semicolon. One string comparison thus checks which reports appear, their order
  // and that none appears twice.
  const auto reportsOf = [&](std::vector<std::string> options,
                            const std::vector<std::string>& days) {
    std::vector<std::string> all = std::move(options);
    all.push_back(log);
    all.push_back(englishLanguageFile());
    all.insert(all.end(), days.begin(), days.end());
    const ProgramResult result = runProgram(all);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::string titles;
    for (const std::string& line : linesOf(result.out)) {
      for (const char* title : {"Busy", "Traffic statistics", "Mailer usage", "Daily summary"}) {
        // rfind from position 0 matches only at the start of the line, so a title word further
        // along a line is not counted.
        if (line.rfind(title, 0) == 0) titles += std::string(title) + ";";
      }
      // The work-load table is recognised by the word Overall anywhere in a line, unlike the other
      // reports, which are known by how their title line starts.
      if (line.find("Overall") != std::string::npos) titles += "Work-load;";
    }
    return titles;
  };
  const std::string all = "Busy;Work-load;Traffic statistics;Mailer usage;";
  using Arguments = std::vector<std::string>;
  EXPECT_EQ(reportsOf({"--days", "2"}, {"6.3.00"}), all + "Daily summary;");
  // A show-list may follow the language file directly, with no date before it. A show-list
  // replaces the period's default set, so the daily summary needs its letter here, and the next
  // run, without the letter, has none.
  EXPECT_EQ(reportsOf({"--days", "2"}, {"/gd"}), "Busy;Daily summary;");
  EXPECT_EQ(reportsOf({"--days", "2"}, {"6.3.00", "/gw"}), "Busy;Work-load;");
  // A period of one day is treated like a plain run and leaves the summary out by default, but
  // with --days given the letter can still bring it in, as the next run shows.
  EXPECT_EQ(reportsOf({"--days", "1"}, {"5.3.00"}), all);
  EXPECT_EQ(reportsOf({"--days", "1"}, {"5.3.00", "/md"}), "Mailer usage;Daily summary;");
  EXPECT_EQ(reportsOf(Arguments{}, {"5.3.00", "/gwtmd"}), all);
  // The letter d is passed over without --days, so a show-list of nothing else leaves no report,
  // and the run still succeeds.
  EXPECT_EQ(reportsOf(Arguments{}, {"5.3.00", "/d"}), "");
}

// A run of 30 days on a log of three: the days before the log are offline
// and marked, and the figures of the days with lines are theirs.
TEST(PeriodRun, APeriodLongerThanTheLog) {
  const ProgramResult result = runProgram(
      {"--days", "30", sourcePath("examples/station.log"), englishLanguageFile(), "21.12.26"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  int noLog = 0;
  int rows = 0;
  // The date given is the last day of the period: 9 days from 22 to 30 November and 21 in December
  // make 30.
  const std::size_t summary = result.out.find("Daily summary for 22 Nov 2026 - 21 Dec 2026");
  ASSERT_NE(summary, std::string::npos);
  for (const std::string& line : linesOf(result.out.substr(summary))) {
    // The rows of the daily summary begin with their date.
    if (line.size() < 2 || line[0] != '\xB3' || line[1] < '0' || line[1] > '9') continue;
    ++rows;
    if (line.find("no log") != std::string::npos) {
      ++noLog;
      // A day without a log counts as wholly busy and wholly offline, so both shares read 100
      // beside the note.
      EXPECT_NE(line.find("\xB3 100\xB3 100\xB3no log\xB3"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(rows, 30);
  EXPECT_EQ(noLog, 27);
  EXPECT_NE(result.out.find("Traffic statistics for 22 Nov 2026 - 21 Dec 2026"),
            std::string::npos);
  // The work-load table of 720 hours keeps its frame: every line of it is
  // as wide as its top border.
  const std::vector<std::string> lines = linesOf(result.out);
  std::size_t top = 0;
  while (top < lines.size() && lines[top].find("\xDA\xC4") == std::string::npos) ++top;
  // Fourteen lines must follow the top border before they are read by index. This also stops the
  // test when no border was found, as top then equals the number of lines.
  ASSERT_LT(top + 14, lines.size());
  const std::size_t width = lines[top].find('\xBF') + 1;
  for (std::size_t line = top + 1; line <= top + 14; ++line) {
    // The last vertical bar, right-hand joint or bottom corner is the line's right edge, so text
    // printed beside the table does not count towards its width.
    const std::size_t end = lines[line].find_last_of("\xB3\xB4\xD9");
    EXPECT_EQ(end + 1, width) << lines[line];
  }
  // 30 days of 24 hours are 720 hours.
  EXPECT_NE(result.out.find("%(720"), std::string::npos);
}

// The traffic of more than 511 addresses: a day holds at most 511, a
// period as many as there are.
TEST(PeriodRun, APeriodHoldsMoreThan511Addresses) {
  std::string log;
  for (int day = 1; day <= 2; ++day) {
    log += std::string(10, '\xC4') + "  " + std::to_string(day) + " Mar 2000\n";
    for (int node = 1; node <= 400; ++node) {
      // The day is part of the address, so the two days share none: 400 on each stays below a
      // day's limit of 511, while the period has 800 distinct ones.
      const std::string address = std::to_string(day) + ":5020/" + std::to_string(node);
      log += "10:00:00  Incoming call\n"
             "10:00:05  MDM CONNECT 33600/ARQ/V34\n"
             "10:00:06  Handshake started\n"
             "10:00:07  Remote address " + address + "\n"
             "10:00:08  Remote uses BinkleyTerm 2.60 (XE)\n"
             "10:00:20  Session ended normally\n"
             "10:00:21  Sent 1000 bytes, received 2000 bytes\n";
    }
  }
  ScratchDirectory dir;
  const std::string path = dir.write("many.log", log);
  const ProgramResult period =
      runProgram({"--days", "2", path, englishLanguageFile(), "2.3.00", "/tm"});
  ASSERT_EQ(period.exitCode, 0) << period.err;
  EXPECT_NE(period.out.find("Total: 800"), std::string::npos);
  // 800 sessions of 1000 bytes sent and 2000 received make 2400000.
  EXPECT_NE(period.out.find("Total traffic    : 2400000 bytes"), std::string::npos);
  EXPECT_NE(period.out.find("BinkleyTerm" + std::string(38, '.') + "800\xB3"), std::string::npos);
  // Each day alone fits.
  EXPECT_EQ(runProgram({path, englishLanguageFile(), "1.3.00", "/t"}).exitCode, 0);
}

// The fields of a table line between its vertical bars, trimmed.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // The loop runs one step past the last character so that the text after the final separator
  // becomes a field too. Plus and minus signs also separate, so "\xB3 ab\xB3 3+4\xB3" gives "",
  // "ab", "3", "4" and "": a table line has an empty field at each end, and column numbers start
  // at 1.
  for (std::size_t at = 0; at <= line.size(); ++at) {
    if (at == line.size() || line[at] == '\xB3' || line[at] == '+' || line[at] == '-') {
      std::string field = line.substr(start, at - start);
      const std::size_t first = field.find_first_not_of(' ');
      const std::size_t last = field.find_last_not_of(' ');
      fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
      start = at + 1;
    }
  }
  return fields;
}

// Returns the first match, or an empty line when there is none. fieldsOf turns that into a single
// field, so the size checks of the callers stop the test before a column is read by index.
std::string lineStartingWith(const std::string& out, const std::string& start) {
  for (const std::string& line : linesOf(out)) {
    if (line.rfind(start, 0) == 0) return line;
  }
  return "";
}

// The daily summary's row of each day holds the figures of that day's own
// reports: its traffic table's totals and its work-load table's busy and
// offline shares.
TEST(PeriodRun, TheDailyRowsAreTheDaysOwnFigures) {
  ScratchDirectory dir;
  const std::string log = dir.file("week.log");
  // The log covers 1 to 9 March and the period below only 2 to 8, so a day on either side must
  // stay out of the figures.
  ASSERT_EQ(runCommand(loggenBinary(), {"--size", "3M", "--seed", "21", "--days", "9", "--start",
                                        "01.03.2026", "-o", log})
                .exitCode,
            0);
  const ProgramResult week = runProgram({"--days", "7", log, englishLanguageFile(), "8.3.26"});
  ASSERT_EQ(week.exitCode, 0) << week.err;
  // Searching from the summary's title on keeps a row of an earlier table from being taken for a
  // daily row.
  const std::string summary = week.out.substr(week.out.find("Daily summary for"));
  for (int day = 2; day <= 8; ++day) {
    const std::string date = std::to_string(day) + " Mar 2026";
    const ProgramResult one =
        runProgram({log, englishLanguageFile(), std::to_string(day) + ".3.26"});
    ASSERT_EQ(one.exitCode, 0);
    // The bar stands directly before the date, so looking for 2 March cannot find a row for the
    // 12th or 22nd.
    const std::vector<std::string> row = fieldsOf(lineStartingWith(summary, "\xB3" + date));
    ASSERT_EQ(row.size(), 12u) << date;
    const std::vector<std::string> total = fieldsOf(lineStartingWith(one.out, "\xB3Total:"));
    ASSERT_EQ(total.size(), 11u) << date;
    // The two tables order the directions differently: the summary has received before sent, the
    // traffic table sent before received. Hence the crossed column numbers here and in the next
    // check.
    EXPECT_EQ(row[5], total[3]) << date << " received";
    EXPECT_EQ(row[6], total[2]) << date << " sent";
    EXPECT_EQ(row[7], total[8]) << date << " online";
    // The literal is split after \xB3 because B is a hexadecimal digit and would be read as part
    // of the escape. Offline below needs no split, as O is not one.
    const std::vector<std::string> busy = fieldsOf(lineStartingWith(one.out, "    \xB3" "Busy"));
    const std::vector<std::string> offline =
        fieldsOf(lineStartingWith(one.out, "    \xB3Offline"));
    ASSERT_EQ(busy.size(), 6u) << date;
    // The summary prints its shares without the percent sign that the work-load table has.
    EXPECT_EQ(row[8] + "%", busy[4]) << date << " busy";
    EXPECT_EQ(row[9] + "%", offline[4]) << date << " offline";
    // The generated log has lines for each of these days, so the note column stays empty.
    EXPECT_EQ(row[10], "") << date;
  }
}

// A month of a busy station: its sessions and hours on line outgrow a
// day's columns, and every table of the text still keeps its frame within
// 79 columns, as do the graph's lines.
TEST(PeriodRun, AMonthsTablesKeepTheirFramesWithin79Columns) {
  ScratchDirectory dir;
  const std::string log = dir.file("month.log");
  ASSERT_EQ(runCommand(loggenBinary(), {"--size", "8M", "--days", "30", "--start", "01.11.2026",
                                        "-o", log})
                .exitCode,
            0);
  const ProgramResult month =
      runProgram({"--days", "30", "--links", log, englishLanguageFile(), "30.11.26", "/gtd"});
  ASSERT_EQ(month.exitCode, 0) << month.err;
  const std::vector<std::string> lines = linesOf(month.out);
  // The box characters are single bytes here, so the size of a line in bytes is its width in
  // columns.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
  const std::vector<std::vector<std::string>> tables = tablesIn(lines);
  // The traffic table, the daily summary and the link report's blocks.
  ASSERT_GE(tables.size(), 3u);
  for (const std::vector<std::string>& table : tables) EXPECT_EQ(frameFault(table), "");
  const std::vector<std::string> total = fieldsOf(lineStartingWith(month.out, "\xB3Total:"));
  ASSERT_EQ(total.size(), 11u);
  // Guards the test itself: only a total of four or more characters shows that the log was large
  // enough to outgrow a day's column. With a smaller log the frame checks above would pass without
  // testing the wider layout.
  EXPECT_GT(total[4].size(), 3u) << "the month's sessions fit a day's column";
}

// The documents of a period carry its window, its summed hours and the
// daily rows, and are valid against the schema; a run of one day carries
// no daily rows unless the show-list asks for them.
TEST(PeriodRun, DocumentsCarryTheDailyRows) {
  const std::string log = sourcePath("examples/station.log");
  // The text and the JSON come from the same period of the same log, so each figure of the
  // document can be held against the printed row.
  const ProgramResult text = runProgram({"--days", "4", log, englishLanguageFile(), "21.12.26"});
  const ProgramResult json =
      runProgram({"--days", "4", "--format", "json", log, englishLanguageFile(), "21.12.26"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(schemaErrors(json.out), "");
  const nlohmann::json document = parseJson(json.out);
  EXPECT_EQ(document["window"]["days"], 4);
  EXPECT_EQ(document["window"]["startDate"], "18 Dec 2026");
  // The end date is the day after the last one reported: the four days are 18 to 21 December, and
  // the window closes as the 22nd begins.
  EXPECT_EQ(document["window"]["endDate"], "22 Dec 2026");
  const nlohmann::json& days = document["daily"]["days"];
  ASSERT_EQ(days.size(), 4u);
  // The log holds the last three days of the period, so the first of the four, 18 December, has no
  // lines.
  EXPECT_EQ(days[0]["noLog"], true);
  const std::string summary = text.out.substr(text.out.find("Daily summary for"));
  std::int64_t received = 0;
  for (const nlohmann::json& day : days) {
    const std::string date = day["date"];
    // The document writes a date just as the table does, so it serves as the key to the printed
    // row.
    const std::vector<std::string> row = fieldsOf(lineStartingWith(summary, "\xB3" + date));
    ASSERT_EQ(row.size(), 12u) << date;
    EXPECT_EQ(std::to_string(day["outgoingCalls"].get<std::int64_t>()), row[2]) << date;
    EXPECT_EQ(std::to_string(day["incomingSessions"].get<std::int64_t>()), row[3]) << date;
    EXPECT_EQ(std::to_string(day["outgoingSessions"].get<std::int64_t>()), row[4]) << date;
    EXPECT_EQ(std::to_string(day["bytesReceived"].get<std::int64_t>()), row[5]) << date;
    EXPECT_EQ(std::to_string(day["busyShare"].get<std::int64_t>()), row[8]) << date;
    // The flag and the printed note must agree in both directions, on days with lines as well as
    // on the one without.
    EXPECT_EQ(day["noLog"] == true, row[10] == "no log") << date;
    received += day["bytesReceived"].get<std::int64_t>();
  }
  // The document's total must equal the sum of its own rows, added up in 64 bits because a
  // period's bytes may exceed 32.
  EXPECT_EQ(document["daily"]["total"]["bytesReceived"], received);
  // The hours of four days: a whole offline day adds its 3600 seconds to
  // every hour.
  for (const nlohmann::json& hour : document["hours"]) EXPECT_GE(hour["offline"], 3600);
  // Four days of 24 hours are 96, padded to the width of the column.
  EXPECT_NE(text.out.find("%(96   "), std::string::npos);

  const ProgramResult page =
      runProgram({"--days", "4", "--format", "html", log, englishLanguageFile(), "21.12.26"});
  const PageCheck checked = checkPage(page.out);
  EXPECT_EQ(checked.errors, "");
  EXPECT_EQ(checked.contents["sections"].back(), "daily");
  EXPECT_EQ(checked.contents["tables"]["daily"].size(), 6u) << "a head, four days, the total";
  EXPECT_EQ(checked.contents["svgs"], 3) << "the graph, the bar and the daily chart";

  const std::vector<std::string> oneDay = {"--days", "1", "--format", "json", log,
                                           englishLanguageFile(), "21.12.26"};
  // The daily part is absent altogether for one day, not present and empty, so a reader of the
  // document has to test for it.
  EXPECT_FALSE(parseJson(runProgram(oneDay).out).contains("daily"));
  std::vector<std::string> withLetter = oneDay;
  withLetter.push_back("/gwtmd");
  const ProgramResult asked = runProgram(withLetter);
  EXPECT_EQ(schemaErrors(asked.out), "");
  // With the letter d in the show-list the same run carries the part, with a single row for its
  // single day.
  EXPECT_EQ(parseJson(asked.out)["daily"]["days"].size(), 1u);
}

}  // namespace
}  // namespace quillmet::testing
