// Logs read from a compressed file, from a pipe and from standard input:
// the same lines and figures as the plain file, a failure for damaged
// compressed data, and the progress of a log whose length is not known.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

#include "lang/language_file.h"
#include "scan/compressed_input.h"
#include "scan/log_reader.h"
#include "scan/scan.h"
#include "support/gzip_bytes.h"
#include "support/fake_console.h"
#include "support/program_run.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

using testing::stationCategories;

using testing::ScratchDirectory;

using testing::gzipped;

std::string dayLog() {
  return testing::readFile(std::string(QUILLMET_TEST_DATA) + "/runs/systems.log");
}

struct Read {
  std::string lines;  // as read, with their line ends
  std::string failure;
  std::string terminal;
};

Read readAll(LogReader& reader, testing::FakeConsole& console) {
  Read read;
  for (;;) {
    reader.showProgress();
    if (reader.atEnd() || !reader.readLine()) break;
    read.lines += reader.line();
  }
  reader.readCompressedRest();
  reader.close();
  if (reader.readFailure() != nullptr) read.failure = reader.readFailure();
  read.terminal = console.terminal;
  return read;
}

Read readBytes(const std::string& bytes) {
  testing::FakeConsole console;
  LogReader reader(console);
  reader.openBuffer(bytes);
  return readAll(reader, console);
}

Read readPath(const std::string& path, bool onTerminal = false) {
  testing::FakeConsole console;
  console.outputIsTerminal = onTerminal;
  LogReader reader(console);
  EXPECT_TRUE(reader.open(path.c_str())) << path;
  return readAll(reader, console);
}

TEST(CompressedLog, ReadsAsTheLogItHolds) {
  const std::string log = dayLog();
  const std::string member = gzipped(log);
  const std::string empty = gzipped("");
  ScratchDirectory dir;
  struct Case {
    const char* name;
    std::string compressed;
    std::string lines;
  };
  const Case cases[] = {
      {"one member", member, log},
      {"two members one after the other", member + member, log + log},
      {"an empty member between two", member + empty + member, log + log},
      {"a member of an empty log", empty, ""},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(readBytes(c.compressed).lines == c.lines) << c.name;
    EXPECT_EQ(readBytes(c.compressed).failure, "") << c.name;
    const Read fromFile = readPath(dir.write("log.gz", c.compressed));
    EXPECT_TRUE(fromFile.lines == c.lines) << c.name;
    EXPECT_EQ(fromFile.failure, "") << c.name;
  }
}

TEST(CompressedLog, DamageIsAFailureThatSaysWhy) {
  const std::string member = gzipped(dayLog());
  std::string flipped = member;
  flipped[member.size() / 2] = static_cast<char>(flipped[member.size() / 2] ^ 0x55);
  std::string badCheck = member;
  badCheck[member.size() - 6] = static_cast<char>(badCheck[member.size() - 6] ^ 1);  // the CRC
  struct Case {
    const char* name;
    std::string compressed;
    const char* failure;
  };
  const Case cases[] = {
      {"cut short", member.substr(0, member.size() / 3), "unexpected end of file"},
      {"cut in its last bytes", member.substr(0, member.size() - 3), "unexpected end of file"},
      {"bytes after the last member", member + "more text\n",
       "trailing garbage after the compressed data"},
      {"one byte after the last member", member + "\x1F",
       "trailing garbage after the compressed data"},
      {"a wrong check sum", badCheck, "incorrect data check"},
      {"only the magic bytes", std::string(kGzipMagic), "unexpected end of file"},
  };
  ScratchDirectory dir;
  for (const Case& c : cases) {
    EXPECT_EQ(readBytes(c.compressed).failure, c.failure) << c.name;
    EXPECT_EQ(readPath(dir.write("damaged.gz", c.compressed)).failure, c.failure) << c.name;
  }
  // Damage in the middle of the data: zlib names what it found.
  EXPECT_NE(readBytes(flipped).failure, "");
}

