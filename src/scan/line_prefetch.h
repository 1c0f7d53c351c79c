// Reading ahead of the scan: worker threads read the log in chunks, cut
// each chunk into the pieces that are read as lines, and classify each
// piece (line_classifier.h). They do nothing else: the dispatch, which
// carries state from one line to the next, runs on the scan's own thread
// over the records in log order.
//
// Thread-safety contract and invariants:
//
// - Slots. The prefetcher owns slotCount_ slots, used in turn: block i of
//   the file goes into slot i % slotCount_. A slot's state, guarded by its
//   mutex and announced through its condition, moves
//     free -> busy      a worker claims it for block i (under claimTurn_),
//     busy -> ready     that worker has read, cut and classified block i,
//     ready -> taken    the scan's thread takes it in next(),
//     taken -> free     the scan's thread hands it back in the next next(),
//   and from any state to stopped when the prefetcher stops. Stopped is
//   final: no later change leaves it, so a worker that finishes a block
//   after the stop cannot turn the slot back to ready under a worker that
//   waits for it to come free or stop. Only the state's owner touches the
//   slot's buffers: the claiming worker from busy until it publishes
//   ready, the scan's thread from taken until it sets free. The mutex's
//   release and acquire in those hand-overs publish the buffers' contents
//   to the next owner.
// - Stopping. The destructor sets stopping_, then every slot to stopped,
//   then wakes the order turn's waiters, and joins the workers. Every wait
//   of a worker ends at the stop: for a slot, on its stopped state; for
//   the order turn, on stopping_, which the destructor sets before it
//   takes and releases orderTurn_, so no worker can test it and then miss
//   the wake-up.
// - Claims. Under claimTurn_ a worker takes the next block number and its
//   offset and waits for the block's slot to be free, so blocks are claimed
//   in file order and a slot is never claimed for block i + slotCount_
//   before the scan has handed back block i. A sequential input is read
//   under claimTurn_ too, so its blocks come in its order; it is touched
//   by no other thread while the prefetcher runs.
// - Order. Reading the blocks happens in parallel, but a block is cut into
//   pieces only after the block before it (ordered_, under orderTurn_),
//   because its first piece begins with what the block before left of its
//   last piece (carry_, guarded by orderTurn_ too). Classifying the pieces
//   needs nothing of other chunks and runs in parallel again.
// - The scan's thread takes chunks strictly in block order (nextToTake_),
//   so it sees the pieces of the file in order, each exactly once.
// - Classifying reads only the shared CategoryMatcher, through its const
//   calls that leave it unchanged (matchingCategoriesOfText,
//   matchFirstTemplate, firstMatchingTemplate), and the chunk's own bytes;
//   it writes only the slot's records and values, and the fields on its
//   own stack.
// - The last chunk is the one whose block was short: the file had no more
//   to give then, or its read failed (the chunk's readError). Blocks
//   claimed after it are dropped.
#ifndef QUILLMET_SCAN_LINE_PREFETCH_H_
#define QUILLMET_SCAN_LINE_PREFETCH_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "day/mailer_strings.h"
#include "lang/language_file.h"
#include "lang/matcher.h"
#include "scan/line_classifier.h"

namespace quillmet {

struct PrefetchOptions {
  // Bytes read at once, and per chunk how many pieces, lines with values
  // and lines with mailer strings can be classified; the reader classifies
  // the rest of a chunk whose room runs out itself.
  std::size_t chunkSize = std::size_t{64} << 10;
  std::size_t recordCapacity = 2560;
  std::size_t valuesCapacity = 1024;
  std::size_t mailerCapacity = 256;
  int workers = -1;  // threads; -1: as the CPUs allow, 0: no reading ahead
};

// A log that can only be read in order: a pipe, or the decompressed bytes
// of a compressed log. The workers read it one block after another, under
// their claim, so the blocks keep the order of the log; cutting and
// classifying them still runs in parallel.
class SequentialInput {
 public:
  virtual ~SequentialInput() = default;
  // Fills the buffer with the next bytes; fewer only at the end of the
  // input. -1 on a failure.
  virtual std::int64_t readNext(char* buffer, std::size_t size) = 0;
  // How far the input itself has been read: compressed bytes for a
  // compressed log.
  virtual std::int64_t inputPosition() const = 0;
};

// The number of workers that reading ahead is worth with the CPUs this
// process may use, or as QUILLMET_THREADS says; 0 when it is not.
unsigned defaultPrefetchWorkers();

class LinePrefetcher {
 public:
  struct Chunk {
    const char* bytes = nullptr;
    std::size_t cut = 0;    // whole pieces end here
    std::size_t size = 0;   // the bytes from cut to size begin the next piece
    std::size_t fresh = 0;  // bytes of the chunk that were read from the file
    const LineRecord* records = nullptr;
    std::size_t recordCount = 0;
    const LineValues* values = nullptr;
    const MailerStrings* mailers = nullptr;
    std::size_t classifiedEnd = 0;  // the pieces from here to cut have no record
    bool last = false;              // the file had no more to give
    int readError = 0;  // the system's error number when reading the block failed
    // Of a sequential input: its position once the chunk's block was read.
    std::int64_t inputPosition = 0;
  };

