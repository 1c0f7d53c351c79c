/*
 * Exercises the language file loader at two levels: byte images go through loadLanguageBytes, and
 * files on disk through loadLanguageFile. RawFile composes an image, load copies it into a tightly
 * sized block, and the tests then look at the returned status and at the template lists in the
 * CategoryTable. The first tests pin the mapping from message number to category on which those
 * lists rest. Header fields can be set after the entries, so a test can make the header disagree
 * with the bytes that follow it.
 */
#include "lang/language_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillmet {
namespace {

// A language file put together byte by byte, so that its header may say
// what its index and pool do not hold.
struct RawFile {
  // The 28 signature bytes without a terminating NUL, so the two counts land at bytes 28 to 31 and
  // the index begins at byte 32.
  std::string signature = std::string(kLanguageSignature, kLanguageSignatureSize);
  std::uint16_t entryCount = 0;
  std::uint16_t poolSize = 0;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> entries;  // id, offset
  std::string pool;

  // Entry count and pool size as the entries and the pool make them.
  RawFile& fit() {
    // Overwrites both header fields, so a test that wants a false count or size has to set it
    // after the last call of add or fit.
    entryCount = static_cast<std::uint16_t>(entries.size());
    poolSize = static_cast<std::uint16_t>(pool.size());
    return *this;
  }

  // Appends a counted text to the pool and an entry pointing at it.
  RawFile& add(std::uint16_t id, const std::string& text) {
    // One byte holds the length, so a text may have at most 255 bytes. The offset is taken after
    // that byte is appended and names the first text byte: in an empty pool the text gets offset
    // 1.
    pool += static_cast<char>(text.size());
    entries.emplace_back(id, static_cast<std::uint16_t>(pool.size()));
    pool += text;
    return fit();
  }

  // Puts signature, entry count, pool size, index and pool together without padding. The 16-bit
  // values go low byte first whatever the machine's own byte order: 1085 is 0x043D and becomes 3D
  // 04.
  std::string bytes() const {
    std::string out = signature;
    auto put16 = [&out](std::uint16_t value) {
      out += static_cast<char>(value & 0xFF);
      out += static_cast<char>(value >> 8);
    };
    put16(entryCount);
    put16(poolSize);
    for (const auto& [id, offset] : entries) {
      put16(id);
      put16(offset);
    }
    return out + pool;
  }
};

// Loads from a block of exactly the file's size, so that a read past its
// end shows up under a memory checker.
LoadStatus load(const std::string& bytes, CategoryTable& table) {
  auto block = std::make_unique<unsigned char[]>(bytes.size());
  std::memcpy(block.get(), bytes.data(), bytes.size());
  return loadLanguageBytes(block.get(), bytes.size(), table);
}

// Sums over all categories, which lets a test notice a text that landed in a category it did not
// look at.
std::size_t totalTemplates(const CategoryTable& table) {
  std::size_t total = 0;
  for (const auto& templates : table.templates) total += templates.size();
  return total;
}

std::vector<std::size_t> categorySizes(const CategoryTable& table) {
  std::vector<std::size_t> sizes;
  for (const auto& templates : table.templates) sizes.push_back(templates.size());
  return sizes;
}

// Indexed by category number. The sizes add up to 54, which is also the count of used message
// numbers.
const std::vector<std::size_t> kEnglishCategorySizes = {2, 3, 1, 28, 7, 8,
                                                        1, 1, 1, 1, 1};

// Checks the mapping in both directions: each listed number gives its category, and a sweep over
// all 65536 numbers finds just 54 that have one. A number newly given a category fails the sweep
// until it is listed here and both counts are raised.
TEST(MessageCategory, EachUsedMessageHasItsCategory) {
  const std::vector<std::pair<int, std::vector<std::uint16_t>>> cases = {
      {0, {1060, 1146}},
      {1, {1080, 1081, 1153}},
      {2, {1084}},
      {3, {1098, 1115, 1119, 1151, 1152, 1154, 1157, 1158, 2028, 2029,
           2030, 2031, 2032, 2033, 2034, 2035, 2036, 2038, 2043, 2045,
           2047, 2052, 2053, 2054, 2055, 2070, 3036, 3057}},
      {4, {1069, 1070, 1072, 1097, 1114, 1116, 1117}},
      {5, {1162, 1163, 3051, 3052, 3053, 3054, 3055, 3056}},
      {6, {1096}},
      {7, {1159}},
      {8, {1091}},
      {9, {1085}},
      {10, {1155}},
  };
  std::size_t used = 0;
  for (const auto& [category, ids] : cases) {
    for (std::uint16_t id : ids) {
      EXPECT_EQ(categoryOfMessage(id), category) << "message " << id;
      ++used;
    }
  }
  EXPECT_EQ(used, 54u);

  std::size_t counted = 0;
  // The counter is wider than a message number: a 16-bit one would wrap from 65535 to 0 and the
  // loop would not end.
  for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
    if (categoryOfMessage(static_cast<std::uint16_t>(id)) >= 0) ++counted;
  }
  EXPECT_EQ(counted, 54u) << "no message number beyond the listed ones is used";
}

