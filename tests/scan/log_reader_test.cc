#include "scan/log_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/fake_console.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

using testing::FakeConsole;

struct Piece {
  std::string text;
  bool atEnd;  // the end-of-log state right after the read

  friend bool operator==(const Piece&, const Piece&) = default;
};

std::ostream& operator<<(std::ostream& out, const Piece& piece) {
  return out << '"' << ::testing::PrintToString(piece.text) << '"'
             << (piece.atEnd ? " at end" : "");
}

std::vector<Piece> readAll(LogReader& reader) {
  std::vector<Piece> pieces;
  while (reader.readLine()) pieces.push_back({std::string(reader.line()), reader.atEnd()});
  return pieces;
}

std::vector<Piece> readAllFrom(std::string_view bytes) {
  FakeConsole console;
  LogReader reader(console);
  reader.openBuffer(bytes);
  return readAll(reader);
}

std::string repeated(char c, std::size_t count) { return std::string(count, c); }

struct PieceCase {
  const char* name;
  std::string bytes;
  std::vector<Piece> expected;
};

TEST(LogReader, HandsOutLinesAsATextStreamReadsThem) {
  const std::string a254 = repeated('a', 254);
  const std::string a255 = repeated('a', 255);
  const PieceCase cases[] = {
      {"empty log", "", {}},
      {"lines with line ends", "one\ntwo\n", {{"one\n", false}, {"two\n", false}}},
      {"last line without line end", "one\ntwo", {{"one\n", false}, {"two", true}}},
      {"empty lines", "\n\n", {{"\n", false}, {"\n", false}}},
      {"carriage return and line feed", "a\r\nb\r\n", {{"a\r\n", false}, {"b\r\n", false}}},
      {"carriage returns only", "a\rb\r", {{"a\rb\r", true}}},
      {"254 characters and a line end fill one piece", a254 + "\n", {{a254 + "\n", false}}},
      {"255 characters leave the line end for a piece of its own",
       a255 + "\n",
       {{a255, false}, {"\n", false}}},
      {"255 characters at the very end do not reach the end",
       a255,
       {{a255, false}}},
      {"a long line comes in pieces of 255 bytes",
       repeated('b', 600) + "\nnext\n",
       {{repeated('b', 255), false},
        {repeated('b', 255), false},
        {repeated('b', 90) + "\n", false},
        {"next\n", false}}},
      {"a NUL byte ends the text of its line",
       std::string("ab\0cd\nef\n", 9),
       {{"ab", false}, {"ef\n", false}}},
      {"a NUL byte counts towards the piece length",
       std::string("\0", 1) + repeated('c', 300) + "\n",
       {{"", false}, {repeated('c', 46) + "\n", false}}},
  };
  for (const PieceCase& c : cases) {
    EXPECT_EQ(readAllFrom(c.bytes), c.expected) << c.name;
  }
}

TEST(LogReader, EndOfLogStaysOnceReached) {
  FakeConsole console;
  LogReader reader(console);
  reader.openBuffer("only\n");
  EXPECT_FALSE(reader.atEnd());
  ASSERT_TRUE(reader.readLine());
  EXPECT_FALSE(reader.atEnd());
  EXPECT_FALSE(reader.readLine());
  EXPECT_TRUE(reader.atEnd());
  EXPECT_FALSE(reader.readLine());
  EXPECT_TRUE(reader.atEnd());
}

class TempLog {
 public:
  // A name of its own, as other test runs may share the directory.
  explicit TempLog(const char* name)
      : path_(::testing::TempDir() + std::to_string(std::random_device{}()) + name) {
    write("", "wb");
  }
  ~TempLog() { std::remove(path_.c_str()); }
  TempLog(const TempLog&) = delete;
  TempLog& operator=(const TempLog&) = delete;

  void append(const std::string& bytes) { write(bytes, "ab"); }
  const char* path() const { return path_.c_str(); }

 private:
  void write(const std::string& bytes, const char* mode) {
    std::FILE* file = std::fopen(path_.c_str(), mode);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
  }

