// The services Quillmet takes from the operating system: the terminal tests,
// the console that transient texts are written to, one key stroke, the
// opening of input files, local time. Report text itself goes through
// standard output. console_posix.cc and console_windows.cc implement them;
// nothing outside this directory knows which system it runs on.
#ifndef QUILLMET_PLATFORM_PLATFORM_H_
#define QUILLMET_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

// Lets the compiler check the arguments of a printf-style function.
#if defined(__MINGW32__)
#define QUILLMET_PRINTF_FORMAT(formatIndex, firstArgument) \
  __attribute__((format(__MINGW_PRINTF_FORMAT, formatIndex, firstArgument)))
#elif defined(__GNUC__)
#define QUILLMET_PRINTF_FORMAT(formatIndex, firstArgument) \
  __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define QUILLMET_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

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
  // Waits for one whole key stroke, without echo: all the bytes of a key
  // that sends several (an escape sequence, a UTF-8 character), also when
  // they arrive apart. A failure ends the wait.
  // Stopped while it waits (Ctrl-Z) and continued, it shows the last text
  // written with consoleWrite, the prompt, again at the start of a line and
  // takes the key as before.
  virtual void readKey() = 0;
  // Writes out every open output stream.
  virtual void flushAll() = 0;
};

// The console of this process.
Console& systemConsole();

// Puts the standard streams in the state the program uses them in: the
// bytes given to standard output and standard error leave as they are, and
// those of standard input arrive as they are, with no line-end translation.
// Call before anything is written or read.
void prepareStandardStreams();

// Writes report bytes to a stream, as fwrite() does. Where the stream is a
// console that decodes what it is given piece by piece (a Windows console in
// code page 65001), each call's bytes reach it in one piece, so that no
// UTF-8 sequence is split.
void writeStreamBytes(std::FILE* stream, const char* bytes, std::size_t size);

// Opens a file for reading in binary mode. A directory is refused with
// EISDIR. Returns nullptr with errno set on failure.
std::FILE* openInputFile(const char* path);

// Standard input, for reading in binary mode.
std::FILE* openStandardInput();

// True for a regular file: one whose length is known and that can be read
// at any offset. A pipe or a terminal is none.
bool isRegularFile(std::FILE* file);

// Current length in bytes of an open file, or -1 when it cannot be told.
std::int64_t fileLength(std::FILE* file);

// Reads up to size bytes of an open, unbuffered file from an offset, without
// moving its position, so that threads may read parts of it at the same
// time. Returns the bytes read, fewer only at the end of the file, or -1 on
// an error.
std::int64_t readFileAt(std::FILE* file, std::int64_t offset, char* buffer, std::size_t size);

// Moves the position of an open, unbuffered file; false on an error.
bool setFilePosition(std::FILE* file, std::int64_t position);

// How many CPUs this process may run on: its affinity mask, not the
// machine's count. At least 1.
unsigned availableCpus();

// True when text shown on the terminal must be UTF-8: the character set of
// the locale taken from the environment is, or the console's output code
// page is 65001.
bool terminalTakesUtf8();

// The local time of a calendar time (seconds since 1970, negative before),
// with local time following TZ. Both conversions may be called from
// several threads at once.
std::tm localTimeOf(std::int64_t time);

// The calendar time of a local time, as mktime() gives it: fields out of
// range are normalised, a negative tm_isdst leaves daylight saving time to
// the conversion. Dates before 1970 are converted too.
std::int64_t calendarTimeOf(std::tm local);

}  // namespace quillmet

#endif  // QUILLMET_PLATFORM_PLATFORM_H_
