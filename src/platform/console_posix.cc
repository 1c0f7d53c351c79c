// The console services on POSIX systems: the terminal is the process's
// controlling terminal, /dev/tty.
#include <fcntl.h>
#include <sched.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/platform.h"

namespace quillmet {

namespace {

int openTerminal() {
  static const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return fd;
}

// The terminal settings to restore, kept where a signal handler can reach
// them.
volatile sig_atomic_t keyWaitActive = 0;
volatile sig_atomic_t continuedWhileWaiting = 0;
int keyTerminal = -1;
struct termios savedSettings;
struct termios rawSettings;

// The last text written to the terminal, shown again when the process is
// continued while it waits for a key: the prompt the key is waited under.
char lastConsoleText[128];

constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP};
constexpr std::size_t kRestoringSignalCount = sizeof kRestoringSignals / sizeof kRestoringSignals[0];
struct sigaction previousActions[kRestoringSignalCount];
struct sigaction previousContinueAction;

void onSignalWhileWaiting(int signal) {
  const int savedErrno = errno;
  if (keyWaitActive) tcsetattr(keyTerminal, TCSANOW, &savedSettings);
  // Let the signal have its usual effect with the terminal in order.
  struct sigaction usual {};
  usual.sa_handler = SIG_DFL;
  sigemptyset(&usual.sa_mask);
  sigaction(signal, &usual, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
  // Only a stop returns here, once the process is continued: wait on. The
  // wait sets the key mode again (SIGCONT).
  struct sigaction again {};
  again.sa_handler = onSignalWhileWaiting;
  sigemptyset(&again.sa_mask);
  sigaction(signal, &again, nullptr);
  errno = savedErrno;
}

// A stop the program could not see coming (SIGSTOP) leaves the terminal to
// the shell, which sets its own modes; so does a stop by Ctrl-Z. Either way
// the wait takes the terminal back when the process goes on.
void onContinueWhileWaiting(int) { continuedWhileWaiting = 1; }

void installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = onSignalWhileWaiting;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kRestoringSignalCount; ++i) {
    sigaction(kRestoringSignals[i], &action, &previousActions[i]);
  }
  struct sigaction onContinue {};
  onContinue.sa_handler = onContinueWhileWaiting;
  sigemptyset(&onContinue.sa_mask);
  sigaction(SIGCONT, &onContinue, &previousContinueAction);
}

void restoreSignalHandlers() {
  for (std::size_t i = 0; i < kRestoringSignalCount; ++i) {
    sigaction(kRestoringSignals[i], &previousActions[i], nullptr);
  }
  sigaction(SIGCONT, &previousContinueAction, nullptr);
}