  std::string path_;
};

TEST(LogReader, ReadsAFileAcrossItsChunksAsFromMemory) {
  // Lines of many lengths, some longer than a piece, over several megabytes,
  // so that lines and pieces straddle the reader's chunk boundaries.
  std::string bytes;
  for (int line = 0; bytes.size() < 3'500'000; ++line) {
    bytes += repeated(static_cast<char>('a' + line % 26), static_cast<std::size_t>(line % 701));
    bytes += (line % 5 == 0) ? "\r\n" : "\n";
  }
  bytes += "last line without line end";
  TempLog log("quillmet_chunks.log");
  log.append(bytes);

  FakeConsole console;
  LogReader reader(console);
  ASSERT_TRUE(reader.open(log.path()));
  const std::vector<Piece> fromFile = readAll(reader);
  reader.close();
  EXPECT_TRUE(fromFile == readAllFrom(bytes));
  ASSERT_FALSE(fromFile.empty());
  EXPECT_EQ(fromFile.back(), (Piece{"last line without line end", true}));
}

// Bytes where the mark's first byte is everywhere: at line starts, inside
// lines, at the 255-byte piece boundaries of long lines, next to NULs and at
// the reader's chunk boundaries.
std::string markedLog(std::uint32_t seed, std::size_t size) {
  std::mt19937 draw(seed);
  const auto below = [&draw](std::uint32_t bound) { return draw() % bound; };
  const std::string mark(10, '\xC4');
  std::string bytes;
  while (bytes.size() < size) {
    std::string line;
    switch (below(6)) {
      case 0: line = mark + "  5 Mar 2000"; break;
      case 1: line = std::string(below(12), '\xC4') + "x"; break;
      case 2: line = std::string(255 * (1 + below(2)), 'l') + mark; break;  // a piece that is one
      case 3: line = std::string(254, 'l') + mark; break;                   // one byte off
      default: line = std::string(below(300), 'a'); break;
    }
    if (below(7) == 0) line.insert(below(static_cast<std::uint32_t>(line.size()) + 1), 1, '\0');
    if (below(9) == 0) line.insert(below(static_cast<std::uint32_t>(line.size()) + 1), 1, '\xC4');
    bytes += line;
    bytes += below(4) == 0 ? "\r\n" : "\n";
  }
  if (below(2) == 0) bytes += mark;  // a last line without a line end
  return bytes;
}

// What a reader gives for repeated searches, each followed by one more line.
std::vector<Piece> searchAll(LogReader& reader) {
  const std::string mark(10, '\xC4');
  std::vector<Piece> transcript;
  while (reader.readLineStartingWith(mark)) {
    transcript.push_back({std::string(reader.line()), reader.atEnd()});
    if (!reader.readLine()) break;
    transcript.push_back({std::string(reader.line()), reader.atEnd()});
  }
  transcript.push_back({"<end>", reader.atEnd()});
  return transcript;
}

TEST(LogReader, SkippingToAMarkAgreesWithReadingLineByLine) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    const std::string bytes = markedLog(seed, seed == 1 ? 3'300'000 : 200'000);
    TempLog log("quillmet_marks.log");
    log.append(bytes);
    // On a terminal every line is read for the progress line; elsewhere the
    // lines between marks are skipped.
    FakeConsole terminal;
    terminal.outputIsTerminal = true;
    LogReader byLine(terminal);
    byLine.openBuffer(bytes);
    const std::vector<Piece> expected = searchAll(byLine);
    ASSERT_GT(expected.size(), 20u);

    FakeConsole redirected;
    LogReader fromMemory(redirected);
    fromMemory.openBuffer(bytes);
    EXPECT_TRUE(searchAll(fromMemory) == expected) << "seed " << seed;
    LogReader fromFile(redirected);
    ASSERT_TRUE(fromFile.open(log.path()));
    EXPECT_TRUE(searchAll(fromFile) == expected) << "seed " << seed;
  }
}

