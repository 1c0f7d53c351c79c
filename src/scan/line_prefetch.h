// Reading ahead of the scan: worker threads read the log in chunks, cut
// each chunk into the pieces that are read as lines, run every category
// test on each piece and take out the values of the lines that have them,
// and then run the dispatch over the chunk (chunk_run.h), so that the
// scan's own thread mostly looks up answers and takes runs over.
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

#include "day/day_window.h"
#include "day/mailer_strings.h"
#include "day/traffic_records.h"
#include "lang/language_file.h"
#include "lang/matcher.h"
#include "scan/chunk_run.h"
#include "scan/line_layout.h"

namespace quillmet {

// One piece of a chunk, in the order of the chunk's bytes.
struct LineRecord {
  std::uint8_t pieceLength;  // 1..255 bytes, line end included
  // Up to a NUL byte, or the whole piece, less the line end that the first
  // category test cuts off: a line reads the same with or without it.
  std::uint8_t textLength;
  std::uint16_t categories;  // a bit for each category the piece matches
  std::uint16_t offset;      // minute * 60 + second, when timeKnown
  std::uint8_t hour;
  std::uint8_t flags;
  std::uint16_t fields;      // index of the line's values in the chunk, or kNoFields
  std::uint16_t mailer;      // index of the line's mailer strings, or kNoFields

  static constexpr std::uint16_t kNoFields = 0xFFFF;
  static constexpr std::uint8_t kTimeLine = 1;   // a line with a time of day
  static constexpr std::uint8_t kTimeKnown = 2;  // hour and offset hold the line's fields
  static constexpr std::uint8_t kConnect = 4;    // the modem's CONNECT line
  // Nothing for the dispatch between sessions: a line without a time that
  // is no day separator (kSilent), or a timed line of no category the
  // dispatch tests, which matters only while an offline stretch is open.
  static constexpr std::uint8_t kSilent = 8;
  static constexpr std::uint8_t kQuiet = 16;
};

// The values the scan takes out of a line that matches the category of
// the remote address, of the remote mailer or of the traffic line, taken
// out ahead. Only those of the categories the line matches are filled.
struct LineFields {
  // The address as it changes the one before: the fields that its text
  // sets, as parseFtnAddress sets them.
  FtnAddress address;
  std::uint8_t addressFields = 0;  // kZone | kNet | kNode | kPoint
  std::int64_t bytesSent = 0;
  std::int64_t bytesReceived = 0;
  std::int32_t connectSpeed = 0;  // of a CONNECT line

  static constexpr std::uint8_t kZone = 1, kNet = 2, kNode = 4, kPoint = 8;

  // Applies the address's fields as parsing its text would.
  void updateAddress(FtnAddress& target) const {
    if ((addressFields & kZone) != 0) target.zone = address.zone;
    if ((addressFields & kNet) != 0) target.net = address.net;
    if ((addressFields & kNode) != 0) target.node = address.node;
    if ((addressFields & kPoint) != 0) target.point = address.point;
  }
};

// Which fields of an address the text sets, and to what.
void readAddressUpdate(const char* text, LineFields& fields);

// The categories whose lines carry values.
inline constexpr std::uint32_t kCategoriesWithFields =
    1u << kCategoryRemoteAddress | 1u << kCategorySessionTraffic;

// The values as the scan takes them out of a line's message text, one
// category at a time.
void takeAddressText(const CategoryMatcher& matcher, std::string_view text, char* address,
                     std::size_t capacity);
void takeMailerStrings(const CategoryMatcher& matcher, std::string_view text, char* name,
                       char* version, char* info);
void takeByteCounts(const CategoryMatcher& matcher, std::string_view text, std::int64_t& sent,
                    std::int64_t& received);
inline constexpr std::size_t kAddressFieldSize = 64;

// The modem's CONNECT line, which begins a session, and the speed on it.
inline constexpr std::size_t kConnectColumn = 14;
inline constexpr std::string_view kConnectWord = "CONNECT";
inline constexpr std::size_t kSpeedColumn = 21;
inline bool isConnectLine(std::string_view line) {
  return line.size() >= kConnectColumn + kConnectWord.size() &&
         line.substr(kConnectColumn, kConnectWord.size()) == kConnectWord;
}
inline std::int32_t connectSpeedOf(std::string_view line) {
  return line.size() > kSpeedColumn ? readDecimal(line.substr(kSpeedColumn)) : 0;
}

struct PrefetchOptions {
  // Bytes read at once, and per chunk how many pieces, lines with values
  // and lines with mailer strings can be classified; the rest of a chunk
  // whose room runs out is not.
  std::size_t chunkSize = std::size_t{64} << 10;
  std::size_t recordCapacity = 2560;
  std::size_t fieldsCapacity = 1024;
  std::size_t mailerCapacity = 256;
  std::size_t trafficCapacity = 256;  // traffic lines a run over a chunk keeps
  int workers = -1;  // threads; -1: as the machine has cores to spare, 0: no reading ahead
};

// The number of workers that reading ahead is worth on this machine; 0
// when it is not.
unsigned defaultPrefetchWorkers();

class LinePrefetcher {
 public:
  struct Chunk {
    const char* bytes = nullptr;
    std::size_t cut = 0;   // whole pieces end here
    std::size_t size = 0;  // the bytes from cut to size begin the next piece
    std::size_t fresh = 0;  // bytes of the chunk that were read from the file
    const LineRecord* records = nullptr;
    std::size_t recordCount = 0;
    const LineFields* fields = nullptr;
    const MailerStrings* mailers = nullptr;
    std::size_t recordsEnd = 0;  // the pieces from here to cut have no record
    bool last = false;           // the file had no more to give
    bool readError = false;
    const ChunkRun* run = nullptr;  // the dispatch over the chunk, made ahead
  };

