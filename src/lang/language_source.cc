#include "lang/language_source.h"

#include <utility>

#include "lang/language_file.h"

namespace quillmet {

namespace {

constexpr std::size_t kMaxTextLength = 255;
constexpr std::size_t kMaxPoolSize = 65535;
// An index of 16384 entries or more would need a block of 64 KiB.
constexpr std::size_t kMaxMessages = 16383;

bool isBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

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
    if (i + 3 < written.size() && written[i + 1] == 'x' &&
        hexValue(written[i + 2]) >= 0 && hexValue(written[i + 3]) >= 0) {
      text += static_cast<char>(hexValue(written[i + 2]) * 16 + hexValue(written[i + 3]));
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

bool parseLine(std::string_view line, LanguageMessage& message, std::string& reason) {
  std::size_t position = 0;
  std::uint32_t number = 0;
  while (position < line.size() && line[position] >= '0' && line[position] <= '9') {
    number = number * 10 + static_cast<std::uint32_t>(line[position] - '0');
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
  if (position == line.size() || (line[position] != ' ' && line[position] != '\t')) {
    reason = "expected one blank or tab after the message number";
    return false;
  }
  message.messageId = static_cast<std::uint16_t>(number);
  return decodeText(line.substr(position + 1), message.text, reason);
}

void appendU16(std::vector<unsigned char>& bytes, std::size_t value) {
  bytes.push_back(static_cast<unsigned char>(value & 0xFF));
  bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

}  // namespace

bool parseLanguageSource(std::string_view source,
                         std::vector<LanguageMessage>& messages,
                         LanguageSourceError& error) {
  messages.clear();
  std::size_t lineNumber = 0;
  while (!source.empty()) {
    ++lineNumber;
    const std::size_t newline = source.find('\n');
    std::string_view line = source.substr(0, newline);
    source.remove_prefix(newline == std::string_view::npos ? source.size()
                                                           : newline + 1);
    while (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (isBlankLine(line) || line.front() == '#') {
      continue;
    }
    LanguageMessage message;
    if (!parseLine(line, message, error.reason)) {
      error.lineNumber = lineNumber;
      return false;
    }
    messages.push_back(std::move(message));
  }
  return true;
}

bool encodeLanguageFile(const std::vector<LanguageMessage>& messages,
                        std::vector<unsigned char>& bytes,
                        LanguageSourceError& error) {
  bytes.clear();
  error.lineNumber = 0;
  if (messages.empty()) {
    error.reason = "no messages: a language file needs at least one";
    return false;
  }
  if (messages.size() > kMaxMessages) {
    error.reason = "more than 16383 messages";
    return false;
  }
  std::vector<unsigned char> index;
  std::vector<unsigned char> pool;
  for (const LanguageMessage& message : messages) {
    if (message.text.size() > kMaxTextLength) {
      error.reason = "text longer than 255 bytes";
      return false;
    }
    if (pool.size() + 1 + message.text.size() > kMaxPoolSize) {
      error.reason = "texts take more than 65535 bytes";
      return false;
    }
    pool.push_back(static_cast<unsigned char>(message.text.size()));
    appendU16(index, message.messageId);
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

bool compileLanguageSource(std::string_view source,
                           std::vector<unsigned char>& bytes,
                           LanguageSourceError& error) {
  std::vector<LanguageMessage> messages;
  return parseLanguageSource(source, messages, error) &&
         encodeLanguageFile(messages, bytes, error);
}

}  // namespace quillmet
