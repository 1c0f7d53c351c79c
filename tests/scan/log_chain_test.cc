// Rotated logs read as one: their order, the bytes they give together, and
// what a file that cannot be read says.
#include "scan/log_chain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/civil_date.h"
#include "support/gzip_bytes.h"
#include "support/program_run.h"

namespace quillmet {
namespace {

using testing::ScratchDirectory;
using testing::gzipped;

const std::string kMark = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";

std::string separator(const std::string& date) { return kMark + "  " + date + "  station\n"; }

// Every byte the chain gives, read in small blocks so that the blocks
// cross the files' ends.
std::string readAll(LogChain& chain) {
  std::string bytes;
  char block[7];
  for (;;) {
    const std::int64_t got = chain.readNext(block, sizeof block);
    EXPECT_GE(got, 0) << (chain.failure() != nullptr ? chain.failure() : "");
    if (got <= 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
    if (got < static_cast<std::int64_t>(sizeof block)) break;
  }
  return bytes;
}

void setModified(const std::string& path, int hoursAgo) {
  std::filesystem::last_write_time(
      path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
}

TEST(LogChain, SeparatorsNameTheirDay) {
  const struct Case {
    std::string line;
    std::int64_t day;
  } cases[] = {
      {kMark + "  5 Dec 2026  station", daysFromCivil(2026, 12, 5)},
      {kMark + "  19 Jan 2027", daysFromCivil(2027, 1, 19)},
      {kMark + "  29 Feb 2024 x", daysFromCivil(2024, 2, 29)},
      {kMark + "  5 Dek 2026", -1},
      {kMark + "  32 Dec 2026", -1},
      {kMark + "  Dec 2026", -1},
      {"00:00:05  5 Dec 2026", -1},
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(separatorDayNumber(c.line), c.day) << c.line;
}

// Files in any order come in the order of their first days; a file without
// a separator goes by its modification time; plain and gzip alike.
TEST(LogChain, FilesComeInTheOrderOfTheirDays) {
  ScratchDirectory dir;
  const std::string week1 = separator("1 Mar 2026") + "00:10:00  a\n" + separator("2 Mar 2026") +
                            "00:10:00  b\n";
  // The rest of 2 Mar, cut off by a rotation, and no line feed at its end.
  const std::string cut = "12:00:00  c\n13:00:00  d";
  const std::string week2 = "14:00:00  e\n" + separator("3 Mar 2026") + "00:10:00  f\n";
  const std::string week3 = separator("10 Mar 2026") + "00:10:00  g\n";
  const std::string first = dir.write("station.log.10.gz", gzipped(week1));
  const std::string middle = dir.write("station.log.9", cut);
  const std::string second = dir.write("station.log.2.gz", gzipped(week2));
  const std::string third = dir.write("station.log", week3);
  setModified(first, 300);
  setModified(middle, 250);
  setModified(second, 200);
  setModified(third, 1);
  const std::string whole = week1 + cut + "\n" + week2 + week3;

  const std::vector<std::vector<std::string>> orders = {
      {third, second, middle, first},
      {first, middle, second, third},
      {middle, third, first, second},
  };
  for (const auto& order : orders) {
    std::vector<const char*> paths;
    for (const std::string& path : order) paths.push_back(path.c_str());
    LogChain chain;
    ASSERT_TRUE(chain.open(paths));
    ASSERT_EQ(chain.parts().size(), 4u);
    EXPECT_EQ(chain.parts()[0].path, first);
    EXPECT_EQ(chain.parts()[1].path, middle);
    EXPECT_EQ(chain.parts()[2].path, second);
    EXPECT_EQ(chain.parts()[3].path, third);
    EXPECT_EQ(readAll(chain), whole) << order[0];
    EXPECT_EQ(chain.failure(), nullptr);
  }
}

// Files of one first day keep the order they were given in; a file
// without a separator modified before all others comes first.
TEST(LogChain, TiesKeepTheirOrderAndTheOldestUnmarkedFileLeads) {
  ScratchDirectory dir;
  const std::string a = dir.write("a", separator("4 Mar 2026") + "01:00:00  a\n");
  const std::string b = dir.write("b", separator("4 Mar 2026") + "02:00:00  b\n");
  const std::string early = dir.write("early", "00:30:00  early\n");
  setModified(a, 10);
  setModified(b, 10);
  setModified(early, 20);
  LogChain chain;
  const std::vector<const char*> paths{b.c_str(), early.c_str(), a.c_str()};
  ASSERT_TRUE(chain.open(paths));
  ASSERT_EQ(chain.parts().size(), 3u);
  EXPECT_EQ(chain.parts()[0].path, early);
  EXPECT_EQ(chain.parts()[1].path, b);
  EXPECT_EQ(chain.parts()[2].path, a);
}

TEST(LogChain, AFileThatCannotBeReadIsNamed) {
  ScratchDirectory dir;
  const std::string good = dir.write("good.log", separator("1 Mar 2026") + "00:10:00  a\n");
  const std::string missing = dir.file("missing.log");
  std::string damaged = gzipped(separator("2 Mar 2026") + "00:10:00  b\n");
  damaged.resize(damaged.size() - 6);
  const std::string cut = dir.write("cut.log.gz", damaged);
  {
    LogChain chain;
    const std::vector<const char*> paths{good.c_str(), missing.c_str()};
    EXPECT_FALSE(chain.open(paths));
    ASSERT_NE(chain.failure(), nullptr);
    EXPECT_EQ(std::string(chain.failure()).rfind(missing + ": ", 0), 0u) << chain.failure();
  }
  {
    // The damage shows only at the cut-off end, once the first file has
    // been read whole.
    LogChain chain;
    const std::vector<const char*> paths{cut.c_str(), good.c_str()};
    const bool opened = chain.open(paths);
    std::string bytes;
    char block[64];
    std::int64_t got = 0;
    while (opened && (got = chain.readNext(block, sizeof block)) > 0) bytes.append(block, got);
    ASSERT_NE(chain.failure(), nullptr);
    EXPECT_EQ(std::string(chain.failure()).rfind(cut + ": ", 0), 0u) << chain.failure();
    if (opened) {
      EXPECT_EQ(got, -1);
    }
  }
}

}  // namespace
}  // namespace quillmet