// Where each piece begins in the bytes, as a reader of them in memory
// hands it out.
std::vector<std::int64_t> piecePositions(const std::string& bytes) {
  FakeConsole console;
  LogReader reader(console);
  reader.openBuffer(bytes);
  std::vector<std::int64_t> positions;
  while (reader.readLine()) positions.push_back(reader.line().data() - bytes.data());
  return positions;
}

// A line's position is where its piece begins, however it was read: from
// memory or a file, from an offset, classified by the reader or by threads
// ahead, after a search for the mark, and read again after being kept.
TEST(LogReader, ALinesPositionIsWhereItsPieceBegins) {
  const std::string bytes = markedLog(4, 1'500'000);
  const std::vector<std::int64_t> expected = piecePositions(bytes);
  ASSERT_GT(expected.size(), 1000u);
  TempLog log("quillmet_positions.log");
  log.append(bytes);
  const CategoryMatcher matcher(testing::englishCategories(), 0);
  FakeConsole console;
  struct Way {
    const char* name;
    std::size_t from;  // the first piece read
    int threads;       // -1: lines not classified
  };
  for (const Way& way : {Way{"from memory", 0, -1}, Way{"from the file", 0, -1},
                         Way{"from an offset", expected.size() / 3, -1},
                         Way{"classified alone", 0, 0}, Way{"classified ahead", 7, 3}}) {
    LogReader reader(console);
    if (std::string_view(way.name) == "from memory") {
      reader.openBuffer(bytes);
    } else {
      ASSERT_TRUE(reader.openAt(log.path(), expected[way.from]));
    }
    if (way.threads >= 0) {
      PrefetchOptions options;
      options.workers = way.threads;
      reader.classifyLines(matcher, options);
    }
    for (std::size_t piece = way.from; piece < expected.size(); ++piece) {
      ASSERT_TRUE(reader.readLine()) << way.name << ", piece " << piece;
      ASSERT_EQ(reader.linePosition(), expected[piece]) << way.name << ", piece " << piece;
    }
  }
  // Each search lands on a piece, and kept pieces (of classified lines, as
  // the scan keeps them) come again where they were first read.
  LogReader reader(console);
  ASSERT_TRUE(reader.open(log.path()));
  PrefetchOptions alone;
  alone.workers = 0;
  reader.classifyLines(matcher, alone);
  std::size_t searches = 0;
  while (reader.readLineStartingWith(std::string(10, '\xC4'))) {
    const std::int64_t found = reader.linePosition();
    ASSERT_TRUE(std::binary_search(expected.begin(), expected.end(), found)) << found;
    ASSERT_EQ(bytes.compare(static_cast<std::size_t>(found), 10, std::string(10, '\xC4')), 0);
    if (++searches % 50 != 0) continue;
    reader.keepFromCurrentLine();
    std::vector<std::int64_t> first{found};
    for (int i = 0; i < 5 && reader.readLine(); ++i) first.push_back(reader.linePosition());
    reader.replayKeptLines();
    EXPECT_TRUE(reader.replayPending());
    EXPECT_EQ(reader.keptPosition(), found);
    for (const std::int64_t position : first) {
      ASSERT_TRUE(reader.readLine());
      EXPECT_EQ(reader.linePosition(), position);
    }
  }
  EXPECT_GT(searches, 100u);
}

// A read that fails ends the log, and the reader says why, so that the log
// is not taken for an empty one.
TEST(LogReader, AFailedReadIsNoEndOfTheLog) {
  FakeConsole console;
  LogReader reader(console);
  // Opens as a file, and no read of its first bytes succeeds.
  ASSERT_TRUE(reader.open("/proc/self/mem"));
  EXPECT_FALSE(reader.readLine());
  EXPECT_TRUE(reader.atEnd());
  ASSERT_NE(reader.readFailure(), nullptr);
  EXPECT_STREQ(reader.readFailure(), std::strerror(EIO));
  reader.openBuffer("");
  EXPECT_FALSE(reader.readLine());
  EXPECT_EQ(reader.readFailure(), nullptr);
}

