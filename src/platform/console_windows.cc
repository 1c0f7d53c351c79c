// The console services on Windows: the terminal is the process's console,
// reached through CONOUT$ and CONIN$ whatever standard output and input are.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/civil_date.h"
#include "platform/platform.h"

namespace quillmet {

namespace {

HANDLE openConsole(const char* name) {
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

HANDLE consoleOutput() {
  static const HANDLE handle = openConsole("CONOUT$");
  return handle;
}

HANDLE consoleInput() {
  static const HANDLE handle = openConsole("CONIN$");
  return handle;
}

// A handle is a console only if the console answers for it: the NUL device
// is a character device too, but has no console mode.
bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// Keys that only change the next key, or the keyboard's state, are not a
// key stroke of their own.
bool isModifierKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

class WindowsConsole final : public Console {
 public:
  bool isTerminal(StandardStream stream) override {
    return isConsole(
        GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_INPUT_HANDLE));
  }

  std::int64_t outputFileSize() override {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    LARGE_INTEGER size{};
    if (GetFileType(output) != FILE_TYPE_DISK || !GetFileSizeEx(output, &size)) return 0;
    return static_cast<std::int64_t>(size.QuadPart);
  }

  // The rows of the console window, not of its scroll-back buffer.
  int screenRows() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) ||
        GetConsoleScreenBufferInfo(consoleOutput(), &info)) {
      const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
      if (rows > 0) return rows;
    }
    return 25;
  }

  void consoleWrite(const char* text) override {
    const HANDLE console = consoleOutput();
    if (console == INVALID_HANDLE_VALUE) return;
    DWORD left = static_cast<DWORD>(std::strlen(text));
    while (left > 0) {
      DWORD written = 0;
      if (!WriteConsoleA(console, text, left, &written, nullptr) || written == 0) return;
      text += written;
      left -= written;
    }
  }

  // One key-down event is one whole key stroke, extended keys included;
  // the release of a key (also of the Enter that started the program) and
  // mouse or focus events are passed over. Reading input records never
  // echoes, so the console's modes stay as they are.
  void readKey() override {
    const HANDLE console = consoleInput();
    if (console == INVALID_HANDLE_VALUE) return;
    for (;;) {
      INPUT_RECORD record{};
      DWORD got = 0;
      if (!ReadConsoleInputA(console, &record, 1, &got) || got == 0) return;
      if (record.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      if (key.bKeyDown && !isModifierKey(key.wVirtualKeyCode)) return;
    }
  }

  void flushAll() override { std::fflush(nullptr); }
};

// The C library's conversions of local time stop at 1970; before it,
// standard time is taken as local time.
long standardOffsetWest() {
  _tzset();
  return _timezone;
}

std::tm civilFromSeconds(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t inDay = seconds % 86400;
  if (inDay < 0) {
    inDay += 86400;
    --days;
  }
  std::tm broken{};
  broken.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1 Jan 1970 was a Thursday
  const std::int64_t shifted = days + 719468;
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const std::int64_t dayOfEra = shifted - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  broken.tm_year = static_cast<int>(year - 1900);
  broken.tm_mon = static_cast<int>(month - 1);
  broken.tm_mday = static_cast<int>(day);
  broken.tm_yday = static_cast<int>(days - daysFromCivil(year, 1, 1));
  broken.tm_hour = static_cast<int>(inDay / 3600);
  broken.tm_min = static_cast<int>(inDay % 3600 / 60);
  broken.tm_sec = static_cast<int>(inDay % 60);
  return broken;
}

}  // namespace

Console& systemConsole() {
  static WindowsConsole console;
  return console;
}

void prepareStandardStreams() {
  // Text mode would turn every "\n" of a report into "\r\n", and end what
  // is read at a byte 0x1A.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// The C library hands a console the bytes of an unbuffered stream in small
// pieces, and a console in code page 65001 may decode each piece alone.
void writeStreamBytes(std::FILE* stream, const char* bytes, std::size_t size) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (!isConsole(handle)) {
    std::fwrite(bytes, 1, size, stream);
    return;
  }
  std::fflush(stream);
  while (size > 0) {
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(size < 0x10000 ? size : 0x10000);
    if (!WriteFile(handle, bytes, piece, &written, nullptr) || written == 0) return;
    bytes += written;
    size -= written;
  }
}

std::FILE* openInputFile(const char* path) {
  // The C library refuses a directory with EACCES; say what it is.
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return nullptr;
  }
  // The mailer goes on writing its log while it is read.
  return _fsopen(path, "rb", _SH_DENYNO);
}

std::FILE* openStandardInput() {
  // Text mode would drop the carriage returns and stop at a Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
  return stdin;
}

bool isRegularFile(std::FILE* file) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}

std::int64_t fileLength(std::FILE* file) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  LARGE_INTEGER size{};
  if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &size)) return -1;
  return static_cast<std::int64_t>(size.QuadPart);
}

std::int64_t readFileAt(std::FILE* file, std::int64_t offset, char* buffer, std::size_t size) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return -1;
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t at = offset + static_cast<std::int64_t>(done);
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(at) & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(at) >> 32);
    const std::size_t rest = size - done;
    const DWORD want = rest > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest);
    DWORD got = 0;
    if (!ReadFile(handle, buffer + done, want, &got, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<std::int64_t>(done);
}

bool setFilePosition(std::FILE* file, std::int64_t position) {
  return _fseeki64(file, position, SEEK_SET) == 0;
}

bool terminalTakesUtf8() { return GetConsoleOutputCP() == CP_UTF8; }

std::tm localTimeOf(std::int64_t time) {
  std::tm broken{};
  const __time64_t value = time;
  if (_localtime64_s(&broken, &value) == 0) return broken;
  return civilFromSeconds(time - standardOffsetWest());
}

std::int64_t calendarTimeOf(std::tm local) {
  std::tm converted = local;
  const __time64_t value = _mktime64(&converted);
  if (value != -1) return static_cast<std::int64_t>(value);
  // Normalise the fields as mktime() would: months into years, then the
  // rest as a count of days and seconds from the first of the month.
  std::int64_t year = std::int64_t{local.tm_year} + 1900 + local.tm_mon / 12;
  std::int64_t month = local.tm_mon % 12;
  if (month < 0) {
    month += 12;
    --year;
  }
  const std::int64_t days = daysFromCivil(year, month + 1, 1) + local.tm_mday - 1;
  const std::int64_t seconds = days * 86400 + std::int64_t{local.tm_hour} * 3600 +
                               std::int64_t{local.tm_min} * 60 + local.tm_sec;
  return seconds + standardOffsetWest();
}

unsigned availableCpus() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1u;
}

}  // namespace quillmet
