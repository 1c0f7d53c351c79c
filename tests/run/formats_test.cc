// Whole runs with --format and --utf8: what reaches standard output, the
// exit codes, and the same figures in the JSON document as in the text
// reports of every golden run.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "report/report_output.h"
#include "report/reports.h"
#include "support/captured_report.h"
#include "support/document_check.h"
#include "support/golden_runs.h"
#include "support/program_run.h"

namespace quillmet::testing {
namespace {

// Runs the whole program on logs of the test data and on an example log, then checks exit codes,
// standard error and the documents written as JSON, CSV, HTML and text. The small helpers at the
// top build argument lists with options first and the log, language file and day after them. The
// later helpers rebuild columns of the text reports from JSON figures, so that a stored text
// report and a fresh JSON document of the same run can be compared cell by cell. Those comparisons
// count lines from a title or heading, so a change of the report's layout has to be followed in
// their offsets.
const char kBannerStart[] = "Quillmet/2 v3.4, ";

std::string runsPath(const std::string& name) {
  return std::string(QUILLMET_TEST_DATA) + "/runs/" + name;
}

// Takes the options by value and appends the arguments to that copy, so options come before the
// log. This order lets a caller end its options with "--" and still have the log, language file
// and day follow it.
std::vector<std::string> withOptions(std::vector<std::string> options,
                                     const std::vector<std::string>& arguments) {
  options.insert(options.end(), arguments.begin(), arguments.end());
  return options;
}

std::vector<std::string> dayArguments() {
  return {runsPath("day.log"), englishLanguageFile(), "5.3.00"};
}

// Pairs a value of --format with text that the document must begin with.
struct FormatCase {
  const char* format;
  const char* start;  // what the output begins with
};
// The JSON entry pins the schema version as well as the indentation, so raising the version means
// changing it here. Text is left out because it begins with the banner, which the first test
// forbids in these documents.
const FormatCase kFormats[] = {
    {"json", "{\n  \"schemaVersion\": 2,\n"},
    {"csv", "date,address,zone,net,node,point,"},
    {"html", "<!DOCTYPE html>\n"},
};

TEST(Formats, TheDocumentIsAllThatStandardOutputHolds) {
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(format.format);
    // The option and its value go as two arguments here and as one, joined by "=", in the appended
    // run below, so both spellings must give the same bytes.
    const ProgramResult run = runProgram(withOptions({"--format", format.format}, dayArguments()));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with(format.start)) << run.out.substr(0, 80);
    EXPECT_EQ(run.out.find(kBannerStart), std::string::npos);
    EXPECT_TRUE(isValidUtf8(run.out));
    // Appended to a file that holds text already: no empty line first.
    ScratchDirectory dir;
    // The file holds one line before the run. The comparison takes in the whole file afterwards,
    // so it shows both that the old text is kept and that nothing is put between it and the
    // document.
    const std::string path = dir.write("out", "before\n");
    const ProgramResult appended =
        runProgram(withOptions({std::string("--format=") + format.format}, dayArguments()), path);
    EXPECT_EQ(appended.out, "before\n" + run.out);
    if (std::string(format.format) == "json") {
      EXPECT_EQ(schemaErrors(run.out), "");
    }
  }
}

TEST(Formats, EachFormatPassesItsReadersCheck) {
  const std::vector<std::string> arguments = dayArguments();
  const ProgramResult json = runProgram(withOptions({"--format", "json"}, arguments));
  EXPECT_EQ(schemaErrors(json.out), "");
  const CsvCheck csv = checkCsv(runProgram(withOptions({"--format", "csv"}, arguments)).out);
  EXPECT_EQ(csv.errors, "");
  // The CSV has one header row and then a row for each traffic record of the JSON document, so
  // three records make four rows.
  EXPECT_EQ(csv.rows.size(), 1 + parseJson(json.out)["traffic"]["records"].size());
  const PageCheck page = checkPage(runProgram(withOptions({"--format", "html"}, arguments)).out);
  EXPECT_EQ(page.errors, "");
}