TEST(LogReader, OpenFailsForAMissingFile) {
  FakeConsole console;
  LogReader reader(console);
  EXPECT_FALSE(reader.open((::testing::TempDir() + "quillmet_no_such.log").c_str()));
}

struct TimeFieldCase {
  const char* line;
  bool timeLine;
  int hour;
  std::int32_t offset;
};

TEST(LogLine, TimeFields) {
  const TimeFieldCase cases[] = {
      {"09:13:15  MDM CONNECT 28800/ARQ", true, 9, 13 * 60 + 15},
      {"00:00:00", true, 0, 0},
      {"23:59:59  x", true, 23, 3599},
      {"7:05:09  short hour", true, 7, 5 * 60 + 9},  // columns 3 and 6 hold "5:" and "9"
      {"10", true, 10, 0},
      {"10:3", true, 10, 180},
      {"12:+5:-7", true, 12, 293},
      {"24:00:00  the hour after the last", false, 0, 0},
      {"99:30:00", false, 0, 1800},
      {"4294967306:00:00", true, 10, 4967306 * 60 + 7306},  // the hour wraps at 32 bits
      {" 9:13:15  blank in column 0", false, 9, 13 * 60 + 15},
      {"-1:00:00", false, 0, 0},
      {"ab:cd:ef", false, 0, 0},
      {"", false, 0, 0},
      {"\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4  5 Mar 2000", false, 0, 0},
  };
  for (const TimeFieldCase& c : cases) {
    EXPECT_EQ(isTimeLine(c.line), c.timeLine) << c.line;
    EXPECT_EQ(lineHour(c.line), c.hour) << c.line;
    EXPECT_EQ(lineOffset(c.line), c.offset) << c.line;
  }
}

TEST(LogLine, TimeFieldsStopAtTheEndOfTheLine) {
  // The digits after the view belong to no line: a short line reads 0 there.
  const std::string_view full = "10:15:30";
  EXPECT_EQ(lineOffset(full.substr(0, 5)), 15 * 60);
  EXPECT_EQ(lineOffset(full.substr(0, 3)), 0);
  EXPECT_EQ(lineHour(full.substr(0, 1)), 1);
}

struct DecimalCase {
  const char* text;
  std::int32_t value;
};

TEST(LogLine, ReadDecimal) {
  const DecimalCase cases[] = {
      {"42", 42},           {"  42 bytes", 42},   {"\t\n\r\v\f7", 7},
      {"+19", 19},          {"-13x", -13},        {"007", 7},
      {"", 0},              {"x12", 0},           {"- 5", 0},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},
      {"4294967297", 1},    {"-4294967295", 1},
  };
  for (const DecimalCase& c : cases) EXPECT_EQ(readDecimal(c.text), c.value) << c.text;
}

