// Rotated logs given with --log, in any order, plain and compressed: the
// reports are those of the one log they were cut from.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/gzip_bytes.h"
#include "support/program_run.h"

namespace quillmet {
namespace {

using testing::ProgramResult;
using testing::ScratchDirectory;

// The log's lines, each with its line feed.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // A last line without a line feed runs to the end of the text, so the pieces put together give
    // the text back byte for byte: "a\nb" becomes "a\n" and "b".
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

// Takes the lines from `from` up to but not including `to`, so two ranges that share a cut neither
// lose nor repeat a line. A `to` past the end stops at the last line.
std::string joined(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to && i < lines.size(); ++i) text += lines[i];
  return text;
}

// Counts back from now: the larger the number, the older the file.
void setModified(const std::string& path, int hoursAgo) {
  std::filesystem::last_write_time(
      path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
}

TEST(SeveralLogs, RotatedFilesInAnyOrderReportAsTheOneLog) {
  ScratchDirectory dir;
  const std::string log = dir.file("station.log");
  // Ten days from 1 Mar 2026 end on 10 Mar, the day the ten-day reports below are asked for.
  ASSERT_EQ(testing::runCommand(testing::loggenBinary(),
                                {"--size", "300K", "--seed", "5", "--days", "10", "--start",
                                 "01.03.2026", "-o", log})
                .exitCode,
            0);
  const std::vector<std::string> lines = linesOf(testing::readFile(log));
  std::vector<std::size_t> separators;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line that begins with ten of these bytes counts as a separator. What is kept is its index
    // in `lines`, not a byte offset, as the cuts are made in lines.
    if (lines[i].rfind("\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4", 0) == 0) {
      separators.push_back(i);
    }
  }
  // The cuts reach as far as separators[6]; eight leave one more after it.
  ASSERT_GE(separators.size(), 8u);
  // 3 Mar is cut in two by a rotation, and its second half holds no
  // separator; 4 Mar and 7 Mar begin in one file and end in the next.
  const std::size_t cuts[] = {0, separators[2] + 200, separators[3] - 10, separators[6] + 50,
                              lines.size()};
  // Holds only when the third and fourth separators are more than 210 lines apart, 200 after the
  // one and 10 before the other. Otherwise the second part would be empty and 3 Mar not cut in
  // two.
  ASSERT_LT(cuts[1], cuts[2]);
  // Listed from the oldest lines to the newest, an order the suffixes do not follow: 10 holds
  // later lines than 2.
  const std::string parts[] = {
      dir.write("station.log.3", joined(lines, cuts[0], cuts[1])),
      dir.write("station.log.2", joined(lines, cuts[1], cuts[2])),
      dir.write("station.log.10.gz", testing::gzipped(joined(lines, cuts[2], cuts[3]))),
      dir.write("station.log.1.gz", testing::gzipped(joined(lines, cuts[3], cuts[4]))),
  };
  // Modified when each was rotated, the oldest first.
  for (int i = 0; i < 4; ++i) setModified(parts[i], 100 - 20 * i);

  const std::string lng = testing::englishLanguageFile();
  const struct Case {
    std::vector<std::string> options;
    std::vector<std::string> day;
  } cases[] = {
      {{"--days", "10", "--links"}, {"10.03.26"}},
      {{"--format", "json", "--days", "10", "--links"}, {"10.03.26"}},
      {{}, {"03.03.26"}},
      {{"--links"}, {"04.03.26", "/gwtad"}},
      {{"--format", "csv", "--days", "3"}, {"07.03.26"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> oneLog = c.options;
    oneLog.insert(oneLog.end(), {log, lng});
    oneLog.insert(oneLog.end(), c.day.begin(), c.day.end());
    const ProgramResult whole = testing::runProgram(oneLog);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    // Indexes into `parts`: newest first, mixed, then oldest first.
    for (const std::vector<int>& order :
         std::vector<std::vector<int>>{{3, 2, 1, 0}, {1, 3, 0, 2}, {0, 1, 2, 3}}) {
      std::vector<std::string> severalLogs = c.options;
      // Each part takes a --log of its own, which leaves the language file as the first positional
      // argument; in the run of the one log, the log stands before it.
      for (const int part : order) severalLogs.insert(severalLogs.end(), {"--log", parts[part]});
      severalLogs.push_back(lng);
      severalLogs.insert(severalLogs.end(), c.day.begin(), c.day.end());
      const ProgramResult chained = testing::runProgram(severalLogs);
      SCOPED_TRACE(c.day[0] + " from " + std::to_string(order[0]));
      EXPECT_EQ(chained.exitCode, 0) << chained.err;
      EXPECT_EQ(chained.err, whole.err);
      // Two runs that both printed next to nothing would agree as well, so the report must have
      // some length.
      EXPECT_GT(chained.out.size(), 500u);
      EXPECT_EQ(chained.out, whole.out);
    }
  }
}

TEST(SeveralLogs, ALogThatCannotBeOpenedIsNamed) {
  ScratchDirectory dir;
  // Only the second log is absent. Standard error is compared whole, so the message must name that
  // path and not this one.
  const std::string present = dir.write("present.log", "00:00:01  Mailer ready\n");
  const std::string missing = dir.file("missing.log");
  const ProgramResult run = testing::runProgram(
      {"--log", present, "--log", missing, testing::englishLanguageFile(), "05.03.26"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "cannot open log-file: " + missing + ": No such file or directory\n");
}

}  // namespace
}  // namespace quillmet
