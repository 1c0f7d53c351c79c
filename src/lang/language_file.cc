#include "lang/language_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/platform.h"

namespace quillmet {

const char kLanguageSignature[kLanguageSignatureSize + 1] =
    "\x1b(ad) Language file v0.0.1/a";
static_assert(sizeof(kLanguageSignature) == kLanguageSignatureSize + 1);

namespace {

struct MessageCategoryEntry {
  std::uint16_t messageId;
  std::int8_t category;
};

// The mailer's messages that the analysis uses, by message number.
constexpr MessageCategoryEntry kMessageCategories[] = {
    {1060, 0}, {1069, 4}, {1070, 4}, {1072, 4}, {1080, 1}, {1081, 1},
    {1084, 2}, {1085, 9}, {1091, 8}, {1096, 6}, {1097, 4}, {1098, 3},
    {1114, 4}, {1115, 3}, {1116, 4}, {1117, 4}, {1119, 3}, {1146, 0},
    {1151, 3}, {1152, 3}, {1153, 1}, {1154, 3}, {1155, 10}, {1157, 3},
    {1158, 3}, {1159, 7}, {1162, 5}, {1163, 5}, {2028, 3}, {2029, 3},
    {2030, 3}, {2031, 3}, {2032, 3}, {2033, 3}, {2034, 3}, {2035, 3},
    {2036, 3}, {2038, 3}, {2043, 3}, {2045, 3}, {2047, 3}, {2052, 3},
    {2053, 3}, {2054, 3}, {2055, 3}, {2070, 3}, {3036, 3}, {3051, 5},
    {3052, 5}, {3053, 5}, {3054, 5}, {3055, 5}, {3056, 5}, {3057, 3},
};
static_assert(std::size(kMessageCategories) == 54);

constexpr bool isSortedById() {
  for (std::size_t i = 1; i < std::size(kMessageCategories); ++i) {
    if (kMessageCategories[i - 1].messageId >= kMessageCategories[i].messageId) {
      return false;
    }
  }
  return true;
}
static_assert(isSortedById(), "the lookup is a binary search");

// An index or a pool is held in one block of less than 64 KiB.
constexpr std::size_t kMaxEntryCount = 16383;

// The most a valid file can hold before the bytes that are ignored.
constexpr std::size_t kMaxUsefulFileSize =
    kLanguageHeaderSize + 4 * kMaxEntryCount + 65535;

std::uint16_t readU16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

void clearTable(CategoryTable& table) {
  for (auto& templates : table.templates) templates.clear();
  for (auto& ids : table.messageIds) ids.clear();
}

// The text of one index entry, or an empty view when the entry names no
// text that lies wholly inside the pool.
std::string_view entryText(const unsigned char* pool, std::size_t poolSize,
                           std::size_t textOffset) {
  if (textOffset == 0 || textOffset > poolSize) {
    return {};
  }
  const std::size_t length = pool[textOffset - 1];
  if (length > poolSize - textOffset) {
    return {};
  }
  const char* text = reinterpret_cast<const char*>(pool + textOffset);
  const void* nul = std::memchr(text, '\0', length);
  const std::size_t kept =
      nul == nullptr ? length
                     : static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  return std::string_view(text, kept);
}

LoadStatus fillTable(const unsigned char* index, std::size_t entryCount,
                     const unsigned char* pool, std::size_t poolSize,
                     CategoryTable& table) {
  try {
    for (std::size_t i = 0; i < entryCount; ++i) {
      const unsigned char* entry = index + 4 * i;
      const int category = categoryOfMessage(readU16(entry));
      if (category < 0) {
        continue;
      }
      const std::string_view text = entryText(pool, poolSize, readU16(entry + 2));
      if (text.empty()) {
        continue;
      }
      table.templates[static_cast<std::size_t>(category)].emplace_back(text);
      table.messageIds[static_cast<std::size_t>(category)].push_back(readU16(entry));
    }
  } catch (const std::bad_alloc&) {
    return LoadStatus::outOfMemory;
  }
  return LoadStatus::ok;
}

}  // namespace

std::span<const std::uint16_t> neededMessageNumbers() {
  static constexpr auto kNumbers = [] {
    std::array<std::uint16_t, std::size(kMessageCategories)> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = kMessageCategories[i].messageId;
    return numbers;
  }();
  return kNumbers;
}

int categoryOfMessage(std::uint16_t messageId) {
  const auto* end = std::end(kMessageCategories);
  const auto* found = std::lower_bound(
      std::begin(kMessageCategories), end, messageId,
      [](const MessageCategoryEntry& entry, std::uint16_t id) {
        return entry.messageId < id;
      });
  if (found == end || found->messageId != messageId) {
    return -1;
  }
  return found->category;
}

LoadStatus loadLanguageBytes(const unsigned char* data, std::size_t size,
                             CategoryTable& table) {
  clearTable(table);
  if (size < kLanguageHeaderSize ||
      std::memcmp(data, kLanguageSignature, kLanguageSignatureSize) != 0) {
    return LoadStatus::badHeader;
  }
  const std::size_t entryCount = readU16(data + 28);
  const std::size_t poolSize = readU16(data + 30);

  // The checks come in the order in which the blocks are taken and filled:
  // index block, index, pool block, pool. An empty block is never granted.
  if (entryCount == 0 || entryCount > kMaxEntryCount) {
    return LoadStatus::outOfMemory;
  }
  const std::size_t indexEnd = kLanguageHeaderSize + 4 * entryCount;
  if (size < indexEnd) {
    return LoadStatus::badHeader;
  }
  if (poolSize == 0) {
    return LoadStatus::outOfMemory;
  }
  if (size - indexEnd < poolSize) {
    return LoadStatus::badHeader;
  }

  const LoadStatus status = fillTable(data + kLanguageHeaderSize, entryCount,
                                      data + indexEnd, poolSize, table);
  if (status != LoadStatus::ok) {
    clearTable(table);
  }
  return status;
}

LoadResult loadLanguageFile(const char* path, CategoryTable& table) {
  clearTable(table);
  LoadResult result;
  std::FILE* file = openInputFile(path);
  if (file == nullptr) {
    result.status = LoadStatus::cannotOpen;
    result.systemError = errno;
    return result;
  }
  // Bytes past the largest index and pool are never looked at, so a huge
  // file given by mistake is not read whole.
  std::vector<unsigned char> bytes;
  try {
    bytes.resize(kMaxUsefulFileSize);
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    result.status = LoadStatus::outOfMemory;
    return result;
  }
  std::size_t size = 0;
  while (size < bytes.size()) {
    const std::size_t got =
        std::fread(bytes.data() + size, 1, bytes.size() - size, file);
    if (got == 0) {
      break;  // end of file or a read error: what came is what the file holds
    }
    size += got;
  }
  std::fclose(file);
  result.status = loadLanguageBytes(bytes.data(), size, table);
  return result;
}

}  // namespace quillmet