TEST(Formats, TextIsTheDefaultFormat) {
  const ProgramResult plain = runProgram(dayArguments());
  const ProgramResult text = runProgram(withOptions({"--format", "text"}, dayArguments()));
  // The "--" ends the options, and what follows it must still be read as log, language file and
  // day.
  const ProgramResult ended = runProgram(withOptions({"--format=text", "--"}, dayArguments()));
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_EQ(text.out, plain.out);
  EXPECT_EQ(ended.out, plain.out);
  EXPECT_TRUE(plain.out.starts_with(kBannerStart));
}

TEST(Formats, AFullDiskExitsWith4InEveryFormat) {
  struct stat device {};
  // The device refuses writes with ENOSPC. The check for a character device matters because an
  // ordinary file of that name would take the bytes, and the runs would then fail the test for a
  // misleading reason.
  ASSERT_TRUE(stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode))
      << "/dev/full is missing; scripts/setup.sh makes it";
  // The text reports are covered here through --utf8, the one entry that keeps the default format.
  for (const char* option : {"--format=json", "--format=csv", "--format=html", "--utf8"}) {
    SCOPED_TRACE(option);
    const ProgramResult run = runProgram(withOptions({option}, dayArguments()), "/dev/full");
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err, "cannot write reports: No space left on device\n");
  }
}

TEST(Formats, AFormatItDoesNotKnowIsAUsageError) {
  struct Case {
    std::vector<std::string> options;
    const char* message;
  };
  // The cases cover an unknown value, a known value in the wrong case, an empty value, a value
  // given to a switch that takes none, and an unknown option. With the empty value the message
  // keeps the space before its line end.
  const Case cases[] = {
      {{"--format", "xml"}, "quillmet: option --format does not take the value xml\n"},
      {{"--format=JSON"}, "quillmet: option --format does not take the value JSON\n"},
      {{"--format="}, "quillmet: option --format does not take the value \n"},
      {{"--utf8=yes"}, "quillmet: option --utf8 takes no value\n"},
      {{"--colour"}, "quillmet: unknown option --colour\n"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.message);
    const ProgramResult run = runProgram(withOptions(testCase.options, dayArguments()));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, testCase.message);
    // The message goes to standard error while the usage text goes to standard output, set off by
    // an empty line.
    EXPECT_NE(run.out.find("\n\nusage: quillmet "), std::string::npos) << run.out;
  }
}

// A day the documents cannot date gets the usage text in every format, as
// any other argument that names no day; the last day they can date is a
// valid document.
TEST(Formats, ADayPastTheYear9999GetsTheUsageText) {
  const std::string log = runsPath("day.log");
  // A window ends at the midnight after its last day. So 31.12.9999 would need an end in the year
  // 10000 and is refused, while 30.12.9999 ends at 9999-12-31 and passes. At the other end, two
  // days up to 0001-01-01 would start before the year 1, and two days up to 0001-01-02 start
  // exactly on its first day.
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {{log, englishLanguageFile(), "1.1.99999"}, 1},
      {{log, englishLanguageFile(), "31.12.9999"}, 1},
      {{"--days", "2", log, englishLanguageFile(), "0001-01-01"}, 1},
      {{log, englishLanguageFile(), "30.12.9999"}, 0},
      {{"--days", "2", log, englishLanguageFile(), "0001-01-02"}, 0},
  };
  std::vector<std::string> documents;
  for (const auto& testCase : cases) {
    for (const char* format : {"text", "json", "csv", "html"}) {
      SCOPED_TRACE(testCase.arguments.back() + " as " + format);
      const ProgramResult run = runProgram(withOptions({"--format", format}, testCase.arguments));
      EXPECT_EQ(run.exitCode, testCase.exitCode);
      const bool usage = run.out.find("usage: quillmet ") != std::string::npos;
      // Ties the usage text to exit code 1 in both directions: a refused day must show it and an
      // accepted one must not.
      EXPECT_EQ(usage, testCase.exitCode == 1) << run.out.substr(0, 200);
      // JSON documents are kept in the order of the cases, so index 0 below is the latest accepted
      // day and index 1 the earliest.
      if (testCase.exitCode == 0 && std::string(format) == "json") documents.push_back(run.out);
    }
  }
  // Must stop the test on a wrong count, since the lines below index both documents.
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(schemaErrors(documents), "");
  EXPECT_EQ(parseJson(documents[0])["window"]["end"], "9999-12-31T00:00:00+00:00");
  EXPECT_EQ(parseJson(documents[1])["window"]["start"], "0001-01-01T00:00:00+00:00");
}