void writeToTerminal(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = ::write(fd, text, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

// Waits until the terminal has a byte to read; true when it has, false on
// a failure or when the time given, if any, passed first. SIGCONT is held
// back except while waiting here, so that a continue between the test of
// the flag and the wait cannot be missed. After a continue the key mode
// is set again and the prompt shown anew at the start of a line, below what
// the shell wrote in between.
bool waitForInput(int fd, const sigset_t& waitingMask, const struct timespec* within) {
  for (;;) {
    if (continuedWhileWaiting) {
      continuedWhileWaiting = 0;
      tcsetattr(fd, TCSANOW, &rawSettings);
      writeToTerminal(fd, "\r");
      writeToTerminal(fd, lastConsoleText);
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    const int ready = ::pselect(fd + 1, &readable, nullptr, nullptr, within, &waitingMask);
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// How long the rest of a key may take to follow its first bytes. A key's
// bytes usually arrive together, but a remote link can deliver them in
// pieces. Escape alone is a key of its own, so the byte after it is waited
// for only briefly; once a sequence has begun, its end is sure to come.
constexpr struct timespec kAfterEscape = {0, 250 * 1000 * 1000};
constexpr struct timespec kWithinSequence = {1, 0};
constexpr unsigned char kEscape = 0x1B;
// Parameter bytes of a control sequence before its final byte, at most.
constexpr int kLongestParameters = 32;

// The bytes of one key stroke, read one at a time from the terminal.
class KeyBytes {
 public:
  KeyBytes(int fd, const sigset_t& waitingMask) : fd_(fd), waitingMask_(waitingMask) {}

  // The next byte; without a time, waits as long as it takes.
  bool next(unsigned char& byte, const struct timespec* within = nullptr) {
    while (waitForInput(fd_, waitingMask_, within)) {
      char got;
      const ssize_t count = ::read(fd_, &got, 1);
      if (count == 1) {
        byte = static_cast<unsigned char>(got);
        return true;
      }
      if (count == 0 || errno != EINTR) return false;
    }
    return false;
  }

 private:
  int fd_;
  const sigset_t& waitingMask_;
};

// The continuation bytes of a UTF-8 character that the lead byte announces.
int continuationBytes(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

void readRestOfCharacter(KeyBytes& key, unsigned char lead) {
  for (int rest = continuationBytes(lead); rest > 0; --rest) {
    unsigned char byte;
    if (!key.next(byte, &kWithinSequence) || (byte & 0xC0) != 0x80) return;
  }
}

// After "ESC [": parameter bytes, then one final byte; the Linux console's
// function keys send "ESC [ [" and a letter.
void readRestOfControlSequence(KeyBytes& key) {
  unsigned char byte;
  if (!key.next(byte, &kWithinSequence)) return;
  if (byte == '[') {
    key.next(byte, &kWithinSequence);
    return;
  }
  for (int i = 0; i < kLongestParameters && byte >= 0x20 && byte <= 0x3F; ++i) {
    if (!key.next(byte, &kWithinSequence)) return;
  }
}

// After ESC: nothing (the Escape key), a control sequence (arrows, function
// keys), "ESC O" and one byte (arrows in application mode), or a character
// (Alt and a key, Alt and Escape).
void readRestOfEscapeKey(KeyBytes& key) {
  unsigned char byte;
  if (!key.next(byte, &kAfterEscape)) return;
  if (byte == '[') {
    readRestOfControlSequence(key);
  } else if (byte == 'O') {
    key.next(byte, &kWithinSequence);
  } else {
    readRestOfCharacter(key, byte);
  }
}

// Reads one whole key stroke: its first byte, and the rest of an escape
// sequence or of a UTF-8 character, so that none of its bytes is left to
// count as a key of its own.
void readKeyStroke(KeyBytes& key) {
  unsigned char first;
  if (!key.next(first)) return;
  if (first == kEscape) {
    readRestOfEscapeKey(key);
  } else {
    readRestOfCharacter(key, first);
  }
}

class PosixConsole final : public Console {
 public:
  bool isTerminal(StandardStream stream) override {
    return ::isatty(stream == StandardStream::output ? STDOUT_FILENO : STDIN_FILENO) == 1;
  }

  std::int64_t outputFileSize() override {
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    return static_cast<std::int64_t>(status.st_size);
  }

  int screenRows() override {
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
    const int fd = openTerminal();
    if (fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
    return 25;
  }

  void consoleWrite(const char* text) override {
    std::snprintf(lastConsoleText, sizeof lastConsoleText, "%s", text);
    const int fd = openTerminal();
    if (fd < 0) return;
    writeToTerminal(fd, text);
  }

  void readKey() override {
    const int fd = openTerminal();
    if (fd < 0 || tcgetattr(fd, &savedSettings) != 0) return;
    rawSettings = savedSettings;
    rawSettings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    rawSettings.c_cc[VMIN] = 1;
    rawSettings.c_cc[VTIME] = 0;
    keyTerminal = fd;
    sigset_t continueSignal;
    sigemptyset(&continueSignal);
    sigaddset(&continueSignal, SIGCONT);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &continueSignal, &previousMask);
    sigset_t waitingMask = previousMask;
    sigdelset(&waitingMask, SIGCONT);
    continuedWhileWaiting = 0;
    installSignalHandlers();
    keyWaitActive = 1;
    if (tcsetattr(fd, TCSANOW, &rawSettings) == 0) {
      KeyBytes key(fd, waitingMask);
      readKeyStroke(key);
    }
    tcsetattr(fd, TCSANOW, &savedSettings);
    keyWaitActive = 0;
    restoreSignalHandlers();
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  }

  void flushAll() override { std::fflush(nullptr); }
};

}  // namespace

Console& systemConsole() {
  static PosixConsole console;
  return console;
}

void writeStreamBytes(std::FILE* stream, const char* bytes, std::size_t size) {
  std::fwrite(bytes, 1, size, stream);
}

std::FILE* openInputFile(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  struct stat status {};
  if (::fstat(::fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

std::FILE* openStandardInput() { return stdin; }

bool isRegularFile(std::FILE* file) {
  struct stat status {};
  return ::fstat(::fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

std::int64_t fileLength(std::FILE* file) {
  struct stat status {};
  if (::fstat(::fileno(file), &status) != 0) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

std::int64_t readFileAt(std::FILE* file, std::int64_t offset, char* buffer, std::size_t size) {
  const int descriptor = ::fileno(file);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(descriptor, buffer + done, size - done,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

bool setFilePosition(std::FILE* file, std::int64_t position) {
  return ::fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

void prepareStandardStreams() {
  // POSIX streams pass their bytes through unchanged already.
}

bool terminalTakesUtf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0 ||
          std::strcmp(codeset, "UTF8") == 0 || std::strcmp(codeset, "utf-8") == 0);
}

namespace {

// The C library's time zone state, which both conversions read and may
// set up anew from TZ, is guarded by a lock of its own that threads (the
// day scans of a period) cannot see; this one keeps their calls visibly in
// turn, at no cost the library's lock does not already have.
std::mutex& timeZoneTurn() {
  static std::mutex turn;
  return turn;
}

}  // namespace

std::tm localTimeOf(std::int64_t time) {
  const auto value = static_cast<std::time_t>(time);
  std::tm broken{};
  const std::lock_guard<std::mutex> lock(timeZoneTurn());
  localtime_r(&value, &broken);
  return broken;
}

std::int64_t calendarTimeOf(std::tm local) {
  const std::lock_guard<std::mutex> lock(timeZoneTurn());
  return static_cast<std::int64_t>(std::mktime(&local));
}

unsigned availableCpus() {
#if defined(__linux__)
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    const int count = CPU_COUNT(&cpus);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

}  // namespace quillmet
