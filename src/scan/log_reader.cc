#include "scan/log_reader.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <functional>
#include <new>

#include "scan/line_split.h"

namespace quillmet {

namespace {

// The least of the log left to read for each thread that reads ahead.
constexpr std::int64_t kBytesPerWorker = std::int64_t{1} << 20;

// Big reads keep the system calls few on logs of hundreds of megabytes.
constexpr std::size_t kBufferSize = std::size_t{256} << 10;
constexpr std::size_t kSeparatorDateColumn = 12;

bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr int kMegabyteShift = 20;

// A log that is read in order by the threads: a pipe, or a compressed log.
class StreamInput final : public SequentialInput {
 public:
  StreamInput(std::FILE* file, GzipInput* gzip, std::int64_t position)
      : file_(file), gzip_(gzip), position_(position) {}

  std::int64_t readNext(char* buffer, std::size_t size) override {
    if (gzip_ != nullptr) {
      const std::size_t got = gzip_->read(buffer, size);
      return gzip_->failure() != nullptr ? -1 : static_cast<std::int64_t>(got);
    }
    const std::size_t got = std::fread(buffer, 1, size, file_);
    if (got < size && std::ferror(file_) != 0) return -1;
    position_ += static_cast<std::int64_t>(got);
    return static_cast<std::int64_t>(got);
  }
  std::int64_t inputPosition() const override {
    return gzip_ != nullptr ? gzip_->inputPosition() : position_;
  }

 private:
  std::FILE* file_;
  GzipInput* gzip_;
  std::int64_t position_;
};

// White space, an optional sign and digits, in an unsigned type of the
// width wanted, whose arithmetic gives the wrap-around without overflow.
template <typename Unsigned>
Unsigned readWrapping(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size() && isWhiteSpace(text[position])) ++position;
  bool negative = false;
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
    negative = text[position] == '-';
    ++position;
  }
  Unsigned value = 0;
  for (; position < text.size() && isDecimalDigit(text[position]); ++position) {
    value = static_cast<Unsigned>(value * 10U + static_cast<Unsigned>(text[position] - '0'));
  }
  return negative ? static_cast<Unsigned>(0U - value) : value;
}

}  // namespace

std::int32_t readDecimalSlowly(std::string_view text) {
  return static_cast<std::int32_t>(readWrapping<std::uint32_t>(text));
}

std::int64_t readDecimal64(std::string_view text) {
  return static_cast<std::int64_t>(readWrapping<std::uint64_t>(text));
}

bool isDaySeparator(std::string_view line) { return line.starts_with(kDaySeparatorMark); }

bool separatorDateIs(std::string_view line, std::string_view dateText) {
  return isDaySeparator(line) && fieldAt(line, kSeparatorDateColumn).starts_with(dateText);
}

LogReader::LogReader(Console& console) : console_(console), readSize_(kBufferSize) {}

void LogReader::setReadSize(std::size_t bytes) {
  readSize_ = std::clamp(bytes, kLineCapacity, kBufferSize);
}

void LogReader::classifyLines(const CategoryMatcher& matcher, const PrefetchOptions& options) {
  matcher_ = &matcher;
  // The line read last comes classified too, and no line comes from
  // records of another matcher.
  classifyOwnLine(line_.size());
  if (!prefetcher_) record_ = recordsEnd_ = nullptr;
  // Room for classifying ahead alone, where no thread does or once they
  // are done; it is memory of the scan, whose lack ends it.
  if (!ownRecords_) {
    ownRoom_.recordCapacity = std::max<std::size_t>(options.recordCapacity, 1);
    ownRoom_.valuesCapacity = std::clamp<std::size_t>(options.valuesCapacity, 1, LineRecord::kNone);
    ownRoom_.mailerCapacity = std::clamp<std::size_t>(options.mailerCapacity, 1, LineRecord::kNone);
    ownRecords_ = std::make_unique_for_overwrite<LineRecord[]>(ownRoom_.recordCapacity);
    ownRecordValues_ = std::make_unique_for_overwrite<LineValues[]>(ownRoom_.valuesCapacity);
    ownRecordMailers_ = std::make_unique_for_overwrite<MailerStrings[]>(ownRoom_.mailerCapacity);
    ownRoom_.records = ownRecords_.get();
    ownRoom_.values = ownRecordValues_.get();
    ownRoom_.mailers = ownRecordMailers_.get();
  }
  // The threads read files and streams, not what is in memory already.
  if ((source_ != Source::file && source_ != Source::stream) || prefetcher_ || atEnd_ ||
      readFailed() || options.workers == 0) {
    return;
  }
  startPrefetch(matcher, options);
}