TEST(MessageCategory, OtherNumbersAreNotUsed) {
  // Neighbours of used numbers, such as 1059 and 1061 around 1060, or 2037 between 2036 and 2038,
  // would show up a range test that is too wide. 0 and 65535 are the ends of the range.
  for (std::uint16_t id : {0, 1, 1059, 1061, 1083, 1160, 2037, 2071, 3035,
                           3050, 3058, 65535}) {
    EXPECT_EQ(categoryOfMessage(id), -1) << "message " << id;
  }
}

TEST(LanguageSignature, IsEscapeAndCompilerVersion) {
  EXPECT_EQ(std::string(kLanguageSignature),
            std::string("\x1b") + "(ad) Language file v0.0.1/a");
  // Equality means that the declared size leaves out the terminating NUL and that the signature
  // holds no NUL inside.
  EXPECT_EQ(std::strlen(kLanguageSignature), kLanguageSignatureSize);
}

// The entries are not in category order, and 4000 has no category. The total of 3 shows that its
// text is dropped rather than filed somewhere else.
TEST(LanguageLoader, SortsKnownMessagesIntoTheirCategories) {
  RawFile file;
  file.add(1159, "Sent %1 bytes, received %2 bytes")
      .add(4000, "Not a message of the analysis")
      .add(1085, "Remote address %1")
      .add(1060, "Mailer ready");
  CategoryTable table;
  ASSERT_EQ(load(file.bytes(), table), LoadStatus::ok);
  EXPECT_EQ(table.templates[7], std::vector<std::string>{"Sent %1 bytes, received %2 bytes"});
  EXPECT_EQ(table.templates[9], std::vector<std::string>{"Remote address %1"});
  EXPECT_EQ(table.templates[0], std::vector<std::string>{"Mailer ready"});
  EXPECT_EQ(totalTemplates(table), 3u);
}

TEST(LanguageLoader, FileWithoutKnownMessagesLeavesEveryCategoryEmpty) {
  RawFile file;
  file.add(1, "one").add(1061, "two").add(65535, "three");
  CategoryTable table;
  ASSERT_EQ(load(file.bytes(), table), LoadStatus::ok);
  EXPECT_EQ(totalTemplates(table), 0u);
}

TEST(LanguageLoader, TextsAreCutAtTheirFirstNul) {
  struct Case {
    std::string text;
    std::vector<std::string> expected;  // templates of the category afterwards
  };
  // A text whose first byte is NUL gives no template at all, not an empty one. The explicit length
  // of 10 keeps the NUL and what follows it in the string; built from the literal alone, it would
  // end at the NUL.
  const std::vector<Case> cases = {
      {"", {}},
      {std::string("\0Handshake", 10), {}},
      {std::string("Hand\0shake", 10), {"Hand"}},
      {std::string("Handshake\0", 10), {"Handshake"}},
      {"Handshake started", {"Handshake started"}},
  };
  for (const Case& c : cases) {
    RawFile file;
    file.add(1084, c.text);
    CategoryTable table;
    ASSERT_EQ(load(file.bytes(), table), LoadStatus::ok);
    EXPECT_EQ(table.templates[kCategorySessionStart], c.expected)
        << "text of " << c.text.size() << " bytes";
    EXPECT_EQ(totalTemplates(table), c.expected.size());
  }
}

