// The text form of a language file, as the language-file writer compiles it,
// and the layout of the compiled file.
//
// One message a line: the decimal message number, one blank or tab, and the
// text to the end of the line. Blank lines and lines that start with "#" are
// passed over, and so is a UTF-8 byte-order mark at the start. In a text,
// "\\" stands for a backslash and "\xNN" for the byte of hexadecimal value
// NN.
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

// What a source may hold by mistake: a warning or a note on a source that
// compiles, or an error on a line that keeps it from compiling.
struct LanguageSourceNote {
  enum class Kind { note, warning, error };
  Kind kind = Kind::warning;
  std::size_t lineNumber = 0;  // 1-based; 0 when no one line is meant
  std::string text;
};

// Reads the messages of a source, in their order. False with the error
// filled in at the first line that is not understood.
bool parseLanguageSource(std::string_view source,
                         std::vector<LanguageMessage>& messages,
                         LanguageSourceError& error);

// The same, and notes in the order of the lines what is probably not meant:
// a byte-order mark, a text that begins with a blank, an empty text, a
// message number given twice, and at the end the message numbers that
// quillmet needs and the source lacks (unless it has no messages at all).
// Every line is read: each one that is not understood is an error note in
// its place, and the first of them is the error. Without a bad line the
// missing numbers are noted; with one, they would not be all that is
// missing. False when some line is bad; messages holds the others.
bool checkLanguageSource(std::string_view source,
                         std::vector<LanguageMessage>& messages,
                         std::vector<LanguageSourceNote>& notes,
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

// Reads the messages back out of the bytes of a compiled language file, in
// the order of its index. False when the bytes are no language file, or
// when an entry names no text inside the pool.
bool decodeLanguageFile(const unsigned char* data, std::size_t size,
                        std::vector<LanguageMessage>& messages,
                        LanguageSourceError& error);

// The source of the messages, one line each, which parses back into the
// same messages. Bytes a line cannot hold, and a blank at either end of a
// text, are written as escapes.
std::string writeLanguageSource(const std::vector<LanguageMessage>& messages);

}  // namespace quillmet

#endif  // QUILLMET_LANG_LANGUAGE_SOURCE_H_
