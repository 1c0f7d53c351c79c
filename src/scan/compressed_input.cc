#include "scan/compressed_input.h"

#if QUILLMET_WITH_ISAL
#include <isa-l/igzip_lib.h>
#else
#include <zlib.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace quillmet {

namespace {

constexpr std::size_t kInputSize = std::size_t{64} << 10;
// The decompressors count their input and output in 32 bits.
constexpr std::size_t kMostAtOnce = UINT32_MAX;

constexpr const char kCutShort[] = "unexpected end of file";
constexpr const char kTrailingBytes[] = "trailing garbage after the compressed data";
constexpr const char kDamaged[] = "invalid compressed data";
constexpr const char kBadCheck[] = "incorrect data check";
constexpr const char kBadHeader[] = "incorrect header check";

}  // namespace

// One gzip member's decompression at a time: ISA-L's igzip where the build
// has it (about twice zlib's speed on logs, streaming in the same constant
// memory), zlib otherwise. Both read the member's header and check its
// trailer.
struct GzipInput::Stream {
  enum class Result { going, memberEnded, damaged, noMemory };

#if QUILLMET_WITH_ISAL
  inflate_state state{};

  bool start() {
    isal_inflate_init(&state);
    state.crc_flag = ISAL_GZIP;
    return true;
  }
  void nextMember() {
    const std::uint8_t* next = state.next_in;
    const std::uint32_t available = state.avail_in;
    isal_inflate_reset(&state);
    state.crc_flag = ISAL_GZIP;
    state.next_in = const_cast<std::uint8_t*>(next);
    state.avail_in = available;
  }
  const unsigned char* nextIn() const { return state.next_in; }
  std::size_t availableIn() const { return state.avail_in; }
  void setInput(const unsigned char* bytes, std::size_t count) {
    state.next_in = const_cast<std::uint8_t*>(bytes);
    state.avail_in = static_cast<std::uint32_t>(count);
  }
  // Decompresses into the buffer; `produced` says how much it filled.
  Result inflate(char* buffer, std::size_t room, std::size_t& produced) {
    state.next_out = reinterpret_cast<std::uint8_t*>(buffer);
    state.avail_out = static_cast<std::uint32_t>(room);
    const int result = isal_inflate(&state);
    produced = room - state.avail_out;
    if (result == ISAL_INCORRECT_CHECKSUM) return fail(kBadCheck);
    if (result == ISAL_INVALID_WRAPPER || result == ISAL_UNSUPPORTED_METHOD) {
      return fail(kBadHeader);
    }
    if (result < 0 || result == ISAL_NEED_DICT) return fail(kDamaged);
    return state.block_state == ISAL_BLOCK_FINISH ? Result::memberEnded : Result::going;
  }
#else
  z_stream zlib{};
  bool initialised = false;
  ~Stream() {
    if (initialised) inflateEnd(&zlib);
  }

  bool start() {
    // A gzip header, and only that, in front of the deflated data.
    initialised = inflateInit2(&zlib, 16 + MAX_WBITS) == Z_OK;
    return initialised;
  }
  void nextMember() { inflateReset(&zlib); }
  const unsigned char* nextIn() const { return zlib.next_in; }
  std::size_t availableIn() const { return zlib.avail_in; }
  void setInput(const unsigned char* bytes, std::size_t count) {
    zlib.next_in = const_cast<Bytef*>(bytes);
    zlib.avail_in = static_cast<uInt>(count);
  }
  Result inflate(char* buffer, std::size_t room, std::size_t& produced) {
    zlib.next_out = reinterpret_cast<Bytef*>(buffer);
    zlib.avail_out = static_cast<uInt>(room);
    const int result = ::inflate(&zlib, Z_NO_FLUSH);
    produced = room - zlib.avail_out;
    if (result == Z_STREAM_END) return Result::memberEnded;
    if (result == Z_MEM_ERROR) return Result::noMemory;
    if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_STREAM_ERROR) {
      return fail(zlib.msg != nullptr ? zlib.msg : kDamaged);
    }
    return Result::going;
  }
#endif

  // Why the data is damaged, once inflate has said so.
  const char* damage = nullptr;
  Result fail(const char* reason) {
    damage = reason;
    return Result::damaged;
  }
};

GzipInput::GzipInput() = default;
GzipInput::~GzipInput() = default;

