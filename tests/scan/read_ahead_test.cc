// Reading the window's lines ahead in threads must leave every figure, and
// every progress text, as reading them one by one does, wherever the chunks
// end and however few lines a chunk classifies.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lang/language_file.h"
#include "scan/scan.h"
#include "support/program_run.h"
#include "support/fake_console.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

using testing::stationCategories;

using testing::ScanOutcome;
using testing::ScanSetup;

std::string describe(const ScanOutcome& outcome) {
  std::ostringstream out;
  out << "result " << static_cast<int>(outcome.result) << "\n"
      << testing::hourSummary(outcome.hours) << "\n"
      << "total " << outcome.sessions.totalBytes << " efficiency "
      << outcome.sessions.averageEfficiency << "\n";
  for (const TrafficRecord& r : outcome.sessions.records) {
    out << r.address.zone << ':' << r.address.net << '/' << r.address.node << '.'
        << r.address.point << " r" << r.bytesReceived << " s" << r.bytesSent << " t"
        << r.transferSeconds << " o" << r.onlineSeconds << " m" << r.maxSpeed << " n"
        << r.sessions << " e" << r.efficiency << " [" << r.mailer.name << "|" << r.mailer.version
        << "|" << r.mailer.info << "]\n";
  }
  const CurrentSession& s = outcome.session;
  out << "session " << s.connectSpeed << ' ' << s.remoteAddress.zone << ':'
      << s.remoteAddress.net << '/' << s.remoteAddress.node << '.' << s.remoteAddress.point
      << " [" << s.mailer.name << "|" << s.mailer.version << "|" << s.mailer.info << "] "
      << s.transferSeconds << ' ' << s.onlineSeconds << "\n"
      << "terminal " << ::testing::PrintToString(outcome.terminal) << "\n";
  return out.str();
}

// Lines that a damaged log or a strange remote system may hold, put among
// the generated ones.
std::vector<std::string> oddLines() {
  using namespace std::string_literals;
  return {
      std::string(600, 'x') + "\n",
      "10:00:00  Remote address 2:5020/" + std::string(300, '7') + "\n",
      "10:00:01  Remote address 2:50x0/1\n",
      "10:00:02  Remote address abc\n",
      "10:00:03  Remote address 1:2/3.4.5\n",
      "10:00:04  Remote address 3:4\n",
      "10:00:05  Remote uses " + std::string(40, 'A') + " " + std::string(40, 'B') + " (" +
          std::string(40, 'C') + ")\n",
      "10:00:06  Remote uses %n%s%x \x1b[2J (\x1b]0;t\x07)\n",
      "10:00:07  Sent 99999999999 bytes, received -5 bytes\n",
      "10:00:08  Sent  bytes, received  bytes\n",
      "10:00:09  Handshake started\r\n",
      "\r\n",
      "\r",
      "10:00:10  Session ended normally\r\r\n",
      "10:00:11  Mail\0 for 1:2/3 on hold\n"s,
      "10:00:12  Sent 5 bytes\0, received 7 bytes\n"s,
      "99:00:00  MDM RING\n",
      "25:61:99  Session ended normally\n",
      "00:99999:00  Dialing 1:2/3\n",
      "10:00:13  MDM CONNECT 9600/ARQ\n",
      "10:00:0:  Remote uses Odd 1 (time)\n",
      "12:00:0:  Session ended normally\n",
      "10:00:14  MDM CONNECT\n",
      "10:00:15  Mailer going offline\n",
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4  3 Jan 1999  another day\n",
      "1\n",
      std::string(254, 'y') + "\n",
      std::string(255, 'z') + "\n",
      std::string(510, 'w'),
  };
}

// Drops some lines that set a session's values, so that later traffic
// lines count with values from sessions before.
bool dropped(std::string_view line, std::mt19937& random) {
  for (const std::string_view message : {"Remote uses", "Remote address", "Handshake started",
                                         "File transfer started", "Session ended normally"}) {
    if (line.size() > 10 && line.substr(10).starts_with(message)) return random() % 4 == 0;
  }
  return false;
}

std::string damaged(const std::string& log) {
  const std::vector<std::string> odd = oddLines();
  std::mt19937 random(7);
  std::string out;
  std::size_t next = 0;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    end = end == std::string::npos ? log.size() : end + 1;
    const std::string_view line = std::string_view(log).substr(start, end - start);
    if (!dropped(line, random)) out += line;
    start = end;
    if (random() % 23 == 0) out += odd[next++ % odd.size()];
  }
  // The last line has no line end; the call before it lasts up to it.
  return out + "23:00:00  Calling 2:5020/1 (phone)\n23:50:00  Waiting for calls";
}