TEST(LanguageLoader, TextOf255BytesIsKeptWhole) {
  // 255 is the largest value the length byte can hold; taken as a signed char it would read as -1.
  const std::string text(255, 'w');
  RawFile file;
  file.add(1085, text);
  CategoryTable table;
  ASSERT_EQ(load(file.bytes(), table), LoadStatus::ok);
  ASSERT_EQ(table.templates[kCategoryRemoteAddress].size(), 1u);
  EXPECT_EQ(table.templates[kCategoryRemoteAddress][0], text);
}

TEST(LanguageLoader, RepeatedMessageGivesTemplatesInFileOrder) {
  RawFile file;
  file.add(1159, "Sent %1, got %2").add(1098, "Done").add(1159, "Out %1 in %2");
  CategoryTable table;
  ASSERT_EQ(load(file.bytes(), table), LoadStatus::ok);
  EXPECT_EQ(table.templates[kCategorySessionTraffic],
            (std::vector<std::string>{"Sent %1, got %2", "Out %1 in %2"}));
}

TEST(LanguageLoader, WrongHeaderIsRefused) {
  RawFile good;
  good.add(1084, "Handshake started");
  const std::string goodBytes = good.bytes();

  auto withSignature = [&](std::string signature) {
    RawFile file = good;
    file.signature = std::move(signature);
    return file.bytes();
  };
  std::string noEscape = goodBytes;
  noEscape[0] = 'X';

  // The cut at 31 bytes is one short of a whole header. The cut at 32 leaves the header intact,
  // but its entry count still says 1, so the absent index is what makes it a bad header.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty file", ""},
      {"one byte", "\x1b"},
      {"31 bytes", goodBytes.substr(0, 31)},
      {"first byte not ESC", noEscape},
      {"other version digit", withSignature("\x1b(ad) Language file v0.0.2/a")},
      {"other letter case", withSignature("\x1b(ad) language file v0.0.1/a")},
      {"other final letter", withSignature("\x1b(ad) Language file v0.0.1/A")},
      {"header alone declaring entries", goodBytes.substr(0, 32)},
  };
  for (const auto& [what, bytes] : cases) {
    CategoryTable table;
    EXPECT_EQ(load(bytes, table), LoadStatus::badHeader) << what;
    EXPECT_EQ(totalTemplates(table), 0u) << what;
  }
}

TEST(LanguageLoader, BlocksAreCheckedInLoadingOrder) {
  struct Case {
    const char* what;
    std::uint16_t entryCount;
    std::uint16_t poolSize;
    std::size_t bytesAfterHeader;
    LoadStatus expected;
  };
  // The rows fix the order of the checks: entry count, index size, index bytes, pool size, pool
  // bytes. An index of 16384 entries takes 4 * 16384 = 65536 bytes and is refused before its bytes
  // are looked for. With two entries, no pool and 7 bytes the short index decides; with 8 bytes
  // the empty pool does.
  const std::vector<Case> cases = {
      {"no entries", 0, 10, 100, LoadStatus::outOfMemory},
      {"no entries, nothing behind the header", 0, 10, 0, LoadStatus::outOfMemory},
      {"index of 64 KiB", 16384, 10, 0, LoadStatus::outOfMemory},
      {"largest entry count, index short", 16383, 10, 4 * 16383 - 1, LoadStatus::badHeader},
      {"index short by one byte", 2, 10, 7, LoadStatus::badHeader},
      {"index short and no pool", 2, 0, 7, LoadStatus::badHeader},
      {"index whole, empty pool", 2, 0, 8, LoadStatus::outOfMemory},
      {"pool short by one byte", 2, 10, 8 + 9, LoadStatus::badHeader},
      {"pool whole", 2, 10, 8 + 10, LoadStatus::ok},
      {"bytes after the pool", 2, 10, 8 + 10 + 5, LoadStatus::ok},
  };
  for (const Case& c : cases) {
    RawFile file;
    file.entryCount = c.entryCount;
    file.poolSize = c.poolSize;
    std::string bytes = file.bytes();
    // Zero bytes stand in for index and pool. Each entry then reads as message 0, which has no
    // category, so the sizes alone decide the status.
    bytes.append(c.bytesAfterHeader, '\0');
    CategoryTable table;
    EXPECT_EQ(load(bytes, table), c.expected) << c.what;
  }
}