// Threads are worth starting only for a megabyte of log each; how much is
// left of a pipe or a compressed log is not known.
bool LogReader::startPrefetch(const CategoryMatcher& matcher, const PrefetchOptions& options) {
  const bool positioned = source_ == Source::file && !gzip_;
  PrefetchOptions chosen = options;
  if (chosen.workers < 0 && positioned) {
    chosen.workers = static_cast<int>(std::min<std::int64_t>(
        defaultPrefetchWorkers(), (fileLength(file_) - consumed_) / kBytesPerWorker));
  }
  if (chosen.workers == 0) return false;
  if (positioned) {
    // The threads read on from the line after the current one, which is
    // where the reading stands; what the reader holds after it, they read
    // again.
    prefetcher_ = LinePrefetcher::start(file_, matcher, chosen, consumed_);
    if (!prefetcher_) return false;
    next_ = end_;
    fetched_ = consumed_;
    return true;
  }
  // What the reader holds it reads itself, up to the piece that its bytes
  // only begin; the threads go on with that piece from the input.
  sequential_.reset(new (std::nothrow) StreamInput(file_, gzip_.get(), fetched_));
  if (!sequential_) return false;
  const std::size_t ownEnd = startOfPieceHolding(end_);
  prefetcher_ = LinePrefetcher::start(
      *sequential_, matcher, chosen, fetched_,
      std::string_view(data_ + ownEnd, end_ - ownEnd));
  if (!prefetcher_) {
    sequential_.reset();
    return false;
  }
  end_ = ownEnd;
  return true;
}

// Classifies the whole pieces the reader holds from the read position on,
// as far as its room goes; the lines come from their records then, as
// from a chunk the threads read ahead.
void LogReader::classifyAhead() {
  const ClassifiedPieces classified =
      classifyPieces(*matcher_, data_ + next_, end_ - next_, ownRoom_);
  ownChunk_.values = ownRoom_.values;
  ownChunk_.mailers = ownRoom_.mailers;
  chunk_ = &ownChunk_;
  record_ = ownRoom_.records;
  recordsEnd_ = record_ + classified.records;
  threadRecords_ = 0;
}

void LogReader::stopPrefetch() {
  prefetcher_.reset();
  chunk_ = nullptr;
  record_ = recordsEnd_ = nullptr;
  fromChunk_ = false;
  current_ = &ownRecord_;
}

// Takes the next chunk that the threads read ahead; after the last one the
// reader reads the file itself again.
bool LogReader::nextChunk() {
  if (chunk_ != nullptr && chunk_->last) {
    // What the last chunk holds after its whole pieces begins a piece that
    // the file may still complete.
    const std::size_t rest = chunk_->size - next_;
    std::memcpy(buffer_.get(), chunk_->bytes + next_, rest);
    const int readError = chunk_->readError;
    stopPrefetch();
    if (readError != 0) noteReadError(readError);
    data_ = buffer_.get();
    next_ = 0;
    end_ = rest;
    // The threads read the file without moving its position: reading goes
    // on after the last chunk. A sequential input is there already.
    if (!readFailed() && !sequential_ && !setFilePosition(file_, fetched_)) noteReadError(errno);
    sequential_.reset();
    return refill();
  }
  // Every piece of the chunk before has been read, so nothing is lost
  // between it and the next.
  chunk_ = &prefetcher_->next();
  data_ = chunk_->bytes;
  next_ = 0;
  end_ = chunk_->cut;
  record_ = chunk_->records;
  recordsEnd_ = record_ + chunk_->recordCount;
  threadRecords_ = 1;
  fetched_ += static_cast<std::int64_t>(chunk_->fresh);
  if (gzip_) compressedPosition_ = chunk_->inputPosition;
  return true;
}

LogReader::~LogReader() { close(); }