struct ReadAhead {
  const char* name;
  std::size_t readSize;
  PrefetchOptions options;
};

class ReadAheadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory_ = new testing::ScratchDirectory;
    const std::string generated = directory_->file("hub.log");
    const testing::ProgramResult made =
        testing::runCommand(testing::loggenBinary(),
                            {"--size", "300K", "--single-day", "--station", "hub", "--start",
                             "15.03.2000", "--seed", "5", "-o", generated});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string log = testing::readFile(generated);
    directory_->write("damaged.log", damaged(log));
    // A percent of a small log is a line or two.
    directory_->write("small.log", log.substr(0, log.find('\n', 3000) + 1));
    // Three days of a busy station: the window on the last one opens after
    // the scan has passed the days before.
    const testing::ProgramResult days =
        testing::runCommand(testing::loggenBinary(),
                            {"--size", "900K", "--days", "3", "--station", "hub", "--start",
                             "13.03.2000", "--seed", "6", "-o", directory_->file("days.log")});
    ASSERT_EQ(days.exitCode, 0) << days.err;
  }
  static void TearDownTestSuite() { delete directory_; }

  static testing::ScratchDirectory* directory_;
};

testing::ScratchDirectory* ReadAheadTest::directory_ = nullptr;

TEST_F(ReadAheadTest, GivesTheFiguresOfReadingLineByLine) {
  const ReadAhead variants[] = {
      {"machine's own", 0, {}},
      {"one worker, smallest chunks", 256, {.chunkSize = 256, .workers = 1}},
      {"records run out", 300, {.chunkSize = 1000, .recordCapacity = 3, .workers = 2}},
      {"values run out", 4096, {.chunkSize = 4096, .recordCapacity = 100, .valuesCapacity = 1,
                                .workers = 3}},
      {"mailer strings run out", 4096,
       {.chunkSize = 4096, .recordCapacity = 100, .mailerCapacity = 1, .workers = 3}},
      {"many workers", 256, {.chunkSize = 65536, .workers = 4}},
      // The reader alone classifies ahead in a room of the same sizes.
      {"alone, records run out", 300, {.recordCapacity = 3, .workers = 0}},
      {"alone, values run out", 4096, {.valuesCapacity = 1, .workers = 0}},
      {"alone, mailer strings run out", 4096, {.mailerCapacity = 1, .workers = 0}},
  };
  const DayWindow windows[] = {
      testing::dateWindow("15 Mar 2000", "16 Mar 2000"),
      testing::lastDayWindow(9, "15 Mar 2000", "16 Mar 2000"),
  };
  for (const char* log : {"hub.log", "damaged.log", "small.log", "days.log"}) {
    const std::string path = directory_->file(log);
    for (const DayWindow& window : windows) {
      for (const bool terminal : {false, true}) {
        ScanSetup lineByLine;
        lineByLine.categories = &stationCategories();
        lineByLine.outputIsTerminal = terminal;
        lineByLine.prefetch.workers = 0;
        const ScanOutcome reference = testing::scanFile(path, window, lineByLine);
        EXPECT_EQ(reference.linesReadAhead, 0u);
        // The small log ends before nine o'clock.
        if (window.explicitDate) {
          ASSERT_GT(reference.sessions.records.size(), 0u) << log << ": too few sessions";
        }
        const std::string expected = describe(reference);
        for (const ReadAhead& variant : variants) {
          ScanSetup setup = lineByLine;
          setup.readSize = variant.readSize;
          setup.prefetch = variant.options;
          const ScanOutcome outcome = testing::scanFile(path, window, setup);
          EXPECT_EQ(describe(outcome), expected)
              << log << ", " << variant.name << (terminal ? ", on a terminal" : "")
              << (window.explicitDate ? ", with a date" : ", without a date");
          // The threads do the reading where they are asked to; the
          // machine's own choice depends on its CPUs.
          if (variant.options.workers > 0 && window.explicitDate) {
            EXPECT_GT(outcome.linesReadAhead, 0u) << log << ", " << variant.name;
          }
        }
      }
    }
  }
}

