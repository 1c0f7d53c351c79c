#include "scan/line_classifier.h"

#include <bit>

#include "platform/byte_search.h"
#include "scan/call_address.h"
#include "scan/line_split.h"

namespace quillmet {

namespace {

// The categories whose values are taken from their first template's fields.
constexpr std::uint32_t kCategoriesWithFields =
    1u << kCategoryRemoteAddress | 1u << kCategorySessionTraffic | 1u << kCategoryRemoteMailer;

// The values of the categories the matcher identifies that the line matches.
void takeLinkValues(const CategoryMatcher& matcher, std::uint32_t identified,
                    std::string_view text, LineValues& values) {
  if (identified & 1u << kCategoryOutgoingCall) {
    values.calledAddress = calledAddressOf(matcher, text);
  }
  if (identified & 1u << kCategorySessionEnd) values.sessionEnd = sessionEndOf(matcher, text);
}

// The time fields of the record. Inside a session the time of every line
// that matches is read, with or without a time; the time of a line that
// matches nothing and has none is never asked for, and stays 0.
QUILLMET_ALWAYS_INLINE void setTime(std::string_view line, std::uint32_t categories,
                                    LineRecord& record) {
  if ((line.empty() || !isDecimalDigit(line.front())) && categories == 0) return;
  const LineTime time = readLineTime(line);
  if (!time.timeLine && categories == 0) return;
  if (time.timeLine) record.flags |= LineRecord::kTimeLine;
  record.hour = static_cast<std::uint8_t>(time.hour);
  record.offset = time.offset;
}

// What classifying a line finds besides its record.
struct LineFacts {
  std::uint32_t categories = 0;
  bool connect = false;
  unsigned needs = 0;  // the value slots the line needs
};

// Fills the record of the line and finds the fields of the categories that
// have values, which takeValues takes out where the line needs them.
QUILLMET_ALWAYS_INLINE LineFacts classifyRecord(const CategoryMatcher& matcher,
                                                std::string_view line, std::size_t pieceLength,
                                                LineRecord& record, CategoryFields& fields) {
  LineFacts facts;
  // A line reads the same with its line end or without, but for the
  // category tests, which find nothing in a line of line ends alone.
  if (cutLineEnd(line)) {
    facts.categories = matcher.matchingCategoriesOfText(messageText(line), kTestedCategories,
                                                        kCategoriesWithFields, &fields);
  }
  facts.connect = isConnectLine(line);
  record = LineRecord();
  record.pieceLength = static_cast<std::uint8_t>(pieceLength);
  record.textLength = static_cast<std::uint8_t>(line.size());
  record.categories = static_cast<std::uint16_t>(facts.categories);
  if (facts.connect) record.flags |= LineRecord::kConnect;
  if (!line.empty() && line.front() == kDaySeparatorMark.front()) record.flags |= LineRecord::kMark;
  setTime(line, facts.categories, record);
  if ((facts.categories & (1u << kCategoryRemoteAddress | 1u << kCategorySessionTraffic)) != 0 ||
      facts.connect ||
      (facts.categories & matcher.identifiedCategories() & kLinkCategories) != 0) {
    facts.needs |= kNeedsValues;
  }
  if ((facts.categories & 1u << kCategoryRemoteMailer) != 0) facts.needs |= kNeedsMailer;
  return facts;
}

// The values of a line that needs some, into those of the slots given.
QUILLMET_ALWAYS_INLINE void takeValues(const CategoryMatcher& matcher, std::string_view line,
                                       const LineFacts& facts, const CategoryFields& fields,
                                       LineValues* values, MailerStrings* mailer) {
  if ((facts.needs & kNeedsValues) != 0 && values != nullptr) {
    *values = LineValues();
    if (facts.categories & 1u << kCategoryRemoteAddress) {
      values->address = remoteAddressOf(fields[kCategoryRemoteAddress]);
    }
    if (facts.categories & 1u << kCategorySessionTraffic) {
      byteCountsOf(fields[kCategorySessionTraffic], values->bytesSent, values->bytesReceived);
    }
    if (facts.connect) {
      cutLineEnd(line);
      values->connectSpeed = connectSpeedOf(line);
    }
    const std::uint32_t identified =
        facts.categories & matcher.identifiedCategories() & kLinkCategories;
    if (identified != 0) {
      cutLineEnd(line);
      takeLinkValues(matcher, identified, messageText(line), *values);
    }
  }
  if ((facts.needs & kNeedsMailer) != 0 && mailer != nullptr) {
    mailerStringsOf(fields[kCategoryRemoteMailer], *mailer);
  }
}

// Cuts bytes into pieces as pieceAt does, finding their line ends 64
// bytes at a time: a mask holds a bit for each line feed and NUL of a
// window of the bytes, so the end of most pieces is the lowest bit of it.
// A piece that ends in a NUL, runs to the piece limit or comes within 64
// bytes of the end is cut by pieceAt itself.
class PieceCutter {
 public:
  PieceCutter(const char* bytes, std::size_t size) : bytes_(bytes), size_(size) {
    startWindow(0);
  }

