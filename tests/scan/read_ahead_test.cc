// Reading the window's lines ahead in threads must leave every figure, and
// every progress text, as reading them one by one does, wherever the chunks
// end and however few lines a chunk classifies.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lang/language_file.h"
#include "scan/scan.h"
#include "support/program_run.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

using testing::ScanOutcome;
using testing::ScanSetup;

const CategoryTable& stationCategories() {
  static const CategoryTable table = [] {
    CategoryTable loaded;
    const LoadResult result =
        loadLanguageFile(testing::englishLanguageFile().c_str(), loaded);
    EXPECT_EQ(result.status, LoadStatus::ok);
    return loaded;
  }();
  return table;
}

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
  return out + "12:34:56  Session ended normally";  // no line end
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
      {"values run out", 4096, {.chunkSize = 4096, .recordCapacity = 100, .fieldsCapacity = 1,
                                .workers = 3}},
      {"mailer strings run out", 4096,
       {.chunkSize = 4096, .recordCapacity = 100, .mailerCapacity = 1, .workers = 3}},
      {"traffic lines run out", 4096,
       {.chunkSize = 4096, .trafficCapacity = 1, .workers = 2}},
      {"many workers", 256, {.chunkSize = 65536, .workers = 4}},
  };
  const DayWindow windows[] = {
      testing::dateWindow("15 Mar 2000", "16 Mar 2000"),
      testing::lastDayWindow(9, "15 Mar 2000", "16 Mar 2000"),
  };
  for (const char* log : {"hub.log", "damaged.log", "small.log"}) {
    const std::string path = directory_->file(log);
    for (const DayWindow& window : windows) {
      for (const bool terminal : {false, true}) {
        ScanSetup lineByLine;
        lineByLine.categories = &stationCategories();
        lineByLine.outputIsTerminal = terminal;
        lineByLine.prefetch.workers = 0;
        const ScanOutcome reference = testing::scanFile(path, window, lineByLine);
        // The small log ends before nine o'clock.
        if (window.explicitDate) {
          ASSERT_GT(reference.sessions.records.size(), 0u) << log << ": too few sessions";
        }
        const std::string expected = describe(reference);
        for (const ReadAhead& variant : variants) {
          ScanSetup setup = lineByLine;
          setup.readSize = variant.readSize;
          setup.prefetch = variant.options;
          EXPECT_EQ(describe(testing::scanFile(path, window, setup)), expected)
              << log << ", " << variant.name << (terminal ? ", on a terminal" : "")
              << (window.explicitDate ? ", with a date" : ", without a date");
        }
      }
    }
  }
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