// A remote system's mailer strings with the bytes of terminal commands:
// every document shows them as the console's pictures and holds no
// control byte but its own line ends.
TEST(Formats, ControlBytesFromTheLogShowAsPicturesInEveryDocument) {
  std::string log = readFile(runsPath("day.log"));
  const std::string plain = "Remote uses Argus 3.210 (registered)";
  // Without the line to replace, find gives npos and replace would throw, so the test stops here
  // with a plain failure instead.
  ASSERT_NE(log.find(plain), std::string::npos);
  // A hexadecimal escape runs on through all hexadecimal digits after it. In this string each one
  // is followed by a character that is no such digit, which has to stay true when the text is
  // edited.
  log.replace(log.find(plain), plain.size(),
              "Remote uses \x1B[2J\x1B]0;x\x07 \x7F\x01 (\x0D\x1B[31m)");
  ScratchDirectory dir;
  const std::vector<std::string> arguments = {dir.write("hostile.log", log), englishLanguageFile(),
                                              "5.3.00"};
  for (const char* format : {"json", "csv", "html"}) {
    SCOPED_TRACE(format);
    const ProgramResult run = runProgram(withOptions({"--format", format}, arguments));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The expected pictures are those of code page 437: 0x1B shows as a left arrow, 0x07 as a
    // bullet, 0x7F as a house, 0x01 as a face and 0x0D as a note. The printable rest of each
    // sequence stays as it was.
    EXPECT_NE(run.out.find("\u2190[2J\u2190]0;x\u2022"), std::string::npos);
    EXPECT_NE(run.out.find("\u2302\u263A"), std::string::npos);
    EXPECT_NE(run.out.find("\u266A\u2190[31m"), std::string::npos);
    std::string text = run.out;
    // CSV lines end in a carriage return and a line feed. Taking the pairs out first leaves a
    // carriage return that stands alone in the text, where the loop below reports it.
    if (std::string(format) == "csv") {
      for (std::size_t end; (end = text.find("\r\n")) != std::string::npos;) text.erase(end, 2);
    }
    for (const char byte : text) {
      // Where char is signed, the bytes of the UTF-8 pictures are negative and would fail the
      // comparison with 0x20, so they are compared as unsigned values.
      const auto code = static_cast<unsigned char>(byte);
      EXPECT_TRUE((code >= 0x20 && code != 0x7F) || code == '\n') << "byte " << int{code};
    }
  }
}

// The report bytes as a UTF-8 terminal shows them.
std::string asGlyphs(const std::string& reports) {
  std::string glyphs;
  // Converts byte by byte, which is right because the reports use one byte for each character.
  for (char byte : reports) glyphs += cp437ToUtf8(static_cast<unsigned char>(byte));
  return glyphs;
}

