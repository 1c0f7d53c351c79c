// The services Quillmet takes from the operating system: the terminal tests,
// the console that transient texts are written to, one key stroke, and the
// opening of input files. Report text itself goes through standard output.
#ifndef QUILLMET_PLATFORM_PLATFORM_H_
#define QUILLMET_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <cstdio>

namespace quillmet {

enum class StandardStream { input, output };

// The console as the program sees it. The reports, the log reader and the
// driver reach the terminal only through this interface, so tests can put
// a scripted console in its place.
class Console {
 public:
  virtual ~Console() = default;

  // True when the stream is a terminal; a file or a pipe never is.
  virtual bool isTerminal(StandardStream stream) = 0;
  // Size in bytes of the regular file behind standard output, 0 otherwise.
  virtual std::int64_t outputFileSize() = 0;
  // Text rows of the terminal, asked anew at each call; 25 when unknown.
  virtual int screenRows() = 0;
  // Writes a finished text straight to the terminal, past standard output,
  // so it never enters a redirected report. Does nothing without a terminal.
  virtual void consoleWrite(const char* text) = 0;
  // Waits for one whole key stroke, without echo. A failure ends the wait.
  virtual void readKey() = 0;
  // Writes out every open output stream.
  virtual void flushAll() = 0;
};

// The console of this process.
Console& systemConsole();

// Opens a file for reading in binary mode. A directory is refused with
// EISDIR. Returns nullptr with errno set on failure.
std::FILE* openInputFile(const char* path);

// Current length in bytes of an open file, or -1 when it cannot be told.
std::int64_t fileLength(std::FILE* file);

// True when the locale's character set is UTF-8 (after the locale has been
// taken from the environment).
bool localeIsUtf8();

}  // namespace quillmet

#endif  // QUILLMET_PLATFORM_PLATFORM_H_
