// The three strings a remote mailer names itself with.
#ifndef QUILLMET_DAY_MAILER_STRINGS_H_
#define QUILLMET_DAY_MAILER_STRINGS_H_

#include <cstddef>
#include <cstring>
#include <string_view>

namespace quillmet {

// Size of each mailer string: at most 31 characters and a terminator.
inline constexpr std::size_t kMailerStringSize = 32;

// The remote mailer's name, version and further information, each
// NUL-terminated and followed by zeros to the end of its buffer, so that
// the strings can be copied whole.
struct MailerStrings {
  char name[kMailerStringSize] = {};
  char version[kMailerStringSize] = {};
  char info[kMailerStringSize] = {};

  void clear() { *this = MailerStrings(); }
};

// Sets one string to the text's first 31 bytes, or all of it, and zeros.
inline void setMailerString(char (&field)[kMailerStringSize], std::string_view text) {
  const std::size_t length = text.size() < kMailerStringSize ? text.size() : kMailerStringSize - 1;
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, kMailerStringSize - length);
}

// The text of one string as stored: at most 31 characters.
inline std::string_view mailerText(const char (&field)[kMailerStringSize]) {
  return std::string_view(field, strnlen(field, kMailerStringSize - 1));
}

}  // namespace quillmet

#endif  // QUILLMET_DAY_MAILER_STRINGS_H_
