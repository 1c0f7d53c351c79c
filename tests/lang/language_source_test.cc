#include "lang/language_source.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lang/language_file.h"

namespace quillmet {
namespace {

std::vector<LanguageMessage> parse(const std::string& source) {
  std::vector<LanguageMessage> messages;
  LanguageSourceError error;
  EXPECT_TRUE(parseLanguageSource(source, messages, error))
      << "line " << error.lineNumber << ": " << error.reason;
  return messages;
}

std::vector<unsigned char> encode(const std::vector<LanguageMessage>& messages) {
  std::vector<unsigned char> bytes;
  LanguageSourceError error;
  EXPECT_TRUE(encodeLanguageFile(messages, bytes, error)) << error.reason;
  return bytes;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LanguageSource, ReadsOneMessageALine) {
  const std::vector<LanguageMessage> messages = parse(
      "# a comment\n"
      "\n"
      "1060 Mailer ready, line %1\n"
      "   \t\n"
      "#1146 commented out\n"
      "1146\tWaiting  for calls \r\n"
      "1084  Handshake started\n"
      "0 \n"
      "65535 last, without a line end");
  ASSERT_EQ(messages.size(), 5u);
  const std::vector<std::pair<std::uint16_t, std::string>> expected = {
      {1060, "Mailer ready, line %1"},
      {1146, "Waiting  for calls "},
      {1084, " Handshake started"},
      {0, ""},
      {65535, "last, without a line end"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(messages[i].messageId, expected[i].first) << "message " << i;
    EXPECT_EQ(messages[i].text, expected[i].second) << "message " << i;
  }
}

TEST(LanguageSource, EscapesGiveTheirBytes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\\\\b", "a\\b"},
      {"\\x1B[1m", "\x1b[1m"},
      {"\\x1b", "\x1b"},
      {"Hand\\x00shake", std::string("Hand\0shake", 10)},
      {"\\xC4\\xc4", "\xc4\xc4"},
      {"\\x0D", "\r"},
      {"\\\\x41", "\\x41"},
      {"100% off", "100% off"},
  };
  for (const auto& [written, bytes] : cases) {
    const std::vector<LanguageMessage> messages = parse("1085 " + written + "\n");
    ASSERT_EQ(messages.size(), 1u) << written;
    EXPECT_EQ(messages[0].text, bytes) << written;
  }
}

TEST(LanguageSource, BadLineIsReportedWithItsNumber) {
  struct Case {
    std::string source;
    std::size_t lineNumber;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"Mailer ready\n", 1, "expected a message number"},
      {" 1060 Mailer ready\n", 1, "expected a message number"},
      {"# start-up\n\n1060\n", 3, "expected one blank or tab after the message number"},
      {"1060Mailer ready\n", 1, "expected one blank or tab after the message number"},
      {"1060 ok\n65536 too big\n", 2, "message number above 65535"},
      {"99999999999 too big\n", 1, "message number above 65535"},
      {"1060 a\\qb\n", 1, "bad escape in text: use \\\\ or \\xNN"},
      {"1060 trailing \\\n", 1, "bad escape in text: use \\\\ or \\xNN"},
      {"1060 \\x1\n", 1, "bad escape in text: use \\\\ or \\xNN"},
      {"1060 \\xZZ\n", 1, "bad escape in text: use \\\\ or \\xNN"},
      {"1060 \\y41\n", 1, "bad escape in text: use \\\\ or \\xNN"},
      {"1060 ok\r\n1061 " + std::string(256, 'x') + "\r\n", 2, "text longer than 255 bytes"},
      {"1060 " + std::string(254, 'x') + "\\x41\\\\\n", 1, "text longer than 255 bytes"},
  };
  for (const Case& c : cases) {
    std::vector<LanguageMessage> messages;
    LanguageSourceError error;
    EXPECT_FALSE(parseLanguageSource(c.source, messages, error)) << c.source;
    EXPECT_EQ(error.lineNumber, c.lineNumber) << c.source;
    EXPECT_EQ(error.reason, c.reason) << c.source;
  }
}

TEST(LanguageSource, TextOf255BytesIsAccepted) {
  const std::vector<LanguageMessage> messages =
      parse("1060 " + std::string(253, 'x') + "\\x41\\\\\n");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, std::string(253, 'x') + "A\\");
}

