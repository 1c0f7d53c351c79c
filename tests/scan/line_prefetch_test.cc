#include "scan/line_prefetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "lang/matcher.h"
#include "support/program_run.h"
#include "support/scan_fixture.h"

namespace quillmet {
namespace {

// Lines of a day, some longer than a piece, so that chunks end inside
// lines and inside pieces.
std::string busyLog(std::size_t size) {
  const std::string lines[] = {
      "10:00:00  Calling 2:5020/1 (phone)\n",
      "10:00:30  MDM CONNECT 33600/ARQ/V34\n",
      "10:00:31  Remote address 2:5020/1\n",
      "10:00:32  Remote uses Mailer 1.0 (beta)\n",
      "10:03:00  Session ended normally\n",
      "10:03:01  Sent 12345 bytes, received 678 bytes\n",
      "10:04:00  " + std::string(600, 'x') + "\n",
  };
  std::string log;
  for (std::size_t i = 0; log.size() < size; ++i) log += lines[i % std::size(lines)];
  return log;
}

// A log that can only be read in order, from memory; a read that would
// pass failAt fails with the error instead.
class BytesInOrder final : public SequentialInput {
 public:
  explicit BytesInOrder(std::string_view bytes, std::size_t failAt = SIZE_MAX, int error = 0)
      : bytes_(bytes), failAt_(failAt), error_(error) {}
  std::int64_t readNext(char* buffer, std::size_t size) override {
    if (position_ + size > failAt_) {
      errno = error_;
      return -1;
    }
    const std::size_t got = std::min(size, bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, got, buffer);
    position_ += got;
    return static_cast<std::int64_t>(got);
  }
  std::int64_t inputPosition() const override { return static_cast<std::int64_t>(position_); }

 private:
  std::string_view bytes_;
  std::size_t failAt_;
  int error_;
  std::size_t position_ = 0;
};

// The prefetcher is stopped after the scan took none, some or all of the
// chunks that its slots can hold, while its workers read, cut, classify or
// wait for a slot or for their turn. Each stop must end, and every chunk
// taken before it must hold the log's next bytes.
TEST(LinePrefetcher, StopsWhileWorkersHoldSlots) {
  const std::string log = busyLog(std::size_t{512} << 10);
  testing::ScratchDirectory directory;
  const std::string path = directory.write("busy.log", log);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  const CategoryMatcher matcher(testing::englishCategories());
  constexpr int kRounds = 600;
  for (int round = 0; round < kRounds; ++round) {
    const bool inOrder = round % 2 == 1;
    const int workers = 1 + round / 2 % 4;
    const std::size_t chunkSizes[] = {256, 1000, 4096};
    const PrefetchOptions options{.chunkSize = chunkSizes[round / 8 % 3], .workers = workers};
    BytesInOrder input(log);
    std::unique_ptr<LinePrefetcher> prefetcher =
        inOrder ? LinePrefetcher::start(input, matcher, options, 0, {})
                : LinePrefetcher::start(file, matcher, options, 0);
    ASSERT_TRUE(prefetcher) << round;
    // Up to two chunks more than the slots: the workers then wait for the
    // scan to hand slots back.
    const int chunksToTake = round / 24 % (workers + 5);
    std::string handedOut;
    for (int taken = 0; taken < chunksToTake; ++taken) {
      const LinePrefetcher::Chunk& chunk = prefetcher->next();
      handedOut.append(chunk.bytes, chunk.cut);
      if (chunk.last) break;
    }
    prefetcher.reset();
    EXPECT_EQ(handedOut.empty(), chunksToTake == 0) << round;
    ASSERT_EQ(handedOut, log.substr(0, handedOut.size()))
        << "round " << round << (inOrder ? ", read in order" : ", read by position");
  }
  std::fclose(file);
}

// A read that fails ends the chunks: the chunk of the failed block is the
// last, holds nothing of it and carries the error, and the chunks before
// hold the log up to it.
TEST(LinePrefetcher, AFailedReadEndsTheChunksWithItsError) {
  const std::string log = busyLog(std::size_t{64} << 10);
  const CategoryMatcher matcher(testing::englishCategories());
  for (const std::size_t failAt : {std::size_t{0}, std::size_t{5000}, std::size_t{40000}}) {
    for (const int workers : {1, 3}) {
      BytesInOrder input(log, failAt, EIO);
      const std::unique_ptr<LinePrefetcher> prefetcher = LinePrefetcher::start(
          input, matcher, {.chunkSize = 4096, .workers = workers}, 0, {});
      ASSERT_TRUE(prefetcher);
      std::string handedOut;
      std::size_t carried = 0;  // the bytes of the last chunk after its whole pieces
      for (;;) {
        const LinePrefetcher::Chunk& chunk = prefetcher->next();
        handedOut.append(chunk.bytes, chunk.cut);
        if (chunk.last) {
          EXPECT_EQ(chunk.readError, EIO) << failAt << " " << workers;
          EXPECT_EQ(chunk.fresh, 0u) << failAt << " " << workers;
          carried = chunk.size - chunk.cut;
          break;
        }
        EXPECT_EQ(chunk.readError, 0) << failAt << " " << workers;
      }
      // The blocks read before the failure, and no more than them.
      EXPECT_LE(handedOut.size() + carried, failAt) << workers;
      EXPECT_GT(handedOut.size() + carried + 4096, failAt) << workers;
      EXPECT_EQ(handedOut, log.substr(0, handedOut.size())) << failAt << " " << workers;
    }
  }
}

}  // namespace
}  // namespace quillmet