  // What the scan works with: its categories and its day, the categories
  // it tests lines against, and those of them that the dispatch between
  // sessions tests.
  struct Scan {
    const CategoryTable* table = nullptr;
    const DayWindow* window = nullptr;
    std::uint32_t tested = 0;
    std::uint32_t dispatched = 0;
  };

  // Starts reading at the position in the file, the start of a line.
  // Null when the threads or the buffers cannot be had. The file, the
  // table and the day must outlive the prefetcher.
  static std::unique_ptr<LinePrefetcher> start(std::FILE* file, const Scan& scan,
                                               const PrefetchOptions& options,
                                               std::int64_t position) noexcept;
  ~LinePrefetcher();
  LinePrefetcher(const LinePrefetcher&) = delete;
  LinePrefetcher& operator=(const LinePrefetcher&) = delete;

  // Hands back the chunk taken before, then waits for the next one. Not to
  // be called after the last chunk.
  const Chunk& next();

 private:
  // A slot is free, then filled by a worker, then ready for the scan, then
  // taken by it until it asks for the next chunk.
  static constexpr int kFree = 0, kBusy = 1, kReady = 2, kTaken = 3, kStopped = 4;
  struct Slot {
    std::unique_ptr<char[]> bytes;
    std::unique_ptr<LineRecord[]> records;
    std::unique_ptr<LineFields[]> fields;
    std::unique_ptr<MailerStrings[]> mailers;
    std::unique_ptr<ChunkRun> run;
    std::int64_t blockOffset = 0;  // the block of the file read into it
    std::size_t blockSize = 0;
    Chunk chunk;
    std::mutex mutex;
    std::condition_variable changed;
    int state = kFree;  // with the mutex
  };

  LinePrefetcher(std::FILE* file, const Scan& scan, const PrefetchOptions& options);
  void work();
  std::size_t blockSizeAt(std::uint64_t index, std::int64_t offset) const;
  void cut(Slot& slot, std::int64_t got);
  void classify(Slot& slot, const CategoryMatcher& matcher) const;
  void runDispatch(Slot& slot);
  static void setState(Slot& slot, int state);

  std::FILE* file_;
  Scan scan_;
  std::size_t chunkSize_;
  std::size_t recordCapacity_;
  std::size_t fieldsCapacity_;
  std::size_t mailerCapacity_;
  std::size_t trafficCapacity_;
  std::unique_ptr<Slot[]> slots_;
  std::size_t slotCount_ = 0;
  std::unique_ptr<CategoryMatcher> matcher_;  // shared: the workers only classify with it
  TrafficRecordList unusedSessions_;  // what the runs would count into: they keep their lines instead
  std::vector<std::thread> threads_;

  std::int64_t expectedEnd_ = 0;  // the length of the file at the start
  unsigned workers_ = 0;
  std::int64_t nextOffset_ = 0;   // with the claim: where the next block begins
  // The worker that holds the claim takes the next block and its slot.
  std::mutex claimTurn_;
  std::uint64_t nextToRead_ = 0;  // with the claim
  // The blocks are cut into chunks in order, each with the order turn.
  std::mutex orderTurn_;
  std::condition_variable orderChanged_;
  std::uint64_t ordered_ = 0;          // with the order turn: blocks cut so far
  std::atomic<bool> ended_{false};     // the last chunk has been cut
  std::atomic<bool> stopping_{false};
  std::uint64_t nextToTake_ = 0;  // the scan's
  Slot* taken_ = nullptr;         // the scan's
  // With the order turn: the start of a piece that the last chunk cut
  // ended in.
  char carry_[256] = {};
  std::size_t carryLength_ = 0;
};

}  // namespace quillmet

#endif  // QUILLMET_SCAN_LINE_PREFETCH_H_