  // The length of the piece at the position, which is where the last piece
  // ended, and the length of its text; 0 when the bytes end before it does.
  QUILLMET_ALWAYS_INLINE std::size_t pieceAt(std::size_t position, std::size_t& textLength) {
    if (windowed_) {
      while (stops_ == 0) {
        windowStart_ += kWindow;
        if (windowStart_ + kWindow > size_) break;
        stops_ = stopsIn(bytes_ + windowStart_);
      }
      const std::size_t stop = windowStart_ + static_cast<std::size_t>(std::countr_zero(stops_));
      if (stops_ != 0 && stop - position < kPieceLimit && bytes_[stop] == '\n') {
        stops_ &= stops_ - 1;
        textLength = stop - position + 1;
        return textLength;
      }
    }
    const std::size_t length =
        quillmet::pieceAt(bytes_ + position, size_ - position, textLength);
    startWindow(position + length);
    return length;
  }

 private:
  static constexpr std::size_t kWindow = 64;

  void startWindow(std::size_t start) {
    windowStart_ = start;
    windowed_ = start + kWindow <= size_;
    stops_ = windowed_ ? stopsIn(bytes_ + start) : 0;
  }
  // A bit for each line feed and NUL among the 64 bytes.
  static std::uint64_t stopsIn(const char* bytes) {
    std::uint64_t stops = 0;
#if defined(__SSE2__)
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    const __m128i zeros = _mm_setzero_si128();
    for (std::size_t at = 0; at < kWindow; at += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      const auto found = static_cast<std::uint32_t>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(block, lineFeeds), _mm_cmpeq_epi8(block, zeros))));
      stops |= std::uint64_t{found} << at;
    }
#else
    for (std::size_t at = 0; at < kWindow; ++at) {
      if (bytes[at] == '\n' || bytes[at] == '\0') stops |= std::uint64_t{1} << at;
    }
#endif
    return stops;
  }

  const char* const bytes_;
  const std::size_t size_;
  std::size_t windowStart_ = 0;
  std::uint64_t stops_ = 0;  // of the window's bytes from the next piece on
  bool windowed_ = false;
};

}  // namespace

unsigned classifyLine(const CategoryMatcher& matcher, std::string_view line,
                      std::size_t pieceLength, LineRecord& record, LineValues* values,
                      MailerStrings* mailer) {
  CategoryFields fields;
  const LineFacts facts = classifyRecord(matcher, line, pieceLength, record, fields);
  if (facts.needs != 0) takeValues(matcher, line, facts, fields, values, mailer);
  return facts.needs;
}

ClassifiedPieces classifyPieces(const CategoryMatcher& matcher, const char* bytes,
                                std::size_t size, const RecordRoom& room) {
  // The room is read once: the stores of a record's bytes could alias it.
  const RecordRoom free = room;
  ClassifiedPieces done;
  PieceCutter pieces(bytes, size);
  std::size_t valueCount = 0;
  std::size_t mailerCount = 0;
  LineRecord* const recordsEnd = free.records + free.recordCapacity;
  for (LineRecord* next = free.records; next != recordsEnd; ++next) {
    std::size_t textLength = 0;
    // 0 also where the bytes end.
    const std::size_t length = pieces.pieceAt(done.end, textLength);
    if (length == 0) break;
    const std::string_view line(bytes + done.end, textLength);
    LineRecord& record = *next;
    CategoryFields fields;
    const LineFacts facts = classifyRecord(matcher, line, length, record, fields);
    if (facts.needs != 0) {
      // The rest goes unclassified once the room for values runs out.
      const bool withValues = (facts.needs & kNeedsValues) != 0;
      const bool withMailer = (facts.needs & kNeedsMailer) != 0;
      if ((withValues && valueCount == free.valuesCapacity) ||
          (withMailer && mailerCount == free.mailerCapacity)) {
        break;
      }
      takeValues(matcher, line, facts, fields, withValues ? &free.values[valueCount] : nullptr,
                 withMailer ? &free.mailers[mailerCount] : nullptr);
      if (withValues) record.values = static_cast<std::uint16_t>(valueCount++);
      if (withMailer) record.mailer = static_cast<std::uint16_t>(mailerCount++);
    }
    ++done.records;
    done.end += length;
  }
  return done;
}

}  // namespace quillmet