// Reads until the end of the data or an error and returns what came before it. On a pipe the end
// comes once no writing descriptor is left open, so the caller has to close its own first.
std::string readAll(int descriptor) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(descriptor, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

TEST(Formats, Utf8WritesTheGlyphsWhereverTheReportsGo) {
  const std::vector<std::string> arguments = {runsPath("systems.log"), englishLanguageFile(),
                                              "12.3.00"};
  const ProgramResult plain = runProgram(arguments);
  // Makes sure the plain reports hold a column bar and a cut marker; without them the comparison
  // of glyphs would prove little.
  ASSERT_NE(plain.out.find('\xB3'), std::string::npos);
  ASSERT_NE(plain.out.find('\x10'), std::string::npos) << "the cut marker";
  const ProgramResult toFile = runProgram(withOptions({"--utf8"}, arguments));
  EXPECT_EQ(toFile.exitCode, 0);
  EXPECT_EQ(toFile.out, asGlyphs(plain.out));
  // These two glyphs are spelled out so that the test does not rest on cp437ToUtf8 alone, which
  // also makes the expected text above.
  EXPECT_NE(toFile.out.find("\u2502"), std::string::npos);
  EXPECT_NE(toFile.out.find("\u25BA"), std::string::npos);

  int ends[2];
  // The pipe is read after the run has finished, so the reports have to fit in the pipe's buffer;
  // a longer output would block the program.
  ASSERT_EQ(pipe(ends), 0);
  RunOptions options;
  options.stdoutDescriptor = ends[1];
  const ProgramResult toPipe = runProgramWith(withOptions({"--utf8"}, arguments), options);
  // Needed before reading: while this end stays open, readAll would wait for more bytes and never
  // return.
  close(ends[1]);
  EXPECT_EQ(toPipe.exitCode, 0);
  EXPECT_EQ(readAll(ends[0]), toFile.out);
  close(ends[0]);
}

// The window's ends carry the offset of their own local time: on the days
// the clocks change, the two differ.
TEST(Formats, TheWindowIsTheLocalCalendarDayWithItsOffsets) {
  struct Case {
    const char* zone;
    const char* day;
    const char* start;
    const char* end;
    const char* endDate;
  };
  // In these POSIX zone strings the sign is the reverse of the offset's, so CET-1 is +01:00 and
  // NST3:30 is -03:30. The first two days are those of the clock changes, 23 and 25 hours long.
  // Adding 24 hours to the start of 29 March would give 01:00 on the 30th, not the midnight
  // expected here.
  const Case cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", "29.3.26", "2026-03-29T00:00:00+01:00",
       "2026-03-30T00:00:00+02:00", "30 Mar 2026"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-10-25", "2026-10-25T00:00:00+02:00",
       "2026-10-26T00:00:00+01:00", "26 Oct 2026"},
      {"IST-5:30", "20.12.26", "2026-12-20T00:00:00+05:30", "2026-12-21T00:00:00+05:30",
       "21 Dec 2026"},
      {"NST3:30", "31.12.26", "2026-12-31T00:00:00-03:30", "2027-01-01T00:00:00-03:30",
       "1 Jan 2027"},
  };
  std::vector<std::string> documents;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.day);
    RunOptions options;
    options.timeZone = c.zone;
    const ProgramResult run = runProgramWith(
        {"--format", "json", runsPath("day.log"), englishLanguageFile(), c.day, "/w"}, options);
    EXPECT_EQ(run.exitCode, 0);
    documents.push_back(run.out);
    const nlohmann::json window = parseJson(run.out)["window"];
    EXPECT_EQ(window["start"], c.start);
    EXPECT_EQ(window["end"], c.end);
    // The end date names the day after the last one reported, as the end itself does.
    EXPECT_EQ(window["endDate"], c.endDate);
    EXPECT_EQ(window["startHour"], 0);
  }
  EXPECT_EQ(schemaErrors(documents), "");
}

// --- The JSON document against the text reports of the golden runs. ---

// The line that begins with the text, or npos.
std::size_t findLine(const std::vector<std::string>& lines, const std::string& start) {
  // Gives the first match. Callers check for npos before they add an offset to the result.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with(start)) return i;
  }
  return std::string::npos;
}

