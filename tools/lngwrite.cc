// lngwrite: compiles the text form of a language file into the binary file
// that quillmet reads.
//
//   lngwrite SOURCE OUTPUT

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lang/language_source.h"
#include "platform/platform.h"

namespace {

bool readSource(const char* path, std::string& source) {
  std::FILE* file = quillmet::openInputFile(path);
  if (file == nullptr) {
    std::fprintf(stderr, "lngwrite: cannot read %s: %s\n", path, std::strerror(errno));
    return false;
  }
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    source.append(chunk, got);
  }
  const bool readError = std::ferror(file) != 0;
  const int savedErrno = errno;
  std::fclose(file);
  if (readError) {
    std::fprintf(stderr, "lngwrite: cannot read %s: %s\n", path, std::strerror(savedErrno));
    return false;
  }
  return true;
}

bool writeOutput(const char* path, const std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "lngwrite: cannot write %s: %s\n", path, std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int savedErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (written && !closed) {
    savedErrno = errno;
  }
  if (!written || !closed) {
    // A half-written language file would only be refused later; a device
    // or a pipe given as the output is left alone.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) std::remove(path);
    std::fprintf(stderr, "lngwrite: cannot write %s: %s\n", path, std::strerror(savedErrno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lngwrite SOURCE OUTPUT\n");
    return 1;
  }
  const char* sourcePath = argv[1];
  const char* outputPath = argv[2];

  std::string source;
  if (!readSource(sourcePath, source)) {
    return 1;
  }
  std::vector<unsigned char> bytes;
  quillmet::LanguageSourceError error;
  if (!quillmet::compileLanguageSource(source, bytes, error)) {
    if (error.lineNumber > 0) {
      std::fprintf(stderr, "lngwrite: %s:%zu: %s\n", sourcePath, error.lineNumber,
                   error.reason.c_str());
    } else {
      std::fprintf(stderr, "lngwrite: %s: %s\n", sourcePath, error.reason.c_str());
    }
    return 1;
  }
  return writeOutput(outputPath, bytes) ? 0 : 1;
}