bool LogReader::open(const char* path) {
  close();
  const bool standardInput = path == kStandardInput;
  std::FILE* file = standardInput ? openStandardInput() : openInputFile(path);
  if (file == nullptr) return false;
  // The reader keeps its own chunk buffer; a second one in the stream would
  // only copy every byte once more.
  std::setvbuf(file, nullptr, _IONBF, 0);
  if (!buffer_) {
    // Without memory for its buffer the log cannot be read at all.
    buffer_.reset(new (std::nothrow) char[kBufferSize]);
    if (!buffer_) {
      if (!standardInput) std::fclose(file);
      errno = ENOMEM;
      return false;
    }
  }
  reset();
  const std::size_t pathLength = standardInput ? 0 : std::strlen(path);
  const bool keepPath = pathLength < sizeof path_;
  std::memcpy(path_, path, keepPath ? pathLength : 0);
  path_[keepPath ? pathLength : 0] = '\0';
  file_ = file;
  ownsFile_ = !standardInput;
  source_ = isRegularFile(file) ? Source::file : Source::stream;
  data_ = buffer_.get();
  progressOnTerminal_ = console_.isTerminal(StandardStream::output);
  if (!detectCompression()) {
    close();
    errno = ENOMEM;
    return false;
  }
  return true;
}

bool LogReader::openAt(const char* path, std::int64_t offset) {
  if (!open(path)) return false;
  if (!readsPlainFile() || !setFilePosition(file_, offset)) {
    close();
    errno = EINVAL;
    return false;
  }
  // What was read to tell a compressed log is passed over.
  next_ = end_ = 0;
  consumed_ = fetched_ = offset;
  return true;
}

// Reads the first bytes, which tell a compressed log. False when there is
// no memory for decompressing it.
bool LogReader::detectCompression() {
  char first[kGzipMagic.size()];
  const std::size_t got = std::fread(first, 1, sizeof first, file_);
  const std::string_view firstBytes(first, got);
  if (!beginsAsGzip(firstBytes)) {
    std::memcpy(buffer_.get(), first, got);
    end_ = got;
    fetched_ = static_cast<std::int64_t>(got);
    if (std::ferror(file_) != 0) noteReadError(errno);
    return true;
  }
  gzip_ = GzipInput::fromFile(file_, firstBytes);
  return gzip_ != nullptr;
}

void LogReader::openBuffer(std::string_view bytes) {
  close();
  reset();
  source_ = Source::memory;
  knownLength_ = static_cast<std::int64_t>(bytes.size());
  progressOnTerminal_ = console_.isTerminal(StandardStream::output);
  if (beginsAsGzip(bytes)) {
    if (!buffer_) buffer_.reset(new (std::nothrow) char[kBufferSize]);
    if (buffer_) gzip_ = GzipInput::fromBytes(bytes);
    if (!gzip_) {
      noteFailure(std::strerror(ENOMEM));
      atEnd_ = true;
    }
    data_ = buffer_.get();
    return;
  }
  data_ = bytes.data();
  end_ = bytes.size();
  fetched_ = static_cast<std::int64_t>(bytes.size());
}

void LogReader::openChain(std::unique_ptr<LogChain> chain) {
  close();
  reset();
  if (!buffer_) buffer_.reset(new (std::nothrow) char[kBufferSize]);
  progressOnTerminal_ = console_.isTerminal(StandardStream::output);
  data_ = buffer_.get();
  if (!buffer_) {
    noteFailure(std::strerror(ENOMEM));
    atEnd_ = true;
    return;
  }
  chain_ = std::move(chain);
  source_ = Source::chain;
}

void LogReader::reset() {
  data_ = nullptr;
  next_ = 0;
  end_ = 0;
  consumed_ = 0;
  fetched_ = 0;
  knownLength_ = -1;
  atEnd_ = false;
  lastPercent_ = -1;
  nextProgressCheck_ = 0;
  line_ = {};
  compressedPosition_ = 0;
  failure_[0] = '\0';
}

void LogReader::noteFailure(const char* reason) {
  if (failure_[0] == '\0') std::snprintf(failure_, sizeof failure_, "%s", reason);
}

// A read of the log failed with the system's error number. What the
// decompressor found says more of a compressed log.
void LogReader::noteReadError(int error) {
  if (gzip_ && gzip_->failure() != nullptr) noteFailure(gzip_->failure());
  noteFailure(std::strerror(error != 0 ? error : EIO));
}