TEST(LanguageLoader, EntriesOutsideThePoolAreSkipped) {
  // Pool: a counted "Dialing %1" at offset 1, then a length byte of 5 with
  // only three bytes behind it at the very end.
  const std::string pool = std::string("\x0a") + "Dialing %1" + "\x05" + "abc";
  struct Case {
    const char* what;
    std::uint16_t textOffset;
    std::vector<std::string> expected;
  };
  // The pool has 15 bytes. Offset 12 finds the length 5 at position 11 and would end at 17. Offset
  // 15 takes the final 'c', 99, as its length. Offset 16 has its length byte at position 15,
  // already outside. Skipping such an entry does not fail the load.
  const std::vector<Case> cases = {
      {"text in the pool", 1, {"Dialing %1"}},
      {"offset 0", 0, {}},
      {"counted text runs past the pool", 12, {}},
      {"length byte is the last pool byte", static_cast<std::uint16_t>(pool.size()), {}},
      {"offset past the pool", static_cast<std::uint16_t>(pool.size() + 1), {}},
      {"offset far past the pool", 65535, {}},
  };
  for (const Case& c : cases) {
    // The entry after it makes the byte in front of the pool non-zero, so
    // that a length taken from outside the pool would give a text.
    RawFile file;
    // The high byte of 0x0501 is the last byte of the index. If offset 0 took it as a length, it
    // would give a text of five bytes. Message 4000 has no category, so this entry adds nothing
    // itself.
    file.entries = {{1081, c.textOffset}, {4000, 0x0501}};
    file.pool = pool;
    file.fit();
    CategoryTable table;
    EXPECT_EQ(load(file.bytes(), table), LoadStatus::ok) << c.what;
    EXPECT_EQ(table.templates[kCategoryOutgoingCall], c.expected) << c.what;
  }
}

TEST(LanguageLoader, TextEndingAtThePoolEndIsKept) {
  RawFile file;
  // The second text has its length byte at position 11 and runs from 12 up to 22, which is the
  // pool size, so the end check has to allow equality.
  file.add(1081, "Dialing %1").add(1080, "Calling %1");
  CategoryTable table;
  ASSERT_EQ(load(file.bytes(), table), LoadStatus::ok);
  EXPECT_EQ(table.templates[kCategoryOutgoingCall],
            (std::vector<std::string>{"Dialing %1", "Calling %1"}));
}

TEST(LanguageLoader, PoolSizeLimitsTheTexts) {
  // The header declares a pool shorter than the bytes that follow: a text
  // that reaches beyond the declared pool is not used, even though its
  // bytes are in the file.
  RawFile file;
  file.add(1081, "Dialing %1").add(1080, "Calling %1");
  // The size drops from 22 to 21: the second text, ending at 22, no longer fits, while the first,
  // ending at 11, still does.
  file.poolSize = static_cast<std::uint16_t>(file.pool.size() - 1);
  CategoryTable table;
  ASSERT_EQ(load(file.bytes(), table), LoadStatus::ok);
  EXPECT_EQ(table.templates[kCategoryOutgoingCall],
            std::vector<std::string>{"Dialing %1"});
}

