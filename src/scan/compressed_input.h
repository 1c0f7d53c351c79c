// Reading a log that was compressed with gzip, as logrotate leaves the
// older ones: its bytes come out as they were before compression.
#ifndef QUILLMET_SCAN_COMPRESSED_INPUT_H_
#define QUILLMET_SCAN_COMPRESSED_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace quillmet {

// The two bytes every gzip member begins with.
inline constexpr std::string_view kGzipMagic = "\x1F\x8B";
inline bool beginsAsGzip(std::string_view bytes) { return bytes.starts_with(kGzipMagic); }

// The decompressed bytes of gzip data, from a file or from memory. Members
// that follow each other, as `cat a.gz b.gz` and logrotate's appending make
// them, are read as one. Damaged data, data cut short, and bytes after the
// last member that are no member are failures: reading stops and failure()
// says why. Not thread-safe: one thread at a time reads.
class GzipInput {
 public:
  // The file goes on from where firstBytes, read from it already, end.
  // The file stays the caller's.
  static std::unique_ptr<GzipInput> fromFile(std::FILE* file, std::string_view firstBytes);
  // The bytes must outlive the input.
  static std::unique_ptr<GzipInput> fromBytes(std::string_view bytes);
  ~GzipInput();
  GzipInput(const GzipInput&) = delete;
  GzipInput& operator=(const GzipInput&) = delete;

  // Fills the buffer with the next decompressed bytes; fewer only at the
  // end of the data or at a failure.
  std::size_t read(char* buffer, std::size_t size);
  // Why the data cannot be read further, or nullptr.
  const char* failure() const { return failure_; }
  // The compressed bytes taken in so far.
  std::int64_t inputPosition() const { return inputPosition_; }

 private:
  struct Stream;
  GzipInput();
  bool takeInput();
  bool startNextMember();
  void fail(const char* reason);

  std::unique_ptr<Stream> stream_;
  std::FILE* file_ = nullptr;
  std::string_view memory_;                // what is left of the bytes in memory
  std::unique_ptr<unsigned char[]> input_;  // compressed bytes read from the file
  char firstBytes_[2] = {};
  std::size_t firstLength_ = 0;
  std::int64_t taken_ = 0;  // compressed bytes handed to the decompressor
  std::int64_t inputPosition_ = 0;
  bool inputEnded_ = false;    // the compressed bytes are all taken in
  bool memberEnded_ = false;   // the last member's end was read
  bool finished_ = false;      // the data has ended, well or not
  const char* failure_ = nullptr;
  char systemError_[128] = {};
};

}  // namespace quillmet

#endif  // QUILLMET_SCAN_COMPRESSED_INPUT_H_
