// The text form of a language file, as the language-file writer compiles it,
// and the layout of the compiled file.
//
// One message a line: the decimal message number, one blank or tab, and the
// text to the end of the line. Blank lines and lines that start with "#" are
// passed over. In a text, "\\" stands for a backslash and "\xNN" for the
// byte of hexadecimal value NN.
#ifndef QUILLMET_LANG_LANGUAGE_SOURCE_H_
#define QUILLMET_LANG_LANGUAGE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmet {

struct LanguageMessage {
  std::uint16_t messageId = 0;
  std::string text;  // 0..255 bytes, NUL allowed
};

// Why a source or a set of messages cannot be compiled.
struct LanguageSourceError {
  std::size_t lineNumber = 0;  // 1-based; 0 when no one line is at fault
  std::string reason;
};

// Reads the messages of a source, in their order. False with the error
// filled in at the first line that is not understood.
bool parseLanguageSource(std::string_view source,
                         std::vector<LanguageMessage>& messages,
                         LanguageSourceError& error);

// Lays the messages out as the bytes of a compiled language file: the
// header, one index entry per message in their order, then the text pool,
// each text behind its length byte. False when they do not fit the format.
bool encodeLanguageFile(const std::vector<LanguageMessage>& messages,
                        std::vector<unsigned char>& bytes,
                        LanguageSourceError& error);

// Both steps at once.
bool compileLanguageSource(std::string_view source,
                           std::vector<unsigned char>& bytes,
                           LanguageSourceError& error);

}  // namespace quillmet

#endif  // QUILLMET_LANG_LANGUAGE_SOURCE_H_