TEST(LanguageFileLayout, HeaderIndexThenCountedTexts) {
  const std::vector<unsigned char> bytes =
      encode({{1085, "Remote %1"}, {0x1234, ""}, {1155, "Go"}});
  std::vector<unsigned char> expected(kLanguageSignature,
                                      kLanguageSignature + kLanguageSignatureSize);
  const std::vector<unsigned char> rest = {
      3, 0,                 // entry count
      14, 0,                // pool size
      0x3D, 0x04, 1, 0,     // 1085 at 1
      0x34, 0x12, 11, 0,    // 0x1234 at 11, an empty text
      0x83, 0x04, 12, 0,    // 1155 at 12
      9, 'R', 'e', 'm', 'o', 't', 'e', ' ', '%', '1',
      0,
      2, 'G', 'o',
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(bytes, expected);
}

TEST(LanguageFileLayout, LoaderReadsBackWhatWasWritten) {
  const std::vector<unsigned char> bytes = encode({
      {1159, "Sent %1 bytes, received %2 bytes"},
      {1084, std::string("Hand\0shake", 10)},
      {1098, ""},
      {1098, std::string(255, 'e')},
      {4242, "not used"},
      {1159, "Out %1 in %2"},
  });
  CategoryTable table;
  ASSERT_EQ(loadLanguageBytes(bytes.data(), bytes.size(), table), LoadStatus::ok);
  EXPECT_EQ(table.templates[kCategorySessionTraffic],
            (std::vector<std::string>{"Sent %1 bytes, received %2 bytes", "Out %1 in %2"}));
  EXPECT_EQ(table.templates[kCategorySessionStart], std::vector<std::string>{"Hand"});
  EXPECT_EQ(table.templates[kCategorySessionEnd],
            std::vector<std::string>{std::string(255, 'e')});
}

TEST(LanguageFileLayout, FullPoolIsAccepted) {
  // 255 texts of 255 bytes and one of 254, each behind its length byte,
  // fill the pool to 65535 bytes exactly.
  std::vector<LanguageMessage> messages(255, {1, std::string(255, 'x')});
  messages.push_back({1155, std::string(254, 't')});
  const std::vector<unsigned char> bytes = encode(messages);
  ASSERT_GE(bytes.size(), 32u);
  EXPECT_EQ(bytes[30] | (bytes[31] << 8), 65535);
  CategoryTable table;
  ASSERT_EQ(loadLanguageBytes(bytes.data(), bytes.size(), table), LoadStatus::ok);
  EXPECT_EQ(table.templates[kCategoryTransferMark],
            std::vector<std::string>{std::string(254, 't')});
}

TEST(LanguageFileLayout, RefusesWhatTheFormatCannotHold) {
  std::vector<LanguageMessage> fullPoolAndOneMore(255, {1, std::string(255, 'x')});
  fullPoolAndOneMore.push_back({1155, std::string(255, 't')});
  const std::vector<std::pair<std::vector<LanguageMessage>, const char*>> cases = {
      {{}, "no messages: a language file needs at least one"},
      {std::vector<LanguageMessage>(16384, {1, ""}), "more than 16383 messages"},
      {fullPoolAndOneMore, "texts take more than 65535 bytes"},
      {{{1060, std::string(256, 'x')}}, "text longer than 255 bytes"},
  };
  for (const auto& [messages, reason] : cases) {
    std::vector<unsigned char> bytes;
    LanguageSourceError error;
    EXPECT_FALSE(encodeLanguageFile(messages, bytes, error)) << reason;
    EXPECT_EQ(error.reason, reason);
    EXPECT_EQ(error.lineNumber, 0u);
  }
  // The largest index the loader takes is still written.
  std::vector<unsigned char> bytes;
  LanguageSourceError error;
  EXPECT_TRUE(encodeLanguageFile(std::vector<LanguageMessage>(16383, {1, ""}), bytes, error));
}

TEST(EnglishLanguageFile, EveryCategoryHasItsMessages) {
  const std::string source = readFile(QUILLMET_SOURCE_DIR "/examples/english.txt");
  ASSERT_FALSE(source.empty());
  std::vector<unsigned char> bytes;
  LanguageSourceError error;
  ASSERT_TRUE(compileLanguageSource(source, bytes, error))
      << "line " << error.lineNumber << ": " << error.reason;
  CategoryTable table;
  ASSERT_EQ(loadLanguageBytes(bytes.data(), bytes.size(), table), LoadStatus::ok);

  const std::size_t expected[kCategoryCount] = {2, 3, 1, 28, 7, 8, 1, 1, 1, 1, 1};
  for (int category = 0; category < kCategoryCount; ++category) {
    EXPECT_EQ(table.templates[category].size(), expected[category])
        << "category " << category;
  }
  // The fields that the analysis takes out of its lines.
  EXPECT_EQ(table.templates[kCategorySessionTraffic][0], "Sent %1 bytes, received %2 bytes");
  EXPECT_EQ(table.templates[kCategoryRemoteMailer][0], "Remote uses %1 %2 (%3)");
  EXPECT_EQ(table.templates[kCategoryRemoteAddress][0], "Remote address %1");
}

// Runs lngwrite with the arguments as given to the shell, after the shell
// commands of the prefix; returns its exit code and what it wrote to
// standard error.
int runLngwrite(const std::string& arguments, std::string& errors,
                const std::string& shellPrefix = "") {
  const std::string command =
      shellPrefix + "'" LNGWRITE_BINARY "' " + arguments + " 2>&1 >/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  errors.clear();
  char chunk[512];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) errors.append(chunk, got);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LngWrite : public testing::Test {
 protected:
  std::string tempPath(const std::string& name) {
    const std::string path = testing::TempDir() + "quillmet_lngwrite_" + name;
    paths_.push_back(path);
    return path;
  }
  std::string writeSource(const std::string& name, const std::string& text) {
    const std::string path = tempPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void TearDown() override {
    for (const std::string& path : paths_) std::remove(path.c_str());
  }

 private:
  std::vector<std::string> paths_;
};

TEST_F(LngWrite, CommittedEnglishFileIsTheCompiledSource) {
  const std::string output = tempPath("english.lng");
  std::string errors;
  ASSERT_EQ(runLngwrite("'" QUILLMET_SOURCE_DIR "/examples/english.txt' '" + output + "'",
                        errors),
            0)
      << errors;
  EXPECT_EQ(errors, "");
  const std::string written = readFile(output);
  EXPECT_EQ(written, readFile(QUILLMET_SOURCE_DIR "/examples/english.lng"));

  std::vector<unsigned char> bytes;
  LanguageSourceError error;
  ASSERT_TRUE(compileLanguageSource(readFile(QUILLMET_SOURCE_DIR "/examples/english.txt"),
                                    bytes, error));
  EXPECT_EQ(written, std::string(bytes.begin(), bytes.end()));
}

TEST_F(LngWrite, FailuresAreReportedWithExitCode1) {
  const std::string badLine = writeSource("bad.txt", "# x\n1060 ok\n1061\n");
  const std::string empty = writeSource("empty.txt", "# nothing\n");
  const std::string good = writeSource("good.txt", "1060 ok\n");
  const std::string missing = tempPath("missing.txt");
  const std::string unwritable = tempPath("no_such_dir") + "/out.lng";
  const std::string output = tempPath("out.lng");

  std::vector<std::pair<std::string, std::string>> cases = {
      {"", "usage: lngwrite SOURCE OUTPUT\n"},
      {"'" + good + "'", "usage: lngwrite SOURCE OUTPUT\n"},
      {"'" + good + "' '" + output + "' extra", "usage: lngwrite SOURCE OUTPUT\n"},
      {"'" + missing + "' '" + output + "'",
       "lngwrite: cannot read " + missing + ": No such file or directory\n"},
      {"'" + badLine + "' '" + output + "'",
       "lngwrite: " + badLine + ":3: expected one blank or tab after the message number\n"},
      {"'" + empty + "' '" + output + "'",
       "lngwrite: " + empty + ": no messages: a language file needs at least one\n"},
      {"'" + good + "' '" + unwritable + "'",
       "lngwrite: cannot write " + unwritable + ": No such file or directory\n"},
  };
  for (const auto& [arguments, message] : cases) {
    std::string errors;
    EXPECT_EQ(runLngwrite(arguments, errors), 1) << arguments;
    EXPECT_EQ(errors, message) << arguments;
  }
  EXPECT_FALSE(std::filesystem::exists(output)) << "no output is left after a failure";
  EXPECT_FALSE(std::filesystem::exists(unwritable));
}

TEST_F(LngWrite, OutputThatIsNoRegularFileIsLeftAlone) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // Through a link, so that a removal would take the link and not the device.
  const std::string good = writeSource("full_source.txt", "1060 ok\n");
  const std::string output = tempPath("full.lng");
  std::filesystem::create_symlink("/dev/full", output);
  std::string errors;
  EXPECT_EQ(runLngwrite("'" + good + "' '" + output + "'", errors), 1);
  EXPECT_EQ(errors, "lngwrite: cannot write " + output + ": No space left on device\n");
  EXPECT_TRUE(std::filesystem::is_symlink(output));
}

TEST_F(LngWrite, HalfWrittenOutputIsRemoved) {
  // A file size limit below the compiled file's size makes the write fail
  // part way; the signal such a write raises is ignored, so it fails with
  // an error instead.
  const std::string output = tempPath("limited.lng");
  std::string errors;
  EXPECT_EQ(runLngwrite("'" QUILLMET_SOURCE_DIR "/examples/english.txt' '" + output +
                            "'",
                        errors, "trap '' XFSZ; ulimit -f 1; "),
            1);
  EXPECT_EQ(errors, "lngwrite: cannot write " + output + ": File too large\n");
  EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace quillmet