// The next bytes of the log, decompressed where it is compressed.
std::size_t LogReader::readInput(char* destination, std::size_t size) {
  if (chain_) {
    const std::int64_t got = chain_->readNext(destination, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    noteFailure(chain_->failure());
    return 0;
  }
  if (gzip_) {
    const std::size_t got = gzip_->read(destination, size);
    compressedPosition_ = gzip_->inputPosition();
    if (gzip_->failure() != nullptr) noteFailure(gzip_->failure());
    return got;
  }
  // A log that is still being written may have grown since a read last
  // found its end; only a line read that finds nothing more ends it.
  std::clearerr(file_);
  const std::size_t got = std::fread(destination, 1, size, file_);
  if (std::ferror(file_) != 0) noteReadError(errno);
  return got;
}

void LogReader::readCompressedRest() {
  if ((!gzip_ && !chain_) || !buffer_) return;
  stopPrefetch();
  atEnd_ = true;
  while (!readFailed() && readInput(buffer_.get(), kBufferSize) == kBufferSize) {
  }
}

// Moves the unread rest to the front of the chunk buffer and reads behind
// it. False when the log had nothing more to give.
bool LogReader::refill() {
  if (source_ == Source::none || holdsAllBytes() || readFailed()) return false;
  if (prefetcher_) return nextChunk();
  const std::size_t rest = end_ - next_;
  std::memmove(buffer_.get(), buffer_.get() + next_, rest);
  next_ = 0;
  end_ = rest;
  const std::size_t got = readInput(buffer_.get() + rest, std::min(readSize_, kBufferSize - rest));
  end_ += got;
  fetched_ += static_cast<std::int64_t>(got);
  return got > 0;
}

bool LogReader::readLineSlowly() {
  if (replayActive()) return readLineOfReplay();
  fromChunk_ = false;
  current_ = &ownRecord_;
  if (atEnd_) return false;
  std::size_t textLength = 0;
  for (;;) {
    const std::size_t length = pieceAt(data_ + next_, end_ - next_, textLength);
    if (length > 0) {
      takeLine(length, textLength);
      return true;
    }
    if (refill()) {
      // A chunk read ahead comes with its pieces already cut out.
      if (record_ != recordsEnd_) return readLine();
      continue;
    }
    // The read ran into the end of the log; a failed read gives no line at
    // all, the end of the file still gives what it found, which may be
    // the rest of the last chunk read ahead.
    atEnd_ = true;
    if (end_ == next_ || readFailed()) return false;
    const std::size_t lastLength = pieceAt(data_ + next_, end_ - next_, textLength, true);
    takeLine(lastLength, textLength);
    return true;
  }
}

void LogReader::takeLine(std::size_t pieceLength, std::size_t textLength) {
  ++lineCount_;
  line_ = std::string_view(data_ + next_, textLength);
  next_ += pieceLength;
  consumed_ += static_cast<std::int64_t>(pieceLength);
  if (matcher_ != nullptr) classifyOwnLine(pieceLength);
}

void LogReader::classifyOwnLine(std::size_t pieceLength) {
  classifyLine(*matcher_, line_, pieceLength, ownRecord_, &ownValues_, &ownMailer_);
  fromChunk_ = false;
  current_ = &ownRecord_;
  line_ = line_.substr(0, ownRecord_.textLength);
}

void LogReader::skipTo(std::size_t position) {
  consumed_ += static_cast<std::int64_t>(position - next_);
  next_ = position;
}

// Where the piece that holds the byte at the position begins; the read
// position is the start of a piece at or before it.
std::size_t LogReader::startOfPieceHolding(std::size_t position) const {
  return next_ + pieceStartOf(data_ + next_, position - next_);
}

// True when the whole piece that starts at the position is in the buffer.
bool LogReader::holdsPieceAt(std::size_t position) const {
  std::size_t textLength = 0;
  return pieceAt(data_ + position, end_ - position, textLength) != 0;
}

bool LogReader::readLineStartingWith(std::string_view mark) {
  // Passing over pieces would lose count of the ones read ahead.
  if (!progressOnTerminal_ && !mark.empty() && !prefetcher_ && !replayActive()) {
    // Those the reader classified ahead itself are read first.
    while (record_ != recordsEnd_) {
      if (!readLine()) return false;
      if (line_.starts_with(mark)) return true;
    }
    // Only pieces that begin with the mark's first byte can begin with the
    // mark; the pieces between are passed over without being cut out.
    while (!atEnd_) {
      std::size_t from = next_;
      bool needMore = false;
      while (from < end_) {
        const void* hit = std::memchr(data_ + from, mark.front(), end_ - from);
        if (hit == nullptr) break;
        const std::size_t position = static_cast<std::size_t>(static_cast<const char*>(hit) - data_);
        const std::size_t pieceStart = startOfPieceHolding(position);
        skipTo(pieceStart);
        if (pieceStart != position) {
          from = position + 1;
          continue;
        }
        if (!holdsPieceAt(position)) {
          needMore = true;
          break;
        }
        if (!readLine()) return false;
        if (line_.starts_with(mark)) return true;
        from = next_;
      }
      if (!needMore) skipTo(startOfPieceHolding(end_));
      if (!refill()) break;
    }
  }
  // What is left is read line by line: near the end of the log, or with
  // the progress shown, which counts every line.
  while (!atEnd_) {
    showProgress();
    if (!readLine()) return false;
    if (line_.starts_with(mark)) return true;
  }
  return false;
}

// A log is only ever appended to, so its length is at least what has been
// read of it and what it measured last. While the percentage against that
// bound has not grown, the real one has not either, and the length need not
// be asked for.
bool LogReader::percentMayHaveGrown(std::int64_t position) {
  const std::int64_t lowerBound = std::max(fetched_, knownLength_);
  if (lowerBound <= 0) return true;
  if (position * 100 / lowerBound > lastPercent_) return true;
  // The first position whose percentage against the bound exceeds the one
  // shown; the bound only grows, so the real one comes no sooner.
  nextProgressCheck_ = ((lastPercent_ + 1) * lowerBound + 99) / 100;
  return false;
}

std::int64_t LogReader::currentLength() {
  if (!lengthKnown()) return -1;
  if (source_ == Source::file) knownLength_ = fileLength(file_);
  return knownLength_;
}

void LogReader::updateProgress(std::int64_t position) {
  if (!lengthKnown()) {
    showMegabytes(position);
    return;
  }
  if (gzip_) {
    // The compressed position moves only when more is decompressed.
    nextProgressCheck_ = fetched_;
  } else if (!percentMayHaveGrown(position)) {
    return;
  }
  const std::int64_t length = currentLength();
  if (length <= 0) return;
  const auto percent = static_cast<int>(position * 100 / length);
  if (percent <= lastPercent_) return;
  lastPercent_ = percent;
  char text[64];
  std::snprintf(text, sizeof text, "\rProcessing log file %02d%% done...", percent);
  console_.consoleWrite(text);
}

// Of a log whose length is not known, the megabytes read so far.
void LogReader::showMegabytes(std::int64_t position) {
  const std::int64_t megabytes = position >> kMegabyteShift;
  nextProgressCheck_ = gzip_ ? fetched_ : (megabytes + 1) << kMegabyteShift;
  if (megabytes <= lastPercent_) return;
  lastPercent_ = static_cast<int>(megabytes);
  char text[64];
  std::snprintf(text, sizeof text, "\rProcessing log file %" PRId64 " MB read...", megabytes);
  console_.consoleWrite(text);
}

void LogReader::close() {
  replay_ = Replay();
  stopPrefetch();
  sequential_.reset();
  if (gzip_ && gzip_->failure() != nullptr) noteFailure(gzip_->failure());
  gzip_.reset();
  chain_.reset();
  if (file_ != nullptr && ownsFile_) std::fclose(file_);
  file_ = nullptr;
  ownsFile_ = false;
  source_ = Source::none;
}

void LogReader::eraseProgress() {
  if (!console_.isTerminal(StandardStream::output)) return;
  char text[64];
  std::snprintf(text, sizeof text, "\r%41s\r", "");
  console_.consoleWrite(text);
  console_.flushAll();
}

}  // namespace quillmet