TEST_F(ReadAheadTest, TheLastLineWithoutALineEndCounts) {
  // The call at 23:00 lasts up to the last line, which has no line end.
  const std::string path = directory_->file("damaged.log");
  for (const int workers : {0, 2}) {
    ScanSetup setup;
    setup.categories = &stationCategories();
    setup.readSize = 4096;
    setup.prefetch = {.chunkSize = 4096, .workers = workers};
    const ScanOutcome outcome =
        testing::scanFile(path, testing::dateWindow("15 Mar 2000", "16 Mar 2000"), setup);
    EXPECT_GE(outcome.hours.slots[23].outgoingCall, 3000) << workers << " workers";
  }
}

TEST_F(ReadAheadTest, FollowsALogThatGrowsAfterTheThreadsReachedItsEnd) {
  // Shorter than a line's buffer, the log fits in the first block the
  // threads read, which they find short: once its last line is handed out,
  // the threads have reached its end. Only then does the mailer write on,
  // and the reader reads the new lines from the file itself.
  testing::ScratchDirectory scratch;
  const std::string log = std::string(10, '\xC4') +
                          "  15 Mar 2000  x\n"
                          "00:00:05  Mailer ready, line 1\n"
                          "23:59:40  Calling 3:632/6866 (+7-095-555-4429)\n";
  ASSERT_LT(log.size(), kLineCapacity);
  const std::string path = scratch.write("growing.log", log);
  const std::string added = "23:59:58  Calling 2:5020/1 (phone)\n23:59:59  Waiting for calls\n";
  CategoryMatcher matcher(stationCategories());
  testing::FakeConsole console;
  LogReader reader(console);
  ASSERT_TRUE(reader.open(path.c_str()));
  reader.classifyLines(matcher, {.chunkSize = 4096, .workers = 2});
  const auto logLines = static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
  for (std::size_t line = 0; line < logLines; ++line) ASSERT_TRUE(reader.readLine()) << line;
  EXPECT_EQ(reader.line(), "23:59:40  Calling 3:632/6866 (+7-095-555-4429)");
  EXPECT_EQ(reader.linesReadAhead(), logLines);
  {
    std::ofstream(path, std::ios::binary | std::ios::app) << added;
  }
  std::size_t lines = logLines;
  std::string last;
  bool lastIsClassified = false;
  while (reader.readLine()) {
    ++lines;
    last = std::string(reader.line());
    lastIsClassified = reader.record().isTimeLine() && reader.record().hour == 23 &&
                       reader.record().offset == 59 * 60 + 59;
  }
  // The threads read none of the new lines.
  EXPECT_EQ(reader.linesReadAhead(), logLines);
  EXPECT_EQ(lines, logLines + 2);
  EXPECT_EQ(last, "23:59:59  Waiting for calls");
  EXPECT_TRUE(lastIsClassified);
}

// The line after a call is read as the call's end even when it is the
// log's last line and has no line end; read ahead, that piece is handed
// over from the last chunk as the threads stop, and must not be lost.
TEST_F(ReadAheadTest, ACallEndsAtALastLineWithoutLineEnd) {
  const std::string log = std::string(10, '\xC4') +
                          "  15 Mar 2000  x\n"
                          "00:00:05  Mailer ready, line 1\n"
                          "23:59:40  Calling 3:632/6866 (+7-095-555-4429)\n"
                          "12:34:56  Session ended normally";
  directory_->write("unended.log", log);
  const std::string path = directory_->file("unended.log");
  const DayWindow window = testing::dateWindow("15 Mar 2000", "16 Mar 2000");
  ScanSetup lineByLine;
  lineByLine.categories = &stationCategories();
  lineByLine.prefetch.workers = 0;
  EXPECT_EQ(testing::hourSummary(testing::scanFile(path, window, lineByLine).hours),
            "call0-11=3600 call12=2096 call23=20 off0=5");
  for (const std::size_t chunkSize : {std::size_t{256}, std::size_t{4096}}) {
    ScanSetup readAhead = lineByLine;
    readAhead.readSize = chunkSize;
    readAhead.prefetch = {.chunkSize = chunkSize, .workers = 1};
    EXPECT_EQ(describe(testing::scanFile(path, window, readAhead)),
              describe(testing::scanFile(path, window, lineByLine)))
        << chunkSize;
  }
}

}  // namespace
}  // namespace quillmet
