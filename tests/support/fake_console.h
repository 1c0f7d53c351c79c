// A scripted console for tests: says which streams are terminals, how many
// rows the screen has, and records what reaches the terminal.
#ifndef QUILLMET_TESTS_SUPPORT_FAKE_CONSOLE_H_
#define QUILLMET_TESTS_SUPPORT_FAKE_CONSOLE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quillmet::testing {

class FakeConsole : public Console {
 public:
  bool outputIsTerminal = false;
  bool inputIsTerminal = false;
  std::int64_t fileSize = 0;
  int rows = 25;

  // Everything written to the terminal, in order. Key reads appear in it as
  // "<key>" and flushes as "<flush>", so the order of a pause can be seen.
  std::string terminal;
  int keysRead = 0;

  bool isTerminal(StandardStream stream) override {
    return stream == StandardStream::output ? outputIsTerminal : inputIsTerminal;
  }
  std::int64_t outputFileSize() override { return fileSize; }
  int screenRows() override { return rows; }
  void consoleWrite(const char* text) override { terminal += text; }
  void readKey() override {
    ++keysRead;
    terminal += "<key>";
  }
  void flushAll() override { terminal += "<flush>"; }
};

}  // namespace quillmet::testing

#endif  // QUILLMET_TESTS_SUPPORT_FAKE_CONSOLE_H_