// Byte counts: the same reading, wrapping at 64 bits instead.
TEST(LogLine, ReadDecimal64) {
  const struct {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"42", 42},
      {"  42 bytes", 42},
      {"\t\n\r\v\f7", 7},
      {"+19", 19},
      {"-13x", -13},
      {"", 0},
      {"x12", 0},
      {"- 5", 0},
      {"3000000000", 3000000000},
      {"4294967297", 4294967297},
      {"9223372036854775807", 9223372036854775807},
      {"9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"18446744073709551617", 1},
      {"-18446744073709551615", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(readDecimal64(c.text), c.value) << c.text;
}

struct SeparatorCase {
  std::string line;
  bool separator;
  bool dateMatches;  // against "5 Mar 2000"
};

TEST(LogLine, DaySeparator) {
  const std::string mark(10, '\xC4');
  const SeparatorCase cases[] = {
      {mark + "  5 Mar 2000", true, true},
      {mark + "  5 Mar 2000, mailer started\n", true, true},
      {mark + "--5 Mar 2000", true, true},  // columns 10 and 11 are not looked at
      {mark + "  05 Mar 2000", true, false},
      {mark + "  5 Mar 200", true, false},
      {mark + "  15 Mar 2000", true, false},
      {mark, true, false},
      {std::string(9, '\xC4') + "   5 Mar 2000", false, false},
      {"10:00:00  5 Mar 2000", false, false},
  };
  for (const SeparatorCase& c : cases) {
    EXPECT_EQ(isDaySeparator(c.line), c.separator) << c.line;
    EXPECT_EQ(separatorDateIs(c.line, "5 Mar 2000"), c.dateMatches) << c.line;
  }
}

std::string progress(int percent) {
  char text[64];
  std::snprintf(text, sizeof text, "\rProcessing log file %02d%% done...", percent);
  return text;
}

TEST(LogReaderProgress, ShowsEachGrownPercentageOnce) {
  FakeConsole console;
  console.outputIsTerminal = true;
  LogReader reader(console);
  // Four lines of 25 bytes each.
  const std::string line = std::string(24, 'x') + "\n";
  const std::string log = line + line + line + line;
  reader.openBuffer(log);
  std::string expected;
  for (int percent = 0; percent <= 100; percent += 25) {
    reader.showProgress();
    reader.showProgress();  // nothing new to show
    expected += progress(percent);
    reader.readLine();
  }
  EXPECT_EQ(console.terminal, expected);
}

TEST(LogReaderProgress, TruncatesThePercentage) {
  FakeConsole console;
  console.outputIsTerminal = true;
  LogReader reader(console);
  reader.openBuffer("a\nbc\n");  // 2 of 5 bytes
  reader.readLine();
  reader.showProgress();
  EXPECT_EQ(console.terminal, progress(40));
}

TEST(LogReaderProgress, NothingWithoutATerminalOrForAnEmptyLog) {
  struct Case {
    const char* name;
    bool terminal;
    std::string log;
  };
  const Case cases[] = {
      {"output is no terminal", false, "10:00:00  x\n"},
      {"empty log", true, ""},
  };
  for (const Case& c : cases) {
    FakeConsole console;
    console.outputIsTerminal = c.terminal;
    LogReader reader(console);
    reader.openBuffer(c.log);
    do {
      reader.showProgress();
    } while (reader.readLine());
    reader.showProgress();
    reader.eraseProgress();
    EXPECT_EQ(console.terminal, c.terminal ? "\r" + std::string(41, ' ') + "\r<flush>" : "")
        << c.name;
  }
}

TEST(LogReaderProgress, EraseBlanksTheProgressText) {
  FakeConsole console;
  console.outputIsTerminal = true;
  LogReader reader(console);
  reader.openBuffer("line\n");
  reader.showProgress();
  reader.close();
  reader.eraseProgress();
  EXPECT_EQ(console.terminal, progress(0) + "\r" + std::string(41, ' ') + "\r<flush>");
}

TEST(LogReaderProgress, FollowsALogThatGrowsWhileItIsRead) {
  const std::string tenBytes = "123456789\n";
  std::string tenLines;
  for (int i = 0; i < 10; ++i) tenLines += tenBytes;
  TempLog log("quillmet_growing.log");
  log.append(tenLines);

  FakeConsole console;
  console.outputIsTerminal = true;
  LogReader reader(console);
  ASSERT_TRUE(reader.open(log.path()));
  std::string expected;
  for (int line = 0; line < 5; ++line) {
    reader.showProgress();
    expected += progress(line * 10);
    ASSERT_TRUE(reader.readLine());
  }
  // 50 of 100 bytes read, 40% shown; the mailer writes ten more lines. The
  // share read falls to 25%, and nothing is shown until it passes 40% again.
  log.append(tenLines);
  int linesRead = 5;
  int lastShown = 40;
  while (true) {
    reader.showProgress();
    const int percent = linesRead * 10 * 100 / 200;
    if (percent > lastShown) {
      expected += progress(percent);
      lastShown = percent;
    }
    if (!reader.readLine()) break;
    EXPECT_EQ(reader.line(), tenBytes);
    ++linesRead;
  }
  EXPECT_EQ(linesRead, 20);
  EXPECT_EQ(console.terminal, expected);
}

}  // namespace
}  // namespace quillmet
