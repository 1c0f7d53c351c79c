// quillmet with one of its allocations failing, for the tests of running
// out of memory:
//
//   quillmet_failing_allocation N COUNT-FILE [--terminal] logfile lng-file ...
//
// The N-th allocation through operator new after the start of main fails
// (1 is the first; 0 fails none). The number of allocations the run made is
// written to COUNT-FILE at its end. With --terminal the run takes standard
// input and output for a UTF-8 terminal that answers every pause at once.
// The other arguments are quillmet's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "driver/run.h"
#include "platform/platform.h"

namespace {

bool counting = false;
std::uint64_t allocations = 0;
std::uint64_t failingAllocation = 0;

void* allocate(std::size_t size) noexcept {
  if (counting && ++allocations == failingAllocation) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
  void* block = allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// A terminal that takes the progress line and the prompts without showing
// them and has a key ready whenever one is asked for.
class AnsweringTerminal : public quillmet::Console {
 public:
  bool isTerminal(quillmet::StandardStream) override { return true; }
  std::int64_t outputFileSize() override { return 0; }
  int screenRows() override { return 25; }
  void consoleWrite(const char*) override {}
  void readKey() override {}
  void flushAll() override { std::fflush(nullptr); }
};

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: quillmet_failing_allocation N COUNT-FILE logfile lng-file ...\n", stderr);
    return 64;
  }
  failingAllocation = std::strtoull(argv[1], nullptr, 10);
  const char* countPath = argv[2];
  const bool terminal = argc > 3 && std::strcmp(argv[3], "--terminal") == 0;
  std::vector<const char*> arguments{argv[0]};
  arguments.insert(arguments.end(), argv + (terminal ? 4 : 3), argv + argc);
  AnsweringTerminal answeringTerminal;
  if (terminal) setenv("LC_ALL", "C.UTF-8", 1);
  quillmet::Console& console = terminal ? answeringTerminal : quillmet::systemConsole();

  counting = true;
  const int exitCode = quillmet::runQuillmet(static_cast<int>(arguments.size()), arguments.data(),
                                             std::time(nullptr), console);
  counting = false;

  if (std::FILE* count = std::fopen(countPath, "w")) {
    std::fprintf(count, "%llu\n", static_cast<unsigned long long>(allocations));
    std::fclose(count);
  }
  return exitCode;
}