// Splits at the column bar 0xB3 and keeps empty cells, so a line with n bars gives n + 1 cells. A
// line that begins with a bar has an empty cell 0, and its first column is cell 1.
std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t end; (end = line.find('\xB3', start)) != std::string::npos; start = end + 1) {
    cells.push_back(line.substr(start, end - start));
  }
  cells.push_back(line.substr(start));
  return cells;
}

// Splits whole minutes into hours, padded with a space, and minutes, padded with a zero: 125 gives
// " 2h 05'".
std::string hoursAndMinutes(std::int64_t minutes) {
  char text[32];
  std::snprintf(text, sizeof text, "%2ldh %02ld'", static_cast<long>(minutes / 60),
                static_cast<long>(minutes % 60));
  return text;
}

std::string printed(const char* format, ...) QUILLMET_PRINTF_FORMAT(1, 2);
// Formats into 64 bytes, so a result is cut after 63 characters. Variable arguments are not
// converted to what the format asks for, which is why callers fetch each figure as long to go with
// %ld.
std::string printed(const char* format, ...) {
  char text[64];
  std::va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// Hours are not wrapped at a day: 3725 seconds give 01:02:05 and 90000 give 25:00:00.
std::string onlineText(std::int64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", static_cast<long>(seconds / 3600),
                static_cast<long>(seconds % 3600 / 60), static_cast<long>(seconds % 60));
  return text;
}

// Finds the rule under the table's headings and reads each row at a fixed distance below it. The
// ASSERT macros leave this function alone, not the calling test, and need it to return void.
void expectWorkload(const std::vector<std::string>& lines, const nlohmann::json& workload) {
  const std::size_t heads = findLine(lines, "    \xC3\xC4");
  ASSERT_NE(heads, std::string::npos);
  const struct {
    const char* member;
    std::size_t line;
  } rows[] = {{"outgoingCall", 4},     {"outgoingSession", 5}, {"incomingSession", 6},
              {"externalPrograms", 7}, {"offline", 8},         {"busy", 10},
              {"free", 11}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    const nlohmann::json& figures = workload[row.member];
    const std::vector<std::string> cells = cellsOf(lines.at(heads + row.line));
    ASSERT_EQ(cells.size(), 6u) << lines.at(heads + row.line);
    EXPECT_EQ(cells[2], " " + hoursAndMinutes(figures["minutes"].get<std::int64_t>()));
    // A row without a share of the work shows two dashes in the document's place of a number. Both
    // forms are eight characters wide, which keeps the columns aligned.
    if (figures.contains("workShare")) {
      EXPECT_EQ(cells[3], printed("  %3ld%%  ", figures["workShare"].get<long>()));
    } else {
      EXPECT_EQ(cells[3], "   \xC4\xC4   ");
    }
    EXPECT_EQ(cells[4], printed("  %3ld%%  ", figures["dayShare"].get<long>()));
  }
}

// Each hour's seconds of a kind, summed and rounded as the totals are.
void expectHoursAddUpToTheTotals(const nlohmann::json& hours, const nlohmann::json& workload) {
  for (const char* kind : {"outgoingCall", "outgoingSession", "incomingSession",
                           "externalPrograms", "offline"}) {
    std::int64_t seconds = 0;
    for (const nlohmann::json& hour : hours) seconds += hour[kind].get<std::int64_t>();
    // Rounds up from 31 seconds: 90 seconds give 1 minute and 91 give 2. The seconds are added
    // before rounding, because hours rounded one by one would drift from the total; two hours of
    // 20 seconds each make 1 minute together but 0 apart.
    const std::int64_t minutes = seconds / 60 + (seconds % 60 > 30 ? 1 : 0);
    EXPECT_EQ(workload[kind]["minutes"], minutes) << kind;
  }
}

