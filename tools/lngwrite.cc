// lngwrite: compiles the text form of a language file into the binary file
// that quillmet reads, checks a source, or prints a compiled file back as
// its source.
//
//   lngwrite SOURCE OUTPUT
//   lngwrite --check SOURCE
//   lngwrite --dump FILE
//   lngwrite --help | --version
//
// A SOURCE or FILE of "-" is standard input.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "lang/language_source.h"
#include "platform/platform.h"

namespace {

constexpr char kUsage[] =
    "usage: lngwrite SOURCE OUTPUT\n"
    "       lngwrite --check SOURCE\n"
    "       lngwrite --dump FILE\n";

constexpr char kNotice[] = "compiles, checks and prints back the mailer's language files";

constexpr char kHelp[] =
    "Usage: lngwrite [--] SOURCE OUTPUT\n"
    "       lngwrite --check SOURCE\n"
    "       lngwrite --dump FILE\n"
    "Compile a mailer's language source into the language file that quillmet\n"
    "reads, check a source, or print a compiled file back as its source.\n"
    "\n"
    "      --check SOURCE  report the warnings and the bad lines; write nothing\n"
    "      --dump FILE     print the compiled FILE as a source\n"
    "      --              end the options: a SOURCE may begin with --\n"
    "      --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "\n"
    "A SOURCE or FILE of - is standard input. Warnings go to standard error.\n"
    "Exit status: 0 done, also with warnings; 1 a bad line, a source beyond a\n"
    "limit, a file that cannot be read or written, or a wrong command line.\n"
    "More in the manual page, lngwrite(1).\n";

// What --help and --version print is all they print.
int answer(const char* text) {
  std::fputs(text, stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "lngwrite: cannot write standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

bool isStandardInput(const char* path) { return std::strcmp(path, "-") == 0; }

// The name of an input in messages.
const char* inputName(const char* path) {
  return isStandardInput(path) ? "standard input" : path;
}

bool readInput(const char* path, std::string& bytes) {
  std::FILE* file = isStandardInput(path) ? stdin : quillmet::openInputFile(path);
  if (file == nullptr) {
    std::fprintf(stderr, "lngwrite: cannot read %s: %s\n", path, std::strerror(errno));
    return false;
  }
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.append(chunk, got);
  }
  const bool readError = std::ferror(file) != 0;
  const int savedErrno = errno;
  if (file != stdin) std::fclose(file);
  if (readError) {
    std::fprintf(stderr, "lngwrite: cannot read %s: %s\n", inputName(path),
                 std::strerror(savedErrno));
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

void reportError(const char* path, const quillmet::LanguageSourceError& error) {
  if (error.lineNumber > 0) {
    std::fprintf(stderr, "lngwrite: %s:%zu: %s\n", inputName(path), error.lineNumber,
                 error.reason.c_str());
  } else {
    std::fprintf(stderr, "lngwrite: %s: %s\n", inputName(path), error.reason.c_str());
  }
}

// Errors, like those of a whole file, say what is wrong and nothing else.
void reportNotes(const char* path, const std::vector<quillmet::LanguageSourceNote>& notes) {
  using Kind = quillmet::LanguageSourceNote::Kind;
  for (const quillmet::LanguageSourceNote& note : notes) {
    if (note.kind == Kind::error) {
      reportError(path, {note.lineNumber, note.text});
      continue;
    }
    const char* kind = note.kind == Kind::note ? "note" : "warning";
    if (note.lineNumber > 0) {
      std::fprintf(stderr, "lngwrite: %s:%zu: %s: %s\n", inputName(path), note.lineNumber, kind,
                   note.text.c_str());
    } else {
      std::fprintf(stderr, "lngwrite: %s: %s: %s\n", inputName(path), kind, note.text.c_str());
    }
  }
}

// Reads and checks a source; the notes, and every bad line, are reported
// whether or not it compiles. An empty output path only checks.
int compile(const char* sourcePath, const char* outputPath) {
  std::string source;
  if (!readInput(sourcePath, source)) return 1;
  std::vector<quillmet::LanguageMessage> messages;
  std::vector<quillmet::LanguageSourceNote> notes;
  quillmet::LanguageSourceError error;
  const bool parsed = quillmet::checkLanguageSource(source, messages, notes, error);
  reportNotes(sourcePath, notes);
  std::vector<unsigned char> bytes;
  // The limits of a whole file hold for the good lines already; without
  // any, that there are no messages says nothing.
  if (!parsed) {
    if (!messages.empty() && !quillmet::encodeLanguageFile(messages, bytes, error)) {
      reportError(sourcePath, error);
    }
    return 1;
  }
  if (!quillmet::encodeLanguageFile(messages, bytes, error)) {
    reportError(sourcePath, error);
    return 1;
  }
  if (outputPath == nullptr) return 0;
  return writeOutput(outputPath, bytes) ? 0 : 1;
}

int dump(const char* path) {
  std::string file;
  if (!readInput(path, file)) return 1;
  const auto* data = reinterpret_cast<const unsigned char*>(file.data());
  std::vector<quillmet::LanguageMessage> messages;
  quillmet::LanguageSourceError error;
  if (!quillmet::decodeLanguageFile(data, file.size(), messages, error)) {
    reportError(path, error);
    return 1;
  }
  const std::string source = quillmet::writeLanguageSource(messages);
  std::fwrite(source.data(), 1, source.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "lngwrite: cannot write standard output: %s\n", std::strerror(errno));
    return 1;
  }
  // Texts shared by entries, in another order or with bytes between them
  // come back as the same messages, but not as the same bytes.
  std::vector<unsigned char> recompiled;
  if (!quillmet::encodeLanguageFile(messages, recompiled, error)) {
    std::fprintf(stderr, "lngwrite: %s: note: its texts are not laid out as lngwrite writes "
                         "them, and the dump does not compile: %s\n",
                 inputName(path), error.reason.c_str());
  } else if (std::string_view(reinterpret_cast<const char*>(recompiled.data()),
                              recompiled.size()) != file) {
    std::fprintf(stderr, "lngwrite: %s: note: its texts are not laid out as lngwrite writes "
                         "them; the dump compiles to the same messages in other bytes\n",
                 inputName(path));
  }
  return 0;
}

// True when both paths name one existing file, however they are written.
bool isSameFile(const char* first, const char* second) {
  std::error_code error;
  return std::filesystem::equivalent(first, second, error);
}

int usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  quillmet::prepareStandardStreams();
  std::vector<const char*> arguments(argv + 1, argv + argc);
  std::string_view option;
  if (!arguments.empty() && std::strncmp(arguments[0], "--", 2) == 0) {
    option = arguments[0];
    arguments.erase(arguments.begin());
  }
  if (option == "--help") return answer(kHelp);
  if (option == "--version") {
    const std::string version = std::string("lngwrite ") + quillmet::kVersion + "\n" + kNotice + "\n";
    return answer(version.c_str());
  }
  if (option == "--check" && arguments.size() == 1) return compile(arguments[0], nullptr);
  if (option == "--dump" && arguments.size() == 1) return dump(arguments[0]);
  if ((option.empty() || option == "--") && arguments.size() == 2) {
    if (!isStandardInput(arguments[0]) && isSameFile(arguments[0], arguments[1])) {
      std::fprintf(stderr, "lngwrite: %s is the source; the output must be another file\n",
                   arguments[1]);
      return 1;
    }
    return compile(arguments[0], arguments[1]);
  }
  if (!option.empty() && option != "--check" && option != "--dump" && option != "--") {
    std::fprintf(stderr, "lngwrite: unknown option %.*s\n", static_cast<int>(option.size()),
                 option.data());
  }
  return usage();
}
