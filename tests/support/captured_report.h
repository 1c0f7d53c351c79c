// Report text printed into memory, for tests of the reports.
#ifndef QUILLMET_TESTS_SUPPORT_CAPTURED_REPORT_H_
#define QUILLMET_TESTS_SUPPORT_CAPTURED_REPORT_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/report_output.h"

namespace quillmet::testing {

class CapturedReport {
 public:
  explicit CapturedReport(bool toUtf8 = false)
      : stream_(open_memstream(&data_, &size_)), out(stream_, toUtf8) {}
  explicit CapturedReport(LogTextMode mode)
      : stream_(open_memstream(&data_, &size_)), out(stream_, mode) {}
  // Closing comes first because it can still write to the buffer, which open_memstream leaves to
  // its caller to free.
  ~CapturedReport() {
    std::fclose(stream_);
    std::free(data_);
  }
  CapturedReport(const CapturedReport&) = delete;
  CapturedReport& operator=(const CapturedReport&) = delete;

  std::string text() {
    // data_ and size_ are current only after a flush or a close.
    std::fflush(stream_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  // Declared after data_ and size_, whose initializers would otherwise wipe what open_memstream
  // stored, and before out, which is built from it.
  std::FILE* stream_;

 public:
  ReportOutput out;
};

// The lines of a text, each without its line end.
inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text after the last line end is dropped: "a\nb" gives only "a".
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace quillmet::testing

#endif  // QUILLMET_TESTS_SUPPORT_CAPTURED_REPORT_H_