std::string mailerColumn(const nlohmann::json& mailer) {
  std::string text = mailer["name"].get<std::string>() + " " + mailer["version"].get<std::string>() +
                     " " + mailer["info"].get<std::string>();
  // The marker has to be set before the resize. A text of 20 bytes keeps its first 17, gets the
  // marker as the 18th and loses the rest, while one of exactly 18 stays unmarked and a shorter
  // one is filled with spaces.
  if (text.size() > 18) text[17] = '\x10';
  text.resize(18, ' ');
  return text;
}

// Gives 15 characters: 14 of the address, filled with spaces, and then the column's bar. When the
// address is longer, the cut marker takes the place of the bar.
std::string addressColumn(const std::string& address) {
  std::string text = address.substr(0, 14);
  text.resize(14, ' ');
  return text + (address.size() > 14 ? '\x10' : '\xB3');
}

// The rows with the highest and the lowest rate, the first of equals,
// among those with transfer time.
std::pair<int, int> cpsMarks(const nlohmann::json& records) {
  int highest = -1;
  int lowest = -1;
  for (int i = 0; i < static_cast<int>(records.size()); ++i) {
    const std::int64_t cps = records[i]["cps"];
    // A rate of zero can be neither mark. The strict comparisons below keep the first of equal
    // rates, so rates 0, 300, 500, 300 give rows 2 and 1; with no rate above zero both stay -1.
    if (cps == 0) continue;
    if (highest < 0 || cps > records[highest]["cps"].get<std::int64_t>()) highest = i;
    if (lowest < 0 || cps < records[lowest]["cps"].get<std::int64_t>()) lowest = i;
  }
  return {highest, lowest};
}