std::unique_ptr<GzipInput> GzipInput::fromFile(std::FILE* file, std::string_view firstBytes) {
  std::unique_ptr<GzipInput> input(new (std::nothrow) GzipInput);
  if (!input) return nullptr;
  input->stream_.reset(new (std::nothrow) Stream);
  input->input_.reset(new (std::nothrow) unsigned char[kInputSize]);
  if (!input->stream_ || !input->input_) return nullptr;
  input->file_ = file;
  input->firstLength_ = std::min(firstBytes.size(), sizeof input->firstBytes_);
  std::memcpy(input->firstBytes_, firstBytes.data(), input->firstLength_);
  if (!input->stream_->start()) return nullptr;
  return input;
}

std::unique_ptr<GzipInput> GzipInput::fromBytes(std::string_view bytes) {
  std::unique_ptr<GzipInput> input(new (std::nothrow) GzipInput);
  if (!input) return nullptr;
  input->stream_.reset(new (std::nothrow) Stream);
  if (!input->stream_) return nullptr;
  input->memory_ = bytes;
  if (!input->stream_->start()) return nullptr;
  return input;
}

void GzipInput::fail(const char* reason) {
  failure_ = reason;
  finished_ = true;
}

// Puts more compressed bytes behind those not yet taken; false when there
// are none (the end, or a failed read).
bool GzipInput::takeInput() {
  Stream& stream = *stream_;
  if (inputEnded_) return false;
  if (file_ == nullptr) {
    // Bytes in memory beyond what the decompressor counts come later.
    const std::size_t available = stream.availableIn();
    const std::size_t piece = std::min<std::size_t>(memory_.size(), kMostAtOnce - available);
    const unsigned char* next = available == 0
                                    ? reinterpret_cast<const unsigned char*>(memory_.data())
                                    : stream.nextIn();
    stream.setInput(next, available + piece);
    memory_.remove_prefix(piece);
    inputEnded_ = memory_.empty();
    taken_ += static_cast<std::int64_t>(piece);
    return piece > 0;
  }
  std::size_t have = stream.availableIn();
  if (have > 0) std::memmove(input_.get(), stream.nextIn(), have);
  const std::size_t kept = have;
  if (firstLength_ > 0) {
    std::memcpy(input_.get() + have, firstBytes_, firstLength_);
    have += firstLength_;
    firstLength_ = 0;
  }
  const std::size_t got = std::fread(input_.get() + have, 1, kInputSize - have, file_);
  if (got < kInputSize - have) {
    inputEnded_ = true;
    if (std::ferror(file_) != 0) {
      std::snprintf(systemError_, sizeof systemError_, "%s", std::strerror(errno != 0 ? errno : EIO));
      fail(systemError_);
      return false;
    }
  }
  stream.setInput(input_.get(), have + got);
  const std::size_t added = have + got - kept;
  taken_ += static_cast<std::int64_t>(added);
  return added > 0;
}

// After a member's end: the next member, the end of the data, or bytes that
// are no member.
bool GzipInput::startNextMember() {
  Stream& stream = *stream_;
  memberEnded_ = false;
  while (stream.availableIn() < kGzipMagic.size() && takeInput()) {
  }
  if (failure_ != nullptr) return false;
  if (stream.availableIn() == 0) {
    finished_ = true;
    return false;
  }
  const std::string_view next(reinterpret_cast<const char*>(stream.nextIn()),
                              std::min<std::size_t>(stream.availableIn(), kGzipMagic.size()));
  if (!beginsAsGzip(next)) {
    fail(kTrailingBytes);
    return false;
  }
  stream.nextMember();
  return true;
}

std::size_t GzipInput::read(char* buffer, std::size_t size) {
  Stream& stream = *stream_;
  std::size_t done = 0;
  while (done < size && !finished_) {
    if (memberEnded_ && !startNextMember()) break;
    if (stream.availableIn() == 0) takeInput();
    if (failure_ != nullptr) break;
    const std::size_t room = std::min<std::size_t>(size - done, kMostAtOnce);
    std::size_t produced = 0;
    const Stream::Result result = stream.inflate(buffer + done, room, produced);
    done += produced;
    switch (result) {
      case Stream::Result::memberEnded: memberEnded_ = true; break;
      case Stream::Result::noMemory: fail(std::strerror(ENOMEM)); break;
      case Stream::Result::damaged: fail(stream.damage); break;
      case Stream::Result::going:
        // All the input is in, and the member still wants more.
        if (produced < room && stream.availableIn() == 0 && inputEnded_) fail(kCutShort);
        break;
    }
  }
  // After damage a decompressor may leave a count of input it could not
  // have kept; the position never goes before the start.
  const auto available = static_cast<std::int64_t>(
      std::min<std::size_t>(stream.availableIn(), static_cast<std::size_t>(taken_)));
  inputPosition_ = taken_ - available;
  return done;
}

}  // namespace quillmet
