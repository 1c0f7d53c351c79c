// The mailer's compiled language file: the texts of the messages the log
// analysis looks for, sorted by what each message tells.
#ifndef QUILLMET_LANG_LANGUAGE_FILE_H_
#define QUILLMET_LANG_LANGUAGE_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmet {

// Message categories, by the use the analysis makes of them.
enum MessageCategory : int {
  kCategoryNotConsulted = 0,
  kCategoryOutgoingCall = 1,
  kCategorySessionStart = 2,
  kCategorySessionEnd = 3,
  kCategorySpawn = 4,
  kCategoryOffline = 5,
  kCategoryNotConsulted2 = 6,
  kCategorySessionTraffic = 7,
  kCategoryRemoteMailer = 8,
  kCategoryRemoteAddress = 9,
  kCategoryTransferMark = 10,
};
inline constexpr int kCategoryCount = 11;

// The category of a mailer message number, or -1 for a message the
// analysis does not use.
int categoryOfMessage(std::uint16_t messageId);

// The 54 message numbers the analysis uses, in ascending order.
std::span<const std::uint16_t> neededMessageNumbers();

// Templates per category, in the order of the language file. A template is
// 1..255 bytes without NUL.
struct CategoryTable {
  std::array<std::vector<std::string>, kCategoryCount> templates;
  // The message number of each template, beside it.
  std::array<std::vector<std::uint16_t>, kCategoryCount> messageIds;
};

// The file layout.
inline constexpr std::size_t kLanguageHeaderSize = 32;
inline constexpr std::size_t kLanguageSignatureSize = 28;
extern const char kLanguageSignature[kLanguageSignatureSize + 1];

enum class LoadStatus {
  ok,
  cannotOpen,   // the file cannot be opened; systemError tells why
  badHeader,    // too short, wrong signature, or ends before index or pool
  outOfMemory,  // an index or pool of 0 bytes or of 64 KiB or more
};

struct LoadResult {
  LoadStatus status = LoadStatus::ok;
  int systemError = 0;  // errno of a failed open
};

// Loads the file's templates into the table, which is emptied first.
LoadResult loadLanguageFile(const char* path, CategoryTable& table);

// The same from the bytes of a file.
LoadStatus loadLanguageBytes(const unsigned char* data, std::size_t size,
                             CategoryTable& table);

}  // namespace quillmet

#endif  // QUILLMET_LANG_LANGUAGE_FILE_H_