  // Starts reading at the position in the file, the start of a line. Null
  // when the threads or the buffers cannot be had. The file and the
  // matcher must outlive the prefetcher.
  static std::unique_ptr<LinePrefetcher> start(std::FILE* file, const CategoryMatcher& matcher,
                                               const PrefetchOptions& options,
                                               std::int64_t position) noexcept;
  // Starts reading a sequential input where it stands; its first piece
  // begins with the carried bytes (fewer than a piece), which were read
  // from it before. The input must outlive the prefetcher.
  static std::unique_ptr<LinePrefetcher> start(SequentialInput& input,
                                               const CategoryMatcher& matcher,
                                               const PrefetchOptions& options,
                                               std::int64_t position,
                                               std::string_view carried) noexcept;
  ~LinePrefetcher();
  LinePrefetcher(const LinePrefetcher&) = delete;
  LinePrefetcher& operator=(const LinePrefetcher&) = delete;

  // Hands back the chunk taken before, then waits for the next one. Not to
  // be called after the last chunk.
  const Chunk& next();

 private:
  enum class SlotState { free, busy, ready, taken, stopped };
  struct Slot {
    std::unique_ptr<char[]> bytes;
    std::unique_ptr<LineRecord[]> records;
    std::unique_ptr<LineValues[]> values;
    std::unique_ptr<MailerStrings[]> mailers;
    std::int64_t blockOffset = 0;  // the block of the file read into it
    std::size_t blockSize = 0;
    Chunk chunk;
    std::mutex mutex;
    std::condition_variable changed;
    SlotState state = SlotState::free;  // with the mutex
  };

  LinePrefetcher(std::FILE* file, SequentialInput* sequential, const CategoryMatcher& matcher,
                 const PrefetchOptions& options);
  static std::unique_ptr<LinePrefetcher> launch(std::unique_ptr<LinePrefetcher> prefetcher,
                                                std::int64_t position, std::int64_t length,
                                                int workers) noexcept;
  void work();
  std::size_t blockSizeAt(std::uint64_t index, std::int64_t offset) const;
  void cut(Slot& slot, std::int64_t got, int readError);
  void classify(Slot& slot) const;
  // Moves the slot to the state, unless it is stopped.
  static void setState(Slot& slot, SlotState state);

  std::FILE* file_;
  SequentialInput* sequential_;  // read in order under the claim, instead of the file
  const CategoryMatcher& matcher_;
  std::size_t chunkSize_;
  std::size_t recordCapacity_;
  std::size_t valuesCapacity_;
  std::size_t mailerCapacity_;
  std::unique_ptr<Slot[]> slots_;
  std::size_t slotCount_ = 0;
  std::vector<std::thread> threads_;

  std::int64_t expectedEnd_ = 0;  // the length of the file at the start
  unsigned workers_ = 0;
  std::mutex claimTurn_;
  std::int64_t nextOffset_ = 0;   // with the claim: where the next block begins
  std::uint64_t nextToRead_ = 0;  // with the claim
  std::mutex orderTurn_;
  std::condition_variable orderChanged_;
  std::uint64_t ordered_ = 0;      // with the order turn: blocks cut so far
  char carry_[256] = {};           // with the order turn: the start of a piece
  std::size_t carryLength_ = 0;    // the last chunk cut ended in
  std::atomic<bool> ended_{false};     // the last chunk has been cut
  std::atomic<bool> stopping_{false};
  std::uint64_t nextToTake_ = 0;  // the scan's
  Slot* taken_ = nullptr;         // the scan's
};

}  // namespace quillmet

#endif  // QUILLMET_SCAN_LINE_PREFETCH_H_
