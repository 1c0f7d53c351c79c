// Compressing test data as gzip writes it, to feed the reader compressed logs.
#ifndef QUILLMET_TESTS_SUPPORT_GZIP_BYTES_H_
#define QUILLMET_TESTS_SUPPORT_GZIP_BYTES_H_

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace quillmet::testing {

// The bytes as one gzip member.
inline std::string gzipped(const std::string& bytes) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace quillmet::testing

#endif  // QUILLMET_TESTS_SUPPORT_GZIP_BYTES_H_
