#include "scan/line_prefetch.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "scan/line_split.h"
#include "scan/log_reader.h"
#include "scan/scan.h"

namespace quillmet {

namespace {

constexpr unsigned kMostWorkers = 12;

constexpr std::size_t kByteCountFieldSize = 24;

void takeFields(const CategoryMatcher& matcher, std::string_view text, std::uint32_t categories,
                LineFields& fields) {
  if ((categories & 1u << kCategoryRemoteAddress) != 0) {
    char address[kAddressFieldSize] = {};
    takeAddressText(matcher, text, address, sizeof address);
    readAddressUpdate(address, fields);
  }
  if ((categories & 1u << kCategorySessionTraffic) != 0) {
    takeByteCounts(matcher, text, fields.bytesSent, fields.bytesReceived);
  }
}

// The time fields of a line in the form "hh:mm:ss" followed by something
// other than a digit, as lineHour, lineOffset and isTimeLine read them
// (but for the range of the hour); false for any other line.
bool readUsualTime(std::string_view line, ClockTime& time) {
  if (line.size() < 9) return false;
  const auto digit = [&line](std::size_t column) {
    return static_cast<unsigned>(static_cast<unsigned char>(line[column])) - unsigned{'0'};
  };
  if (digit(0) > 9 || digit(1) > 9 || digit(2) <= 9 || digit(3) > 9 || digit(4) > 9 ||
      digit(5) <= 9 || digit(6) > 9 || digit(7) > 9 || digit(8) <= 9) {
    return false;
  }
  time.hour = static_cast<int>(digit(0) * 10 + digit(1));
  time.offset =
      static_cast<std::int32_t>((digit(3) * 10 + digit(4)) * 60 + digit(6) * 10 + digit(7));
  return true;
}

}  // namespace

// Which fields of an address its text sets: parsing it over two addresses
// that differ in every field leaves those alike.
void readAddressUpdate(const char* text, LineFields& fields) {
  FtnAddress zeros{0, 0, 0, 0};
  FtnAddress ones{1, 1, 1, 1};
  parseFtnAddress(text, zeros);
  parseFtnAddress(text, ones);
  fields.address = zeros;
  fields.addressFields = static_cast<std::uint8_t>(
      (zeros.zone == ones.zone ? LineFields::kZone : 0) |
      (zeros.net == ones.net ? LineFields::kNet : 0) |
      (zeros.node == ones.node ? LineFields::kNode : 0) |
      (zeros.point == ones.point ? LineFields::kPoint : 0));
}

void takeAddressText(const CategoryMatcher& matcher, std::string_view text, char* address,
                     std::size_t capacity) {
  const FieldRequest field{'1', address, capacity};
  matcher.matchFirstTemplate(kCategoryRemoteAddress, text, {&field, 1});
}

void takeMailerStrings(const CategoryMatcher& matcher, std::string_view text, char* name,
                       char* version, char* info) {
  const FieldRequest fields[] = {{'1', name, kMailerStringSize},
                                 {'2', version, kMailerStringSize},
                                 {'3', info, kMailerStringSize}};
  matcher.matchFirstTemplate(kCategoryRemoteMailer, text, fields);
}

void takeByteCounts(const CategoryMatcher& matcher, std::string_view text, std::int64_t& sent,
                    std::int64_t& received) {
  char sentField[kByteCountFieldSize] = {};
  char receivedField[kByteCountFieldSize] = {};
  const FieldRequest fields[] = {{'1', sentField, sizeof sentField},
                                 {'2', receivedField, sizeof receivedField}};
  matcher.matchFirstTemplate(kCategorySessionTraffic, text, fields);
  sent = readDecimal64(sentField);
  received = readDecimal64(receivedField);
}

unsigned defaultPrefetchWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  // A single worker does more than the scan would do alone, so it takes
  // two to gain. The scan's own thread keeps a core busy, and threads on
  // every core are slowed down, now and then a great deal, by whatever
  // else runs, so a couple of cores are left to it.
  if (cores < 3) return 0;
  return std::min(std::max(cores, 5u) - 3, kMostWorkers);
}

