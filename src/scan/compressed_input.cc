#include "scan/compressed_input.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace quillmet {

namespace {

constexpr std::size_t kInputSize = std::size_t{64} << 10;
// A gzip header, and only that, in front of the deflated data.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;

constexpr const char kCutShort[] = "unexpected end of file";
constexpr const char kTrailingBytes[] = "trailing garbage after the compressed data";
constexpr const char kDamaged[] = "invalid compressed data";

}  // namespace

struct GzipInput::Stream {
  z_stream zlib{};
  bool initialised = false;
  ~Stream() {
    if (initialised) inflateEnd(&zlib);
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
  if (inflateInit2(&input->stream_->zlib, kGzipWindowBits) != Z_OK) return nullptr;
  input->stream_->initialised = true;
  return input;
}

std::unique_ptr<GzipInput> GzipInput::fromBytes(std::string_view bytes) {
  std::unique_ptr<GzipInput> input(new (std::nothrow) GzipInput);
  if (!input) return nullptr;
  input->stream_.reset(new (std::nothrow) Stream);
  if (!input->stream_) return nullptr;
  input->memory_ = bytes;
  if (inflateInit2(&input->stream_->zlib, kGzipWindowBits) != Z_OK) return nullptr;
  input->stream_->initialised = true;
  return input;
}

void GzipInput::fail(const char* reason) {
  failure_ = reason;
  finished_ = true;
}

// Puts more compressed bytes behind those not yet taken; false when there
// are none (the end, or a failed read).
bool GzipInput::takeInput() {
  z_stream& zlib = stream_->zlib;
  if (inputEnded_) return false;
  if (file_ == nullptr) {
    // zlib counts in unsigned ints; bytes in memory beyond that come later.
    const std::size_t piece = std::min<std::size_t>(memory_.size(), UINT_MAX - zlib.avail_in);
    if (zlib.avail_in == 0) zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(memory_.data()));
    zlib.avail_in += static_cast<uInt>(piece);
    memory_.remove_prefix(piece);
    inputEnded_ = memory_.empty();
    taken_ += static_cast<std::int64_t>(piece);
    return piece > 0;
  }
  std::size_t have = zlib.avail_in;
  if (have > 0) std::memmove(input_.get(), zlib.next_in, have);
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
  zlib.next_in = input_.get();
  const std::size_t added = have + got - zlib.avail_in;
  zlib.avail_in = static_cast<uInt>(have + got);
  taken_ += static_cast<std::int64_t>(added);
  return added > 0;
}

// After a member's end: the next member, the end of the data, or bytes that
// are no member.
bool GzipInput::startNextMember() {
  z_stream& zlib = stream_->zlib;
  memberEnded_ = false;
  while (zlib.avail_in < kGzipMagic.size() && takeInput()) {
  }
  if (failure_ != nullptr) return false;
  if (zlib.avail_in == 0) {
    finished_ = true;
    return false;
  }
  const std::string_view next(reinterpret_cast<const char*>(zlib.next_in),
                              std::min<std::size_t>(zlib.avail_in, kGzipMagic.size()));
  if (!beginsAsGzip(next)) {
    fail(kTrailingBytes);
    return false;
  }
  inflateReset(&zlib);
  return true;
}

std::size_t GzipInput::read(char* buffer, std::size_t size) {
  z_stream& zlib = stream_->zlib;
  std::size_t done = 0;
  while (done < size && !finished_) {
    if (memberEnded_ && !startNextMember()) break;
    if (zlib.avail_in == 0) takeInput();
    if (failure_ != nullptr) break;
    const std::size_t room = std::min<std::size_t>(size - done, UINT_MAX);
    zlib.next_out = reinterpret_cast<Bytef*>(buffer + done);
    zlib.avail_out = static_cast<uInt>(room);
    const int result = inflate(&zlib, Z_NO_FLUSH);
    done += room - zlib.avail_out;
    if (result == Z_STREAM_END) {
      memberEnded_ = true;
    } else if (result == Z_MEM_ERROR) {
      fail(std::strerror(ENOMEM));
    } else if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_STREAM_ERROR) {
      fail(zlib.msg != nullptr ? zlib.msg : kDamaged);
    } else if (zlib.avail_out > 0 && zlib.avail_in == 0 && inputEnded_) {
      // All the input is in, and the member still wants more.
      fail(kCutShort);
    }
  }
  inputPosition_ = taken_ - static_cast<std::int64_t>(zlib.avail_in);
  return done;
}

}  // namespace quillmet