namespace quillmet {

// Reading lines a second time.

void LogReader::setRecordsAside() {
  replay_.record = record_;
  replay_.recordsEnd = recordsEnd_;
  record_ = recordsEnd_ = nullptr;
}

void LogReader::takeRecordsBack() {
  record_ = replay_.record;
  recordsEnd_ = replay_.recordsEnd;
  replay_.record = replay_.recordsEnd = nullptr;
}

// The current line's piece: its text begins it, and its record tells its
// length, line end and whatever followed a NUL included.
// The current line lies among the kept pieces when it is read again, else
// among the bytes taken in, which the read position follows byte for byte
// from data_ + next_ on (passing over moves both alike).
std::int64_t LogReader::linePosition() const {
  const char* kept = replay_.bytes.data();
  const std::less<const char*> before;
  if (!before(line_.data(), kept) && before(line_.data(), kept + replay_.bytes.size())) {
    return replay_.position + (line_.data() - kept);
  }
  return consumed_ - (data_ + next_ - line_.data());
}

void LogReader::keepCurrentPiece() {
  const std::uint8_t length = current_->pieceLength;
  replay_.bytes.append(line_.data(), length);
  replay_.pieces.push_back(length);
  replay_.lastEndedLog = atEnd_;
}

void LogReader::keepFromCurrentLine() {
  if (replay_.replaying) {
    // The current line is the piece before nextPiece: what comes before it
    // is dropped, and what follows is replayed as before.
    const std::size_t current = replay_.nextPiece - 1;
    const std::size_t start = replay_.nextByte - replay_.pieces[current];
    replay_.bytes.erase(0, start);
    replay_.position += static_cast<std::int64_t>(start);
    replay_.pieces.erase(replay_.pieces.begin(),
                         replay_.pieces.begin() + static_cast<std::ptrdiff_t>(current));
    replay_.nextPiece = 1;
    replay_.nextByte -= start;
    line_ = std::string_view(replay_.bytes.data(), line_.size());
    replay_.keeping = true;
    return;
  }
  if (!replay_.keeping) setRecordsAside();
  replay_.keeping = true;
  replay_.bytes.clear();
  replay_.pieces.clear();
  replay_.position = linePosition();
  keepCurrentPiece();
}

void LogReader::replayKeptLines() {
  if (!replay_.keeping) return;
  replay_.keeping = false;
  if (!replay_.replaying) replay_.endedBefore = atEnd_;
  replay_.replaying = true;
  replay_.nextPiece = 0;
  replay_.nextByte = 0;
  atEnd_ = false;
}

void LogReader::dropKeptLines() {
  if (!replay_.keeping) return;
  replay_.keeping = false;
  if (replay_.replaying) return;
  takeRecordsBack();
  replay_.bytes.clear();
  replay_.pieces.clear();
}

// Hands out the next kept piece, classified as a line read alone; the
// kept pieces were counted when first read, and are counted again.
void LogReader::readKeptPiece() {
  const std::size_t length = replay_.pieces[replay_.nextPiece++];
  const char* start = replay_.bytes.data() + replay_.nextByte;
  replay_.nextByte += length;
  ++lineCount_;
  if (replay_.nextPiece == replay_.pieces.size()) atEnd_ = replay_.lastEndedLog;
  const auto* nul = static_cast<const char*>(std::memchr(start, '\0', length));
  line_ = std::string_view(start, nul != nullptr ? static_cast<std::size_t>(nul - start) : length);
  fromChunk_ = false;
  current_ = &ownRecord_;
  if (matcher_ != nullptr) classifyOwnLine(length);
}

bool LogReader::readLineOfReplay() {
  if (replay_.replaying) {
    if (replay_.nextPiece < replay_.pieces.size()) {
      readKeptPiece();
      return true;
    }
    // Once replayed, the reading goes on where it stood.
    replay_.replaying = false;
    atEnd_ = replay_.endedBefore;
    if (!replay_.keeping) {
      replay_.bytes.clear();
      replay_.pieces.clear();
      takeRecordsBack();
      return readLine();
    }
  }
  // Keeping: the line is read as ever, then kept.
  replay_.keeping = false;
  takeRecordsBack();
  const bool read = readLine();
  if (read) keepCurrentPiece();
  setRecordsAside();
  replay_.keeping = true;
  return read;
}

}  // namespace quillmet
