#include "scan/line_prefetch.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "scan/line_split.h"

namespace quillmet {

namespace {

constexpr unsigned kMostWorkers = 12;

// QUILLMET_THREADS as a count of workers, or -1 when it is not set or not
// a number.
int workersFromEnvironment() {
  const char* text = std::getenv("QUILLMET_THREADS");
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  const long count = std::strtol(text, &end, 10);
  if (*end != '\0' || count < 0) return -1;
  return static_cast<int>(std::min<long>(count, kMostWorkers));
}

}  // namespace

unsigned defaultPrefetchWorkers() {
  const int chosen = workersFromEnvironment();
  if (chosen >= 0) return static_cast<unsigned>(chosen);
  const unsigned cpus = availableCpus();
  // With the lines classified ahead the scan's own thread has little left
  // to do. On one CPU the workers would only take turns with it; on two,
  // one worker makes the scan wait for every chunk, two keep it fed. From
  // three on, a CPU is left to whatever else runs.
  if (cpus < 2) return 0;
  if (cpus == 2) return 2;
  return std::min(cpus - 1, kMostWorkers);
}

std::unique_ptr<LinePrefetcher> LinePrefetcher::start(std::FILE* file,
                                                      const CategoryMatcher& matcher,
                                                      const PrefetchOptions& options,
                                                      std::int64_t position) noexcept {
  if (file == nullptr) return nullptr;
  std::unique_ptr<LinePrefetcher> prefetcher;
  try {
    prefetcher.reset(new LinePrefetcher(file, nullptr, matcher, options));
  } catch (...) {
    return nullptr;
  }
  return launch(std::move(prefetcher), position, fileLength(file), options.workers);
}

std::unique_ptr<LinePrefetcher> LinePrefetcher::start(SequentialInput& input,
                                                      const CategoryMatcher& matcher,
                                                      const PrefetchOptions& options,
                                                      std::int64_t position,
                                                      std::string_view carried) noexcept {
  std::unique_ptr<LinePrefetcher> prefetcher;
  try {
    prefetcher.reset(new LinePrefetcher(nullptr, &input, matcher, options));
  } catch (...) {
    return nullptr;
  }
  prefetcher->carryLength_ = std::min(carried.size(), sizeof prefetcher->carry_);
  // An empty view may have no bytes to point at.
  if (prefetcher->carryLength_ > 0) {
    std::memcpy(prefetcher->carry_, carried.data(), prefetcher->carryLength_);
  }
  // Where the input ends is not known: no block is made small for its end.
  return launch(std::move(prefetcher), position, INT64_MAX, options.workers);
}

std::unique_ptr<LinePrefetcher> LinePrefetcher::launch(std::unique_ptr<LinePrefetcher> prefetcher,
                                                       std::int64_t position, std::int64_t length,
                                                       int workerOption) noexcept {
  const unsigned workers = workerOption < 0 ? defaultPrefetchWorkers()
                                            : static_cast<unsigned>(workerOption);
  if (workers == 0) return nullptr;
  try {
    prefetcher->nextOffset_ = position;
    prefetcher->expectedEnd_ = length > position ? length : position;
    prefetcher->workers_ = workers;
    // Two chunks more than workers: one with the scan, one being read.
    prefetcher->slotCount_ = workers + 2;
    prefetcher->slots_ = std::make_unique<Slot[]>(prefetcher->slotCount_);
    for (std::size_t i = 0; i < prefetcher->slotCount_; ++i) {
      Slot& slot = prefetcher->slots_[i];
      // Buffers that are written before they are read are not cleared.
      slot.bytes = std::make_unique_for_overwrite<char[]>(prefetcher->chunkSize_ + kPieceLimit);
      slot.records = std::make_unique_for_overwrite<LineRecord[]>(prefetcher->recordCapacity_);
      slot.values = std::make_unique_for_overwrite<LineValues[]>(prefetcher->valuesCapacity_);
      slot.mailers = std::make_unique_for_overwrite<MailerStrings[]>(prefetcher->mailerCapacity_);
    }
    // The workers wait for their first turn until all of them run.
    const std::lock_guard<std::mutex> turn(prefetcher->claimTurn_);
    try {
      for (unsigned i = 0; i < workers; ++i) {
        prefetcher->threads_.emplace_back([raw = prefetcher.get()] { raw->work(); });
      }
    } catch (...) {
      // Those that did start have read nothing, and stop.
      prefetcher->stopping_.store(true);
      throw;
    }
  } catch (...) {
    return nullptr;
  }
  return prefetcher;
}

LinePrefetcher::LinePrefetcher(std::FILE* file, SequentialInput* sequential,
                               const CategoryMatcher& matcher, const PrefetchOptions& options)
    : file_(file),
      sequential_(sequential),
      matcher_(matcher),
      chunkSize_(std::max(options.chunkSize, kLineCapacity)),
      recordCapacity_(std::max<std::size_t>(options.recordCapacity, 1)),
      valuesCapacity_(std::clamp<std::size_t>(options.valuesCapacity, 1, LineRecord::kNone)),
      mailerCapacity_(std::clamp<std::size_t>(options.mailerCapacity, 1, LineRecord::kNone)) {}

LinePrefetcher::~LinePrefetcher() {
  stopping_.store(true);
  // A worker waiting for a slot to come free, or for its turn to cut its
  // chunk, wakes to the stop.
  for (std::size_t i = 0; i < slotCount_; ++i) setState(slots_[i], SlotState::stopped);
  {
    // Nothing to do under the lock: taking it waits out any worker that
    // has tested stopping_ under it and not yet begun to wait, so that the
    // wake-up below reaches every waiter.
    const std::lock_guard<std::mutex> lock(orderTurn_);
  }
  orderChanged_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void LinePrefetcher::setState(Slot& slot, SlotState state) {
  {
    const std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.state != SlotState::stopped) slot.state = state;
  }
  slot.changed.notify_all();
}

const LinePrefetcher::Chunk& LinePrefetcher::next() {
  if (taken_ != nullptr) {
    setState(*taken_, SlotState::free);
    taken_ = nullptr;
  }
  Slot& slot = slots_[nextToTake_ % slotCount_];
  {
    std::unique_lock<std::mutex> lock(slot.mutex);
    slot.changed.wait(lock, [&slot] { return slot.state == SlotState::ready; });
    slot.state = SlotState::taken;
  }
  ++nextToTake_;
  taken_ = &slot;
  return slot.chunk;
}

void LinePrefetcher::work() {
  for (;;) {
    std::uint64_t index = 0;
    Slot* slot = nullptr;
    // After room for what the chunk before leaves of its last piece.
    char* block = nullptr;
    std::int64_t got = 0;
    int readError = 0;
    {
      const std::lock_guard<std::mutex> claim(claimTurn_);
      if (stopping_.load() || ended_.load()) return;
      index = nextToRead_;
      slot = &slots_[index % slotCount_];
      std::unique_lock<std::mutex> lock(slot->mutex);
      slot->changed.wait(lock, [slot] {
        return slot->state == SlotState::free || slot->state == SlotState::stopped;
      });
      if (slot->state == SlotState::stopped) return;
      slot->state = SlotState::busy;
      lock.unlock();
      slot->blockOffset = nextOffset_;
      slot->blockSize = blockSizeAt(index, nextOffset_);
      nextOffset_ += static_cast<std::int64_t>(slot->blockSize);
      ++nextToRead_;
      block = slot->bytes.get() + kPieceLimit;
      if (sequential_ != nullptr) {
        got = sequential_->readNext(block, slot->blockSize);
        if (got < 0) readError = errno;
        slot->chunk.inputPosition = sequential_->inputPosition();
      }
    }
    if (sequential_ == nullptr) {
      got = readFileAt(file_, slot->blockOffset, block, slot->blockSize);
      if (got < 0) readError = errno;
    }
    {
      std::unique_lock<std::mutex> lock(orderTurn_);
      orderChanged_.wait(lock, [&] { return ordered_ == index || stopping_.load(); });
      if (stopping_.load()) return;
      if (ended_.load()) {
        // A block after the end of the file as the last chunk found it.
        ++ordered_;
        lock.unlock();
        orderChanged_.notify_all();
        setState(*slot, SlotState::free);
        return;
      }
      cut(*slot, got, readError);
      if (slot->chunk.last) ended_.store(true);
      ++ordered_;
    }
    orderChanged_.notify_all();
    classify(*slot);
    setState(*slot, SlotState::ready);
  }
}

// The first blocks are small, so that the scan has its first chunk soon,
// and so are those of the last stretch of the log as it was at the start,
// so that the workers end together.
std::size_t LinePrefetcher::blockSizeAt(std::uint64_t index, std::int64_t offset) const {
  const std::size_t smallest = std::max(kLineCapacity, chunkSize_ / 8);
  std::size_t size = chunkSize_;
  if (index < 3) size = std::min(size, smallest << index);
  const std::int64_t left = expectedEnd_ - offset;
  if (left < static_cast<std::int64_t>(chunkSize_ * workers_)) {
    size = std::min(size, std::max(smallest, chunkSize_ / 4));
  }
  return size;
}

void LinePrefetcher::cut(Slot& slot, std::int64_t got, int readError) {
  Chunk& chunk = slot.chunk;
  char* bytes = slot.bytes.get() + kPieceLimit - carryLength_;
  std::memcpy(bytes, carry_, carryLength_);
  const std::size_t fresh = got > 0 ? static_cast<std::size_t>(got) : 0;
  chunk.bytes = bytes;
  chunk.size = carryLength_ + fresh;
  chunk.fresh = fresh;
  chunk.readError = got < 0 ? (readError != 0 ? readError : EIO) : 0;
  chunk.last = fresh < slot.blockSize;
  // The chunk begins a piece; its whole pieces end where the piece that
  // its end would hold begins.
  chunk.cut = pieceStartOf(bytes, chunk.size);
  carryLength_ = chunk.size - chunk.cut;
  std::memcpy(carry_, bytes + chunk.cut, carryLength_);
}

void LinePrefetcher::classify(Slot& slot) const {
  Chunk& chunk = slot.chunk;
  const RecordRoom room{slot.records.get(), recordCapacity_, slot.values.get(),
                        valuesCapacity_,    slot.mailers.get(), mailerCapacity_};
  const ClassifiedPieces classified = classifyPieces(matcher_, chunk.bytes, chunk.cut, room);
  chunk.records = room.records;
  chunk.recordCount = classified.records;
  chunk.values = room.values;
  chunk.mailers = room.mailers;
  chunk.classifiedEnd = classified.end;
}

}  // namespace quillmet