// Checks each record against its text row while adding up the records, then checks the totals
// twice: against those sums and against the total line.
void expectTraffic(const std::vector<std::string>& lines, const nlohmann::json& traffic) {
  const std::size_t title = findLine(lines, "Traffic statistics for ");
  ASSERT_NE(title, std::string::npos);
  EXPECT_TRUE(lines[title].ends_with("(sorted by " + traffic["sortedBy"].get<std::string>() + ")"));
  const nlohmann::json& records = traffic["records"];
  const auto [highest, lowest] = cpsMarks(records);
  std::int64_t sent = 0, received = 0, sessions = 0, speed = 0, online = 0, transfer = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const nlohmann::json& record = records[i];
    const std::string& line = lines.at(title + 4 + i);
    SCOPED_TRACE(line);
    const int row = static_cast<int>(i);
    // The highest is asked first, so a single row with a rate, being both highest and lowest,
    // carries the plus sign.
    EXPECT_EQ(line[0], row == highest ? '+' : row == lowest ? '-' : '\xB3');
    EXPECT_EQ(line.substr(1, 15), addressColumn(record["address"]));
    // Splitting starts after the address column, because a cut address has a marker where the bar
    // would be and the number of cells would change.
    const std::vector<std::string> cells = cellsOf(line.substr(16));
    ASSERT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells[0], formatByteCount(record["bytesSent"].get<std::int64_t>(), 0));
    EXPECT_EQ(cells[1], formatByteCount(record["bytesReceived"].get<std::int64_t>(), 1));
    EXPECT_EQ(cells[2], printed("%3ld", record["sessions"].get<long>()));
    EXPECT_EQ(cells[3], printed("%5ld", record["maxSpeed"].get<long>()));
    EXPECT_EQ(cells[4], printed("%4ld", record["cps"].get<long>()));
    EXPECT_EQ(cells[5], printed("%3ld", record["efficiency"].get<long>()));
    EXPECT_EQ(cells[6], onlineText(record["onlineSeconds"]));
    EXPECT_EQ(cells[7], mailerColumn(record["mailer"]));
    const std::int64_t bytes = record["bytesSent"].get<std::int64_t>() +
                               record["bytesReceived"].get<std::int64_t>();
    const std::int64_t seconds = record["transferSeconds"];
    // The rate is whole bytes a second with the fraction dropped: 1000 bytes in 3 seconds give
    // 333. Without transfer time it is 0.
    EXPECT_EQ(record["cps"], seconds == 0 ? 0 : bytes / seconds);
    sent += record["bytesSent"].get<std::int64_t>();
    received += record["bytesReceived"].get<std::int64_t>();
    sessions += record["sessions"].get<std::int64_t>();
    // The speed in the totals is the highest of the records, unlike the other figures gathered
    // here, which are sums.
    speed = std::max(speed, record["maxSpeed"].get<std::int64_t>());
    online += record["onlineSeconds"].get<std::int64_t>();
    transfer += seconds;
  }
  // The totals are the records' sums, and the figures of the total line.
  const nlohmann::json& totals = traffic["totals"];
  EXPECT_EQ(totals["addresses"], records.size());
  EXPECT_EQ(totals["bytesSent"], sent);
  EXPECT_EQ(totals["bytesReceived"], received);
  EXPECT_EQ(totals["sessions"], sessions);
  EXPECT_EQ(totals["maxSpeed"], speed);
  // The total rate comes from the summed bytes and seconds, not from the mean of the rates.
  // Records of 1000 bytes in 10 seconds and 1000 bytes in 1 second have rates 100 and 1000, but
  // together give 181.
  EXPECT_EQ(totals["cps"], transfer == 0 ? 0 : (sent + received) / transfer);
  EXPECT_EQ(totals["onlineSeconds"], online);
  EXPECT_EQ(totals["transferSeconds"], transfer);
  // Rows start four lines below the title and one line stands between the last row and the total.
  // With two records the rows are at title + 4 and title + 5, and the total is at title + 7.
  const std::size_t totalLine = title + 4 + records.size() + 1;
  const std::vector<std::string> cells = cellsOf(lines.at(totalLine));
  // This line is split from its very start, so it has two cells more than a row, the one before
  // the first bar and the address column. A figure in cell 0 of a row is in cell 2 here.
  ASSERT_EQ(cells.size(), 11u) << lines.at(totalLine);
  EXPECT_EQ(cells[1], printed("Total: %-7ld", totals["addresses"].get<long>()));
  EXPECT_EQ(cells[2], formatByteCount(totals["bytesSent"].get<std::int64_t>(), 0));
  EXPECT_EQ(cells[3], formatByteCount(totals["bytesReceived"].get<std::int64_t>(), 1));
  EXPECT_EQ(cells[4], printed("%3ld", totals["sessions"].get<long>()));
  EXPECT_EQ(cells[5], printed("%5ld", totals["maxSpeed"].get<long>()));
  EXPECT_EQ(cells[6], printed("%4ld", totals["cps"].get<long>()));
  EXPECT_EQ(cells[7], printed("%3ld", totals["efficiency"].get<long>()));
  EXPECT_EQ(cells[8], onlineText(totals["onlineSeconds"]));
  EXPECT_EQ(lines.at(totalLine + 2), "Total traffic    : " +
                                         std::to_string(totals["bytes"].get<std::int64_t>()) + " bytes");
  EXPECT_EQ(totals["bytes"].get<std::int64_t>(), sent + received);
}

void expectMailers(const std::vector<std::string>& lines, const nlohmann::json& mailers) {
  const std::size_t title = findLine(lines, "Mailer usage statistics for ");
  ASSERT_NE(title, std::string::npos);
  for (std::size_t i = 0; i < mailers.size(); ++i) {
    const std::string name = mailers[i]["name"];
    const std::string count = std::to_string(mailers[i]["addresses"].get<int>());
    // Dots fill the space between name and count to 52 characters: a name of 10 and a count of 2
    // digits leave 40 dots. Name and count must fit in the 52 together, as the subtraction is
    // unsigned.
    EXPECT_EQ(lines.at(title + 2 + i),
              "\xB3" + name + std::string(52 - name.size() - count.size(), '.') + count + "\xB3");
  }
  // The bottom corner right after the last expected row shows that the text lists no further
  // mailer.
  EXPECT_TRUE(lines.at(title + 2 + mailers.size()).starts_with("\xC0"));
}

