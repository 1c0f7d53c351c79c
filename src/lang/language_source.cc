/*
 * Converts messages between a text source, one number and text per line, and the binary language
 * file, with a vector of LanguageMessage holding the raw bytes in between. Compiling parses the
 * source and then encodes the messages; decodeLanguageFile and writeLanguageSource lead back.
 * Parsing and checking share readSource, which stops at the first bad line unless it is given a
 * list for notes. Failures come back as false with a LanguageSourceError, whose line number is 0
 * when encoding or decoding fails.
 */
#include "lang/language_source.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "lang/language_file.h"
#include "platform/platform.h"

namespace quillmet {

namespace {

// The file stores a text's length in the single byte before it, which limits a text to 255 bytes.
constexpr std::size_t kMaxTextLength = 255;
// The pool's size and the offsets into it are 16-bit fields in the file.
constexpr std::size_t kMaxPoolSize = 65535;
// An index of 16384 entries or more would need a block of 64 KiB.
constexpr std::size_t kMaxMessages = 16383;

constexpr char kNoMessages[] = "no messages: a language file needs at least one";
constexpr char kTooManyMessages[] = "more than 16383 messages";
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

std::string formatted(const char* format, ...) QUILLMET_PRINTF_FORMAT(1, 2);
// Output is cut at 511 characters, because vsnprintf never writes past the buffer and ends it with
// a NUL.
std::string formatted(const char* format, ...) {
  char text[512];
  std::va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

bool isBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Gives 0 to 15, or -1 for a character that is no hex digit; decodeText tests for that before it
// computes with the value.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool decodeText(std::string_view written, std::string& text, std::string& reason) {
  text.clear();
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] != '\\') {
      text += written[i];
      continue;
    }
    if (i + 1 < written.size() && written[i + 1] == '\\') {
      text += '\\';
      i += 1;
      continue;
    }
    // Both digits must lie inside the text, so a \x4 at its very end is refused as a bad escape
    // and nothing is read past the view.
    if (i + 3 < written.size() && written[i + 1] == 'x' &&
        hexValue(written[i + 2]) >= 0 && hexValue(written[i + 3]) >= 0) {
      // For \x1B this gives 1 * 16 + 11 = 27.
      text += static_cast<char>(hexValue(written[i + 2]) * 16 + hexValue(written[i + 3]));
      // Skips three of the four characters; the loop's own step passes the last one.
      i += 3;
      continue;
    }
    reason = "bad escape in text: use \\\\ or \\xNN";
    return false;
  }
  if (text.size() > kMaxTextLength) {
    reason = "text longer than 255 bytes";
    return false;
  }
  return true;
}

// On success, writtenText is the text as the line writes it.
bool parseLine(std::string_view line, LanguageMessage& message, std::string_view& writtenText,
               std::string& reason) {
  std::size_t position = 0;
  std::uint32_t number = 0;
  while (position < line.size() && line[position] >= '0' && line[position] <= '9') {
    number = number * 10 + static_cast<std::uint32_t>(line[position] - '0');
    // Testing after each digit keeps the sum from overflowing: it is at most 65535 * 10 + 9 =
    // 655359 when tested, however many digits follow.
    if (number > 65535) {
      reason = "message number above 65535";
      return false;
    }
    ++position;
  }
  if (position == 0) {
    reason = "expected a message number";
    return false;
  }
  // A number alone on its line is refused, while a number followed by one blank is accepted with
  // an empty text.
  if (position == line.size() || (line[position] != ' ' && line[position] != '\t')) {
    reason = "expected one blank or tab after the message number";
    return false;
  }
  message.messageId = static_cast<std::uint16_t>(number);
  // Only one separator is dropped. After "1060  abc", with two blanks, the text is " abc", and
  // blanks at the end of the line stay in the text too.
  writtenText = line.substr(position + 1);
  return decodeText(writtenText, message.text, reason);
}