// The progress line of a compressed log follows the compressed bytes read,
// up to the whole file.
TEST(CompressedLog, ProgressFollowsTheCompressedPosition) {
  // Lines of numbers that do not repeat, so that the data compresses as
  // little as a real log does.
  std::string log;
  std::uint32_t number = 1;
  while (log.size() < (std::size_t{2} << 20)) {
    number = number * 1103515245u + 12345u;
    log += "10:00:00  Sent " + std::to_string(number) + " bytes, received " +
           std::to_string(number >> 7) + " bytes\n";
  }
  ScratchDirectory dir;
  const Read read = readPath(dir.write("big.gz", gzipped(log)), true);
  EXPECT_TRUE(read.lines == log);
  EXPECT_EQ(read.terminal.rfind("\rProcessing log file 00% done...", 0), 0u) << read.terminal;
  EXPECT_NE(read.terminal.find("done...\rProcessing log file 100% done..."), std::string::npos)
      << read.terminal;
  // Between them, the percentage grows with the compressed position.
  std::size_t shown = 0;
  for (std::size_t at = 0; (at = read.terminal.find('%', at)) != std::string::npos; ++at) ++shown;
  EXPECT_GE(shown, 5u) << read.terminal;
}

// A pipe: a writer thread feeds a FIFO, as a program before quillmet in a
// pipeline would.
std::string fifoWith(const ScratchDirectory& dir, const std::string& bytes, std::thread& writer) {
  const std::string path = dir.file("pipe");
  EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
  writer = std::thread([path, bytes] {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return;
    // In small writes, so that the reader finds the pipe empty at times.
    for (std::size_t at = 0; at < bytes.size(); at += 4000) {
      std::fwrite(bytes.data() + at, 1, std::min<std::size_t>(4000, bytes.size() - at), out);
      std::fflush(out);
    }
    std::fclose(out);
  });
  return path;
}

TEST(PipedLog, ReadsAsTheFileAndShowsTheMegabytesRead) {
  std::string log;
  while (log.size() < (std::size_t{5} << 20)) log += dayLog();
  for (const bool compressed : {false, true}) {
    ScratchDirectory dir;
    std::thread writer;
    const std::string path = fifoWith(dir, compressed ? gzipped(log) : log, writer);
    const Read read = readPath(path, true);
    writer.join();
    EXPECT_TRUE(read.lines == log) << compressed;
    EXPECT_EQ(read.failure, "");
    // The megabytes of the pipe, compressed or not, as they grow.
    EXPECT_EQ(read.terminal.rfind("\rProcessing log file 0 MB read...", 0), 0u) << read.terminal;
    if (!compressed) {
      EXPECT_NE(read.terminal.find("\rProcessing log file 4 MB read..."), std::string::npos)
          << read.terminal;
    }
    EXPECT_EQ(read.terminal.find('%'), std::string::npos) << read.terminal;
  }
}

std::string describe(const testing::ScanOutcome& outcome) {
  std::string text = testing::hourSummary(outcome.hours) + " total " +
                     std::to_string(outcome.sessions.totalBytes);
  for (const TrafficRecord& r : outcome.sessions.records) {
    text += " " + std::to_string(r.address.node) + ":" + std::to_string(r.bytesSent) + "/" +
            std::to_string(r.sessions);
  }
  return text;
}

// The threads that read ahead read a pipe and a compressed log in order;
// the figures are those of the plain file read alone.
TEST(PipedLog, ReadAheadKeepsTheFiguresOfAPipeAndOfACompressedLog) {
  std::string log;
  while (log.size() < (std::size_t{3} << 20)) log += dayLog();
  ScratchDirectory dir;
  const DayWindow window = testing::lastDayWindow(0, "12 Mar 2000", "13 Mar 2000");
  testing::ScanSetup alone;
  alone.categories = &stationCategories();
  alone.prefetch.workers = 0;
  const std::string plainPath = dir.write("plain.log", log);
  const std::string expected = describe(testing::scanFile(plainPath, window, alone));
  for (const bool compressed : {false, true}) {
    for (const std::size_t chunk : {std::size_t{300}, std::size_t{65536}}) {
      testing::ScanSetup ahead = alone;
      ahead.prefetch.workers = 3;
      ahead.prefetch.chunkSize = chunk;
      std::thread writer;
      const std::string path = fifoWith(dir, compressed ? gzipped(log) : log, writer);
      const testing::ScanOutcome outcome = testing::scanFile(path, window, ahead);
      writer.join();
      unlink(path.c_str());
      EXPECT_EQ(describe(outcome), expected) << compressed << " " << chunk;
      EXPECT_GT(outcome.linesReadAhead, 0u) << compressed << " " << chunk;
    }
  }
  const std::string gz = dir.write("log.gz", gzipped(log));
  testing::ScanSetup ahead = alone;
  ahead.prefetch.workers = 2;
  EXPECT_EQ(describe(testing::scanFile(gz, window, ahead)), expected);
}

}  // namespace
}  // namespace quillmet
