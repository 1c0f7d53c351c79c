#include "scan/line_classifier.h"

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
void setTime(std::string_view line, std::uint32_t categories, LineRecord& record) {
  if ((line.empty() || !isDecimalDigit(line.front())) && categories == 0) return;
  const LineTime time = readLineTime(line);
  if (!time.timeLine && categories == 0) return;
  if (time.timeLine) record.flags |= LineRecord::kTimeLine;
  record.hour = static_cast<std::uint8_t>(time.hour);
  record.offset = time.offset;
}

}  // namespace

unsigned classifyLine(const CategoryMatcher& matcher, std::string_view line,
                      std::size_t pieceLength, LineRecord& record, LineValues* values,
                      MailerStrings* mailer) {
  // A line reads the same with its line end or without, but for the
  // category tests, which find nothing in a line of line ends alone.
  const bool hasText = cutLineEnd(line);
  const std::string_view text = messageText(line);
  CategoryFields fields;
  const std::uint32_t categories =
      hasText ? matcher.matchingCategoriesOfText(text, kTestedCategories, kCategoriesWithFields,
                                                 &fields)
              : 0;
  const std::uint32_t identified = categories & matcher.identifiedCategories() & kLinkCategories;
  const bool connect = isConnectLine(line);
  record = LineRecord();
  record.pieceLength = static_cast<std::uint8_t>(pieceLength);
  record.textLength = static_cast<std::uint8_t>(line.size());
  record.categories = static_cast<std::uint16_t>(categories);
  if (connect) record.flags |= LineRecord::kConnect;
  if (!line.empty() && line.front() == kDaySeparatorMark.front()) record.flags |= LineRecord::kMark;
  setTime(line, categories, record);

  unsigned needs = 0;
  if ((categories & (1u << kCategoryRemoteAddress | 1u << kCategorySessionTraffic)) != 0 ||
      connect || identified != 0) {
    needs |= kNeedsValues;
  }
  if ((categories & 1u << kCategoryRemoteMailer) != 0) needs |= kNeedsMailer;
  if ((needs & kNeedsValues) != 0 && values != nullptr) {
    *values = LineValues();
    if (categories & 1u << kCategoryRemoteAddress) {
      values->address = remoteAddressOf(fields[kCategoryRemoteAddress]);
    }
    if (categories & 1u << kCategorySessionTraffic) {
      byteCountsOf(fields[kCategorySessionTraffic], values->bytesSent, values->bytesReceived);
    }
    if (connect) values->connectSpeed = connectSpeedOf(line);
    if (identified != 0) takeLinkValues(matcher, identified, text, *values);
  }
  if ((needs & kNeedsMailer) != 0 && mailer != nullptr) {
    mailerStringsOf(fields[kCategoryRemoteMailer], *mailer);
  }
  return needs;
}

ClassifiedPieces classifyPieces(const CategoryMatcher& matcher, const char* bytes,
                                std::size_t size, const RecordRoom& room) {
  ClassifiedPieces done;
  std::size_t valueCount = 0;
  std::size_t mailerCount = 0;
  while (done.end < size && done.records < room.recordCapacity) {
    std::size_t textLength = 0;
    const std::size_t length = pieceAt(bytes + done.end, size - done.end, textLength);
    if (length == 0) break;
    LineRecord& record = room.records[done.records];
    const unsigned needs =
        classifyLine(matcher, std::string_view(bytes + done.end, textLength), length, record,
                     valueCount < room.valuesCapacity ? &room.values[valueCount] : nullptr,
                     mailerCount < room.mailerCapacity ? &room.mailers[mailerCount] : nullptr);
    const bool withValues = (needs & kNeedsValues) != 0;
    const bool withMailer = (needs & kNeedsMailer) != 0;
    if ((withValues && valueCount == room.valuesCapacity) ||
        (withMailer && mailerCount == room.mailerCapacity)) {
      break;
    }
    if (withValues) record.values = static_cast<std::uint16_t>(valueCount++);
    if (withMailer) record.mailer = static_cast<std::uint16_t>(mailerCount++);
    ++done.records;
    done.end += length;
  }
  return done;
}

}  // namespace quillmet