std::unique_ptr<LinePrefetcher> LinePrefetcher::start(std::FILE* file, const Scan& scan,
                                                      const PrefetchOptions& options,
                                                      std::int64_t position) noexcept {
  const unsigned workers = options.workers < 0 ? defaultPrefetchWorkers()
                                               : static_cast<unsigned>(options.workers);
  if (workers == 0 || file == nullptr || scan.table == nullptr || scan.window == nullptr) {
    return nullptr;
  }
  std::unique_ptr<LinePrefetcher> prefetcher;
  try {
    prefetcher.reset(new LinePrefetcher(file, scan, options));
    prefetcher->nextOffset_ = position;
    const std::int64_t length = fileLength(file);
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
      slot.fields = std::make_unique<LineFields[]>(prefetcher->fieldsCapacity_);
      slot.mailers = std::make_unique<MailerStrings[]>(prefetcher->mailerCapacity_);
      slot.run = std::make_unique<ChunkRun>();
      slot.run->trafficLines = std::make_unique<RunTrafficLine[]>(prefetcher->trafficCapacity_);
      slot.run->trafficCapacity = prefetcher->trafficCapacity_;
      slot.run->steps = std::make_unique_for_overwrite<std::uint32_t[]>(prefetcher->recordCapacity_);
      slot.run->stepCapacity = prefetcher->recordCapacity_;
    }
    prefetcher->matcher_ = std::make_unique<CategoryMatcher>(*scan.table);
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

LinePrefetcher::LinePrefetcher(std::FILE* file, const Scan& scan,
                               const PrefetchOptions& options)
    : file_(file),
      scan_(scan),
      chunkSize_(std::max(options.chunkSize, kLineCapacity)),
      recordCapacity_(std::max<std::size_t>(options.recordCapacity, 1)),
      fieldsCapacity_(std::clamp<std::size_t>(options.fieldsCapacity, 1, LineRecord::kNoFields)),
      mailerCapacity_(std::clamp<std::size_t>(options.mailerCapacity, 1, LineRecord::kNoFields)),
      trafficCapacity_(std::max<std::size_t>(options.trafficCapacity, 1)) {}

LinePrefetcher::~LinePrefetcher() {
  stopping_.store(true);
  // A worker waiting for a slot to come free, or for its turn to cut its
  // chunk, wakes to the stop.
  for (std::size_t i = 0; i < slotCount_; ++i) setState(slots_[i], kStopped);
  {
    const std::lock_guard<std::mutex> lock(orderTurn_);
  }
  orderChanged_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void LinePrefetcher::setState(Slot& slot, int state) {
  {
    const std::lock_guard<std::mutex> lock(slot.mutex);
    slot.state = state;
  }
  slot.changed.notify_all();
}

const LinePrefetcher::Chunk& LinePrefetcher::next() {
  if (taken_ != nullptr) {
    setState(*taken_, kFree);
    taken_ = nullptr;
  }
  // The slot of the next chunk holds it or is being filled with it: the
  // one it held before has been handed back.
  Slot& slot = slots_[nextToTake_ % slotCount_];
  {
    std::unique_lock<std::mutex> lock(slot.mutex);
    slot.changed.wait(lock, [&slot] { return slot.state == kReady; });
    slot.state = kTaken;
  }
  ++nextToTake_;
  taken_ = &slot;
  return slot.chunk;
}

void LinePrefetcher::work() {
  const CategoryMatcher& matcher = *matcher_;
  for (;;) {
    // Each worker takes the next block of the file and its slot.
    std::uint64_t index = 0;
    Slot* slot = nullptr;
    {
      const std::lock_guard<std::mutex> claim(claimTurn_);
      if (stopping_.load() || ended_.load()) return;
      index = nextToRead_;
      slot = &slots_[index % slotCount_];
      slot->blockOffset = nextOffset_;
      slot->blockSize = blockSizeAt(index, nextOffset_);
      nextOffset_ += static_cast<std::int64_t>(slot->blockSize);
      std::unique_lock<std::mutex> lock(slot->mutex);
      slot->changed.wait(lock, [slot] { return slot->state == kFree || slot->state == kStopped; });
      if (slot->state == kStopped) return;
      slot->state = kBusy;
      ++nextToRead_;
    }
    // The blocks are read at once, each at its place, after room for what
    // the chunk before leaves of its last piece.
    char* block = slot->bytes.get() + kPieceLimit;
    const std::int64_t got = readFileAt(file_, slot->blockOffset, block, slot->blockSize);
    {
      // The chunks are cut in order: each begins with that rest.
      std::unique_lock<std::mutex> lock(orderTurn_);
      orderChanged_.wait(lock, [&] { return ordered_ == index || stopping_.load(); });
      if (stopping_.load()) return;
      if (ended_.load()) {
        // A block after the end of the file as the last chunk found it.
        ++ordered_;
        lock.unlock();
        orderChanged_.notify_all();
        setState(*slot, kFree);
        return;
      }
      cut(*slot, got);
      if (slot->chunk.last) ended_.store(true);
      ++ordered_;
    }
    orderChanged_.notify_all();
    classify(*slot, matcher);
    runDispatch(*slot);
    setState(*slot, kReady);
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

void LinePrefetcher::cut(Slot& slot, std::int64_t got) {
  Chunk& chunk = slot.chunk;
  char* bytes = slot.bytes.get() + kPieceLimit - carryLength_;
  std::memcpy(bytes, carry_, carryLength_);
  const std::size_t fresh = got > 0 ? static_cast<std::size_t>(got) : 0;
  chunk.bytes = bytes;
  chunk.size = carryLength_ + fresh;
  chunk.fresh = fresh;
  chunk.readError = got < 0;
  chunk.last = fresh < slot.blockSize;
  // The chunk begins a piece; whole pieces end at its last line feed, and
  // after it every 255 bytes.
  const char* lineFeed = findLastByte(bytes, chunk.size, '\n');
  const std::size_t lineStart =
      lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - bytes) + 1 : 0;
  chunk.cut = lineStart + (chunk.size - lineStart) / kPieceLimit * kPieceLimit;
  carryLength_ = chunk.size - chunk.cut;
  std::memcpy(carry_, bytes + chunk.cut, carryLength_);
}

void LinePrefetcher::classify(Slot& slot, const CategoryMatcher& matcher) const {
  Chunk& chunk = slot.chunk;
  LineRecord* records = slot.records.get();
  LineFields* fields = slot.fields.get();
  MailerStrings* mailers = slot.mailers.get();
  std::size_t position = 0;
  std::size_t count = 0;
  std::size_t fieldCount = 0;
  std::size_t mailerCount = 0;
  while (position < chunk.cut && count < recordCapacity_) {
    std::size_t textLength = 0;
    const std::size_t length = pieceAt(chunk.bytes + position, chunk.cut - position, textLength);
    if (length == 0) break;
    std::string_view text(chunk.bytes + position, textLength);
    const std::uint32_t categories = matcher.matchingCategories(text, scan_.tested);
    cutLineEnd(text);
    LineRecord record{};
    record.fields = LineRecord::kNoFields;
    record.mailer = LineRecord::kNoFields;
    const bool connect = isConnectLine(text);
    const bool withFields = (categories & kCategoriesWithFields) != 0 || connect;
    const bool withMailer = (categories & 1u << kCategoryRemoteMailer) != 0;
    // The rest of the chunk goes unclassified once the room runs out.
    if ((withFields && fieldCount == fieldsCapacity_) ||
        (withMailer && mailerCount == mailerCapacity_)) {
      break;
    }
    if (withMailer) {
      MailerStrings& strings = mailers[mailerCount];
      strings = MailerStrings();
      takeMailerStrings(matcher, messageText(text), strings.name, strings.version, strings.info);
      record.mailer = static_cast<std::uint16_t>(mailerCount++);
    }
    if (withFields) {
      LineFields& values = fields[fieldCount];
      values = LineFields();
      takeFields(matcher, messageText(text), categories, values);
      if (connect) values.connectSpeed = connectSpeedOf(text);
      record.fields = static_cast<std::uint16_t>(fieldCount++);
    }
    record.pieceLength = static_cast<std::uint8_t>(length);
    record.categories = static_cast<std::uint16_t>(categories);
    record.textLength = static_cast<std::uint8_t>(text.size());
    record.flags = connect ? LineRecord::kConnect : 0;
    // The scan reads the time of the lines of a session whether they have
    // one or not, but most lines without one it passes over.
    ClockTime time;
    bool timeLine = false;
    if (!readUsualTime(text, time)) {
      timeLine = isTimeLine(text);
      if (timeLine) time = ClockTime{lineHour(text), lineOffset(text)};
    } else {
      timeLine = time.hour <= 23;
    }
    if (!timeLine) {
      if (text.empty() || text.front() != kDaySeparatorMark.front()) {
        record.flags |= LineRecord::kSilent | LineRecord::kQuiet;
      }
    } else {
      if ((categories & scan_.dispatched) == 0 && !connect) record.flags |= LineRecord::kQuiet;
      record.flags |= LineRecord::kTimeLine;
      record.hour = static_cast<std::uint8_t>(time.hour);
      record.offset = static_cast<std::uint16_t>(time.offset);
      if (time.offset >= 0 && time.offset <= 0xFFFF) record.flags |= LineRecord::kTimeKnown;
    }
    records[count++] = record;
    position += length;
  }
  chunk.records = records;
  chunk.recordCount = count;
  chunk.fields = fields;
  chunk.mailers = mailers;
  chunk.recordsEnd = position;
}

}  // namespace quillmet

namespace quillmet {

namespace {

// The run's reader has no terminal and shows nothing.
class SilentConsole : public Console {
 public:
  bool isTerminal(StandardStream) override { return false; }
  std::int64_t outputFileSize() override { return 0; }
  int screenRows() override { return 25; }
  void consoleWrite(const char*) override {}
  void readKey() override {}
  void flushAll() override {}
};

}  // namespace

// The dispatch over the chunk's lines, begun between sessions with no
// offline stretch open and after some session with a speed: right wherever
// the scan's own dispatch reaches the same state at the same line, which it
// can check at the points the run notes.
void LinePrefetcher::runDispatch(Slot& slot) {
  ChunkRun& run = *slot.run;
  run.clear();
  slot.chunk.run = &run;
  SilentConsole console;
  LogReader reader(console);
  reader.readChunk(slot.chunk);
  HourTable hours;
  CurrentSession session;
  session.connectSpeed = 1;
  // A run keeps its traffic lines, so the list stays empty. Its own
  // matcher, for lines that were not classified, is made only for them.
  ScanContext context{reader, *scan_.table, *scan_.window, hours, unusedSessions_, session};
  context.run = &run;
  context.prefetch.workers = 0;
  dispatchWindow(context);
}

}  // namespace quillmet