std::uint16_t readU16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Writes the low byte first, as readU16 expects: 1060 is 0x0424 and becomes 0x24, 0x04.
void appendU16(std::vector<unsigned char>& bytes, std::size_t value) {
  bytes.push_back(static_cast<unsigned char>(value & 0xFF));
  bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

// The analysis takes values (the byte counts, the remote mailer's strings,
// the remote address) out of the lines of these categories, always with the
// first template of the category.
bool valuesAreTakenWith(int category) {
  return category == kCategorySessionTraffic || category == kCategoryRemoteMailer ||
         category == kCategoryRemoteAddress;
}

// The analysis tests log lines against the templates of these categories;
// the loader keeps the others too.
bool isLookedFor(int category) {
  // The first test also rules out -1, which categoryOfMessage returns for a number outside its
  // table.
  return category >= 0 && category != kCategoryNotConsulted && category != kCategoryNotConsulted2;
}

// The loader passes over a text that is empty up to its first NUL byte.
bool isUsableText(const std::string& text) { return !text.empty() && text[0] != '\0'; }

// A line number of 0 marks a note on the source as a whole.
void addNote(std::vector<LanguageSourceNote>& notes, LanguageSourceNote::Kind kind,
             std::size_t lineNumber, std::string text) {
  notes.push_back({kind, lineNumber, std::move(text)});
}

// A message number given again: the loader keeps both texts, and which
// one counts depends on what the analysis does with the message.
void noteRepeatedNumber(std::uint16_t messageId, std::size_t firstLine, std::size_t lineNumber,
                        std::vector<LanguageSourceNote>& notes) {
  // The tests below run from the narrowest use to the widest. A repeated 1060 (category 0) is
  // matched against nothing, a repeated 1159 (category 7) has its values read with the first text,
  // and a repeated 1069 (category 4) simply matches either.
  const int category = categoryOfMessage(messageId);
  const char* consequence =
      !isLookedFor(category)         ? "quillmet matches no log line against it"
      : valuesAreTakenWith(category) ? "a log line may match either text, and its values are "
                                       "read with the first"
                                     : "a log line may match either text";
  addNote(notes, LanguageSourceNote::Kind::warning, lineNumber,
          formatted("message %u again (first at line %zu): %s", static_cast<unsigned>(messageId),
                    firstLine, consequence));
}

// Notes on one message that parsed; firstLines holds the line of the first
// usable text of each message number so far.
void noteMessage(const LanguageMessage& message, std::string_view writtenText,
                 std::size_t lineNumber,
                 std::unordered_map<std::uint16_t, std::size_t>& firstLines,
                 std::vector<LanguageSourceNote>& notes) {
  const unsigned id = message.messageId;
  constexpr auto kWarning = LanguageSourceNote::Kind::warning;
  // This looks at the written text, not the decoded one, so a leading blank given as \x20 raises
  // no warning.
  if (!writtenText.empty() && (writtenText[0] == ' ' || writtenText[0] == '\t')) {
    const bool blank = writtenText[0] == ' ';
    addNote(notes, kWarning, lineNumber,
            formatted("text of message %u begins with a %s: one blank or tab separates the "
                      "number from the text; write %s if the %s is meant",
                      id, blank ? "blank" : "tab", blank ? "\\x20" : "\\x09",
                      blank ? "blank" : "tab"));
  }
  if (message.text.empty()) {
    addNote(notes, kWarning, lineNumber,
            formatted("empty text of message %u: quillmet passes over it", id));
    // Returning before the number is entered in firstLines keeps a text that the loader skips from
    // counting as the first one.
    return;
  }
  if (!isUsableText(message.text)) {
    addNote(notes, kWarning, lineNumber,
            formatted("text of message %u begins with a NUL byte: quillmet passes over it", id));
    return;
  }
  const auto [first, isFirst] = firstLines.emplace(message.messageId, lineNumber);
  if (!isFirst) noteRepeatedNumber(message.messageId, first->second, lineNumber, notes);
}

void noteMissingMessages(const std::vector<LanguageMessage>& messages,
                         std::vector<LanguageSourceNote>& notes) {
  const std::span<const std::uint16_t> needed = neededMessageNumbers();
  // One flag per needed number, at the same position; a number given twice sets its flag again and
  // is not counted twice.
  std::vector<bool> present(needed.size(), false);
  for (const LanguageMessage& message : messages) {
    // A number whose texts are all unusable is reported as missing, since the loader would keep
    // none of them.
    if (!isUsableText(message.text)) continue;
    for (std::size_t i = 0; i < needed.size(); ++i) {
      if (needed[i] == message.messageId) present[i] = true;
    }
  }
  std::string list;
  std::size_t missing = 0;
  for (std::size_t i = 0; i < needed.size(); ++i) {
    if (present[i]) continue;
    ++missing;
    list += formatted(" %u", static_cast<unsigned>(needed[i]));
  }
  if (missing == 0) return;
  addNote(notes, LanguageSourceNote::Kind::warning, 0,
          formatted("missing %zu of the %zu message numbers quillmet needs:", missing,
                    needed.size()) +
              list);
}

// Without notes, the first bad line ends the reading; with notes, each bad line adds an error note
// and reading goes on. Either way error describes the first bad line and is left untouched when
// there is none. After a failure, messages holds just the lines that parsed.
bool readSource(std::string_view source, std::vector<LanguageMessage>& messages,
                std::vector<LanguageSourceNote>* notes, LanguageSourceError& error) {
  messages.clear();
  // Editors on some systems begin a UTF-8 file with one.
  if (source.substr(0, 3) == kByteOrderMark) {
    source.remove_prefix(3);
    if (notes != nullptr) {
      addNote(*notes, LanguageSourceNote::Kind::note, 1, "skipped a UTF-8 byte-order mark");
    }
  }
  std::unordered_map<std::uint16_t, std::size_t> firstLines;
  std::size_t lineNumber = 0;
  bool badLine = false;
  while (!source.empty()) {
    ++lineNumber;
    const std::size_t newline = source.find('\n');
    // When no newline is left, find gives npos and substr takes the rest, so a last line without a
    // newline is read like the others.
    std::string_view line = source.substr(0, newline);
    source.remove_prefix(newline == std::string_view::npos ? source.size()
                                                           : newline + 1);
    // Lets files with CR LF line ends through. A carriage return that belongs to the end of a text
    // has to be written as \x0D, or it is lost here.
    while (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    // The blank test must come first, because front() needs a line that is not empty. A # opens a
    // comment only in the first column. Skipped lines have already been counted, so reported line
    // numbers match an editor's.
    if (isBlankLine(line) || line.front() == '#') {
      continue;
    }
    LanguageMessage message;
    std::string_view writtenText;
    std::string reason;
    if (!parseLine(line, message, writtenText, reason)) {
      // The reason is copied here because the note below moves it away.
      if (!badLine) error = {lineNumber, reason};
      badLine = true;
      // A check goes on to the end, so that one run names every bad line.
      if (notes == nullptr) return false;
      addNote(*notes, LanguageSourceNote::Kind::error, lineNumber, std::move(reason));
      continue;
    }
    // Must run before the message is moved into the list, as it still reads the text.
    if (notes != nullptr) noteMessage(message, writtenText, lineNumber, firstLines, *notes);
    messages.push_back(std::move(message));
  }
  return !badLine;
}

}  // namespace

bool parseLanguageSource(std::string_view source,
                         std::vector<LanguageMessage>& messages,
                         LanguageSourceError& error) {
  return readSource(source, messages, nullptr, error);
}

bool checkLanguageSource(std::string_view source,
                         std::vector<LanguageMessage>& messages,
                         std::vector<LanguageSourceNote>& notes,
                         LanguageSourceError& error) {
  notes.clear();
  // After a bad line the missing numbers are not listed; the notes then cover the lines alone.
  if (!readSource(source, messages, &notes, error)) return false;
  // A source without messages does not compile, which says enough.
  if (!messages.empty()) noteMissingMessages(messages, notes);
  return true;
}

// Writes the signature, the message count and the pool size as 16-bit numbers, then the index with
// 4 bytes per message, then the pool. Since bytes is filled only once all messages have passed the
// checks, it stays empty on failure.
bool encodeLanguageFile(const std::vector<LanguageMessage>& messages,
                        std::vector<unsigned char>& bytes,
                        LanguageSourceError& error) {
  bytes.clear();
  error.lineNumber = 0;
  if (messages.empty()) {
    error.reason = kNoMessages;
    return false;
  }
  if (messages.size() > kMaxMessages) {
    error.reason = kTooManyMessages;
    return false;
  }
  std::vector<unsigned char> index;
  std::vector<unsigned char> pool;
  // The texts "ab" and "c" give the pool 2, a, b, 1, c, with the offsets 1 and 4 in the index and
  // a pool size of 5.
  for (const LanguageMessage& message : messages) {
    if (message.text.size() > kMaxTextLength) {
      error.reason = "text longer than 255 bytes";
      return false;
    }
    // Counts the length byte too. Checking before anything is added keeps the offset and the final
    // pool size within 16 bits; a pool of exactly 65535 bytes still passes.
    if (pool.size() + 1 + message.text.size() > kMaxPoolSize) {
      error.reason = "texts take more than 65535 bytes";
      return false;
    }
    pool.push_back(static_cast<unsigned char>(message.text.size()));
    appendU16(index, message.messageId);
    // The length byte is already in the pool, so its size is now the offset of the text's first
    // byte. That offset is therefore never 0, which readers of the file take as no text.
    appendU16(index, pool.size());
    pool.insert(pool.end(), message.text.begin(), message.text.end());
  }
  bytes.assign(kLanguageSignature, kLanguageSignature + kLanguageSignatureSize);
  appendU16(bytes, messages.size());
  appendU16(bytes, pool.size());
  bytes.insert(bytes.end(), index.begin(), index.end());
  bytes.insert(bytes.end(), pool.begin(), pool.end());
  return true;
}

// If parsing fails, encoding does not run and bytes keeps its earlier contents.
bool compileLanguageSource(std::string_view source,
                           std::vector<unsigned char>& bytes,
                           LanguageSourceError& error) {
  std::vector<LanguageMessage> messages;
  return parseLanguageSource(source, messages, error) &&
         encodeLanguageFile(messages, bytes, error);
}

// Stricter than the loader: one entry that names no text in the pool fails the whole file, where
// the loader passes over it. Bytes after the pool are ignored. On failure messages is empty.
bool decodeLanguageFile(const unsigned char* data, std::size_t size,
                        std::vector<LanguageMessage>& messages,
                        LanguageSourceError& error) {
  messages.clear();
  error.lineNumber = 0;
  if (size < kLanguageHeaderSize) {
    error.reason = "not a language file: shorter than its 32-byte header";
    return false;
  }
  if (std::memcmp(data, kLanguageSignature, kLanguageSignatureSize) != 0) {
    error.reason = "not a language file of this version: its signature differs";
    return false;
  }
  const std::size_t entryCount = readU16(data + 28);
  const std::size_t poolSize = readU16(data + 30);
  if (entryCount == 0) {
    error.reason = kNoMessages;
    return false;
  }
  if (entryCount > kMaxMessages) {
    error.reason = kTooManyMessages;
    return false;
  }
  const std::size_t indexEnd = kLanguageHeaderSize + 4 * entryCount;
  if (size < indexEnd) {
    error.reason = "the file ends inside its index";
    return false;
  }
  // The check before this one ensures that the subtraction cannot wrap below zero.
  if (size - indexEnd < poolSize) {
    error.reason = "the file ends inside its texts";
    return false;
  }
  const unsigned char* pool = data + indexEnd;
  for (std::size_t i = 0; i < entryCount; ++i) {
    const unsigned char* entry = data + kLanguageHeaderSize + 4 * i;
    const std::uint16_t messageId = readU16(entry);
    const std::size_t textOffset = readU16(entry + 2);
    // The order of the tests matters: an offset of 0 would read before the pool, and one above
    // poolSize would make the subtraction wrap. With a pool of 5 bytes and offset 4, a length of 1
    // just fits and 2 is refused.
    if (textOffset == 0 || textOffset > poolSize || pool[textOffset - 1] > poolSize - textOffset) {
      error.reason = formatted("entry %zu, of message %u, names no text inside the pool", i + 1,
                               static_cast<unsigned>(messageId));
      messages.clear();
      return false;
    }
    const char* text = reinterpret_cast<const char*>(pool + textOffset);
    // Building the string from pointer and length keeps NUL bytes inside the text, where the
    // loader cuts the text at the first one.
    messages.push_back({messageId, std::string(text, pool[textOffset - 1])});
  }
  return true;
}

// Writes a form that decodeText turns back into the same bytes. Control characters are escaped
// because a raw newline would split the line and a carriage return at its end would be stripped on
// reading.
std::string writeLanguageSource(const std::vector<LanguageMessage>& messages) {
  std::string source;
  for (const LanguageMessage& message : messages) {
    source += formatted("%u ", static_cast<unsigned>(message.messageId));
    const std::string& text = message.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
      // characters; as unsigned values they are written unchanged.
      const auto byte = static_cast<unsigned char>(text[i]);
      // A blank at either end would be lost to the eye, and one at the start
      // is taken for a mistake.
      const bool blankAtAnEnd = byte == ' ' && (i == 0 || i + 1 == text.size());
      if (byte == '\\') {
        source += "\\\\";
      } else if (byte < 0x20 || byte == 0x7F || blankAtAnEnd) {
        source += formatted("\\x%02X", byte);
      } else {
        source += static_cast<char>(byte);
      }
    }
    source += '\n';
  }
  return source;
}

}  // namespace quillmet
