// Reading lines a second time: the lines kept from one on come again,
// classified, before the rest of the log, from memory, from a file read
// ahead by threads, and from a compressed log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/matcher.h"
#include "scan/log_reader.h"
#include "support/fake_console.h"
#include "support/gzip_bytes.h"
#include "support/program_run.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

struct Source {
  const char* name;
  bool fromFile;
  bool compressed;
  int workers;
};

const Source kSources[] = {
    {"memory", false, false, 0},
    {"a file read ahead", true, false, 2},
    {"compressed", false, true, 0},
    {"a compressed file read ahead", true, true, 2},
};

// A reader over the log from the source, its lines classified.
class ReplayReader {
 public:
  ReplayReader(const std::string& log, const Source& source)
      : bytes_(source.compressed ? testing::gzipped(log) : log),
        matcher_(testing::englishCategories()),
        reader_(console_) {
    if (source.fromFile) {
      EXPECT_TRUE(reader_.open(dir_.write("log", bytes_).c_str()));
    } else {
      reader_.openBuffer(bytes_);
    }
    reader_.classifyLines(matcher_, {.chunkSize = 4096, .workers = source.workers});
  }
  ~ReplayReader() { reader_.close(); }

  LogReader& reader() { return reader_; }
  // The next line, with "+" when it matches an offline message; "<end>"
  // when nothing more can be read.
  std::string next() {
    if (!reader_.readLine()) return "<end>";
    return std::string(reader_.line()) +
           (reader_.record().matches(kCategoryOffline) ? "+" : "") +
           (reader_.atEnd() ? " (at end)" : "");
  }

 private:
  const std::string bytes_;  // read from memory as they stand
  testing::FakeConsole console_;
  testing::ScratchDirectory dir_;
  CategoryMatcher matcher_;
  LogReader reader_;
};

// Enough lines that the threads read several chunks.
std::string manyLines(int count) {
  std::string log;
  for (int line = 0; line < count; ++line) {
    log += line % 3 == 0 ? "10:00:00  Mailer going offline\n" : "10:00:01  line " +
                                                                     std::to_string(line) + "\n";
  }
  return log;
}

// What a reader does, step by step: read some lines, keep from the current
// one, replay what was kept, drop it.
struct Step {
  enum Kind { read, keep, replay, drop } kind;
  int lines = 0;  // for read
};

// The lines as read, each as next() gives it, and, to compare, the same
// reading as an index into the log's lines: a model of keeping and
// replaying in which the kept lines are simply read again.
std::vector<std::string> readWith(ReplayReader& reader, const std::vector<Step>& steps) {
  std::vector<std::string> read;
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::read:
        for (int line = 0; line < step.lines; ++line) {
          const std::string next = reader.next();
          if (next == "<end>") break;
          read.push_back(next);
        }
        break;
      case Step::keep: reader.reader().keepFromCurrentLine(); break;
      case Step::replay: reader.reader().replayKeptLines(); break;
      case Step::drop: reader.reader().dropKeptLines(); break;
    }
  }
  for (std::string line = reader.next(); line != "<end>"; line = reader.next()) {
    read.push_back(line);
  }
  return read;
}

std::vector<std::string> modelOf(const std::vector<std::string>& lines,
                                 const std::vector<Step>& steps) {
  std::vector<std::string> read;
  std::size_t next = 0;     // the line after the current one
  long keptFrom = -1;       // the first kept line
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::read:
        for (int line = 0; line < step.lines && next < lines.size(); ++line) {
          read.push_back(lines[next++]);
        }
        break;
      case Step::keep: keptFrom = static_cast<long>(next) - 1; break;
      case Step::replay:
        if (keptFrom >= 0) next = static_cast<std::size_t>(keptFrom);
        keptFrom = -1;
        break;
      case Step::drop: keptFrom = -1; break;
    }
  }
  while (next < lines.size()) read.push_back(lines[next++]);
  return read;
}

// "" when both readings are the same, else where they part.
std::string difference(const std::vector<std::string>& read, const std::vector<std::string>& model) {
  for (std::size_t i = 0; i < read.size() || i < model.size(); ++i) {
    const std::string got = i < read.size() ? read[i] : "<none>";
    const std::string wanted = i < model.size() ? model[i] : "<none>";
    if (got != wanted) return "line " + std::to_string(i) + ": " + got + " for " + wanted;
  }
  return "";
}

TEST(LineReplay, KeptLinesComeAgainBeforeTheRest) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"kept over several chunks",
       {{Step::read, 500}, {Step::keep}, {Step::read, 700}, {Step::replay}}},
      {"kept again during the replay",
       {{Step::read, 100}, {Step::keep}, {Step::read, 200}, {Step::replay}, {Step::read, 50},
        {Step::keep}, {Step::read, 300}, {Step::replay}}},
      {"replayed twice",
       {{Step::read, 10}, {Step::keep}, {Step::read, 5}, {Step::replay}, {Step::read, 2},
        {Step::keep}, {Step::read, 1}, {Step::replay}}},
      {"dropped, then read on", {{Step::read, 10}, {Step::keep}, {Step::read, 20}, {Step::drop}}},
      {"kept past the end of the log",
       {{Step::read, 1990}, {Step::keep}, {Step::read, 50}, {Step::replay}}},
  };
  const std::string log = manyLines(2000);
  for (const Source& source : kSources) {
    ReplayReader plain(log, source);
    const std::vector<std::string> lines = readWith(plain, {});
    ASSERT_EQ(lines.size(), 2000u) << source.name;
    for (const Case& c : cases) {
      ReplayReader reader(log, source);
      EXPECT_EQ(difference(readWith(reader, c.steps), modelOf(lines, c.steps)), "")
          << c.name << ", " << source.name;
      if (source.workers > 0) {
        EXPECT_GT(reader.reader().linesReadAhead(), 0u) << source.name;
      }
    }
  }
}

// A last line without a line end is read at the end of the log, and so
// it is again.
TEST(LineReplay, TheLastLineEndsTheLogAgain) {
  const std::string log = "10:00:00  first\n10:00:01  Mailer going offline\n10:00:02  last";
  for (const Source& source : kSources) {
    ReplayReader reader(log, source);
    EXPECT_EQ(readWith(reader, {{Step::read, 1}, {Step::keep}, {Step::read, 2}, {Step::replay}}),
              (std::vector<std::string>{"10:00:00  first", "10:00:01  Mailer going offline+",
                                        "10:00:02  last (at end)", "10:00:00  first",
                                        "10:00:01  Mailer going offline+",
                                        "10:00:02  last (at end)"}))
        << source.name;
    EXPECT_TRUE(reader.reader().atEnd()) << source.name;
  }
}

}  // namespace
}  // namespace quillmet