TEST(Formats, JsonCarriesTheFiguresOfTheTextReportsOnEveryGoldenRun) {
  std::vector<std::string> documents;
  for (const GoldenRun& run : goldenRuns()) {
    SCOPED_TRACE(run.golden);
    std::vector<std::string> arguments{runsPath(run.log), englishLanguageFile()};
    arguments.insert(arguments.end(), run.days.begin(), run.days.end());
    const ProgramResult result = runProgram(withOptions({"--format", "json"}, arguments));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    documents.push_back(result.out);
    const nlohmann::json json = parseJson(result.out);
    // The text side is the stored golden file, not a second run, so the JSON figures are held
    // against fixed results.
    const std::string text = readFile(runsPath(run.golden));
    const std::vector<std::string> lines = splitLines(text);

    // The golden files begin with the empty line after the banner.
    EXPECT_EQ(json.contains("hours"), text.starts_with("\nBusy\n"));
    // Comparing the two answers catches a section missing from either side, before the checks
    // below look into the sections both are expected to have.
    EXPECT_EQ(json.contains("workload"), text.find(" Overall day statistics\n") != std::string::npos);
    EXPECT_EQ(json.contains("traffic"), text.find("Traffic statistics for ") != std::string::npos);
    EXPECT_EQ(json.contains("mailers"), text.find("Mailer usage statistics for ") != std::string::npos);
    if (json.contains("workload")) expectWorkload(lines, json["workload"]);
    if (json.contains("hours") && json.contains("workload")) {
      expectHoursAddUpToTheTotals(json["hours"], json["workload"]);
    }
    if (json.contains("traffic")) expectTraffic(lines, json["traffic"]);
    if (json.contains("mailers")) expectMailers(lines, json["mailers"]);
    if (json.contains("hours")) {
      EXPECT_TRUE(lines.at(2).ends_with("  " + json["window"]["startDate"].get<std::string>() +
                                        " statistics"));
    }
  }
  EXPECT_EQ(schemaErrors(documents), "");
}

// The page's summary beside the JSON document of the same run: every
// golden run, and periods of the example station.
TEST(Formats, ThePageSummaryHoldsTheFiguresOfTheJsonDocument) {
  std::vector<std::vector<std::string>> runs;
  for (const GoldenRun& run : goldenRuns()) {
    std::vector<std::string> arguments{runsPath(run.log), englishLanguageFile()};
    arguments.insert(arguments.end(), run.days.begin(), run.days.end());
    runs.push_back(arguments);
  }
  const std::string station = sourcePath("examples/station.log");
  // The period ends with the day given, so this one covers 19 to 21 December.
  runs.push_back({"--days", "3", station, englishLanguageFile(), "21.12.26"});
  runs.push_back({"--days", "7", "--links", station, englishLanguageFile(), "22.12.26", "/wtd"});
  for (const std::vector<std::string>& arguments : runs) {
    std::string trace;
    for (const std::string& argument : arguments) trace += argument + " ";
    SCOPED_TRACE(trace);
    const ProgramResult json = runProgram(withOptions({"--format", "json"}, arguments));
    const ProgramResult html = runProgram(withOptions({"--format", "html"}, arguments));
    ASSERT_EQ(json.exitCode, 0) << json.err;
    ASSERT_EQ(html.exitCode, 0) << html.err;
    const PageCheck page = checkPage(html.out);
    // The page has to pass its own check first, since the summary is taken from what that check
    // read out of it.
    ASSERT_EQ(page.errors, "");
    EXPECT_EQ(summaryDifferences(page.contents["summary"], parseJson(json.out)), "");
  }
}

}  // namespace
}  // namespace quillmet::testing