TEST(LanguageLoader, TableIsEmptiedFirst) {
  RawFile good;
  good.add(1084, "Handshake started");
  RawFile empty;
  empty.add(1, "unused");
  // The three inputs end in a load with a text, a load without one and a bad header, so a refused
  // file has to empty the table too.
  for (const std::string& bytes : {good.bytes(), empty.bytes(), std::string("short")}) {
    CategoryTable table;
    for (auto& templates : table.templates) templates = {"left over"};
    load(bytes, table);
    for (int category = 0; category < kCategoryCount; ++category) {
      for (const std::string& text : table.templates[category]) {
        EXPECT_NE(text, "left over") << "category " << category;
      }
    }
  }
}

class LanguageFileOnDisk : public testing::Test {
 protected:
  std::string writeFile(const std::string& name, const std::string& bytes) {
    const std::string path = testing::TempDir() + "quillmet_lang_" + name;
    // The stream closes when the function returns, so the bytes have reached the file before the
    // caller opens the path.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    paths_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const std::string& path : paths_) std::remove(path.c_str());
  }

 private:
  std::vector<std::string> paths_;
};

TEST_F(LanguageFileOnDisk, MissingFileCannotBeOpened) {
  CategoryTable table;
  const LoadResult result =
      loadLanguageFile((testing::TempDir() + "quillmet_no_such_file.lng").c_str(), table);
  EXPECT_EQ(result.status, LoadStatus::cannotOpen);
  EXPECT_EQ(result.systemError, ENOENT);
}

// On Linux a directory can be opened for reading and the first read then fails with EISDIR. That
// failure has to be reported as cannotOpen and not as a bad header.
TEST_F(LanguageFileOnDisk, DirectoryIsRefused) {
  CategoryTable table;
  const LoadResult result = loadLanguageFile(testing::TempDir().c_str(), table);
  EXPECT_EQ(result.status, LoadStatus::cannotOpen);
  EXPECT_EQ(result.systemError, EISDIR);
}

TEST_F(LanguageFileOnDisk, ReadsTheEnglishSample) {
  CategoryTable table;
  const LoadResult result =
      loadLanguageFile(QUILLMET_SOURCE_DIR "/examples/english.lng", table);
  ASSERT_EQ(result.status, LoadStatus::ok);
  EXPECT_EQ(categorySizes(table), kEnglishCategorySizes);
  ASSERT_FALSE(table.templates[kCategorySessionTraffic].empty());
  EXPECT_EQ(table.templates[kCategorySessionTraffic][0],
            "Sent %1 bytes, received %2 bytes");
}

TEST_F(LanguageFileOnDisk, TruncatedFileHasABadHeader) {
  RawFile file;
  file.add(1084, "Handshake started");
  // Header and index stay whole; the cut shortens the pool by one byte against its declared size.
  const std::string bytes = file.bytes();
  CategoryTable table;
  const LoadResult result =
      loadLanguageFile(writeFile("truncated.lng", bytes.substr(0, bytes.size() - 1)).c_str(),
                       table);
  EXPECT_EQ(result.status, LoadStatus::badHeader);
}

TEST_F(LanguageFileOnDisk, LargestFileIsReadToItsPoolEnd) {
  // 16383 entries and a full pool of 65535 bytes, the last text ending at
  // the pool's last byte, with more bytes behind it.
  RawFile file;
  // The filler entries carry message 1, which has no category. The last text has 17 bytes and its
  // length byte makes 18, so 65535 - 18 bytes of filler bring the pool to 65535, and add makes the
  // entry count 16383.
  file.entries.assign(16382, {1, 1});
  file.pool = std::string(65535 - 18, 'x');
  file.add(1155, "Transfer started!");
  ASSERT_EQ(file.entryCount, 16383);
  ASSERT_EQ(file.poolSize, 65535);
  CategoryTable table;
  const LoadResult result = loadLanguageFile(
      writeFile("largest.lng", file.bytes() + std::string(1000, 'y')).c_str(), table);
  ASSERT_EQ(result.status, LoadStatus::ok);
  EXPECT_EQ(table.templates[kCategoryTransferMark],
            std::vector<std::string>{"Transfer started!"});
}

}  // namespace
}  // namespace quillmet
