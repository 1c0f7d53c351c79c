#include "scan/line_classifier.h"

#include "scan/call_address.h"

namespace quillmet {

namespace {

// The time fields of a line in the form "hh:mm:ss" followed by something
// other than a digit, as lineHour, lineOffset and isTimeLine read them (but
// for the range of the hour); false for any other line.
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

// The values of the categories the matcher identifies that the line matches.
void takeLinkValues(const CategoryMatcher& matcher, std::uint32_t identified,
                    std::string_view text, LineValues& values) {
  if (identified & 1u << kCategoryOutgoingCall) {
    values.calledAddress = calledAddressOf(matcher, text);
  }
  if (identified & 1u << kCategorySessionEnd) values.sessionEnd = sessionEndOf(matcher, text);
}

}  // namespace

LineClass classOfLine(const CategoryMatcher& matcher, std::string_view line) {
  LineClass found;
  found.categories = matcher.matchingCategories(line, kTestedCategories);
  cutLineEnd(line);
  found.connect = isConnectLine(line);
  if ((found.categories & (1u << kCategoryRemoteAddress | 1u << kCategorySessionTraffic)) != 0 ||
      found.connect || (found.categories & matcher.identifiedCategories() & kLinkCategories) != 0) {
    found.needs |= kNeedsValues;
  }
  if ((found.categories & 1u << kCategoryRemoteMailer) != 0) found.needs |= kNeedsMailer;
  return found;
}

void classifyLine(const CategoryMatcher& matcher, std::string_view line, std::size_t pieceLength,
                  const LineClass& lineClass, LineRecord& record, LineValues* values,
                  MailerStrings* mailer) {
  // A line reads the same with its line end or without, but for the
  // category tests, which cut it off first.
  cutLineEnd(line);
  record = LineRecord();
  record.pieceLength = static_cast<std::uint8_t>(pieceLength);
  record.textLength = static_cast<std::uint8_t>(line.size());
  record.categories = static_cast<std::uint16_t>(lineClass.categories);
  if (lineClass.connect) record.flags |= LineRecord::kConnect;
  ClockTime time;
  bool timeLine = false;
  if (readUsualTime(line, time)) {
    timeLine = time.hour <= 23;
    if (!timeLine) time.hour = 0;
  } else if (isTimeLine(line) || lineClass.categories != 0) {
    // Inside a session the time of every line that matches is read, with
    // or without a time; the time of a line that matches nothing and has
    // none is never asked for.
    timeLine = isTimeLine(line);
    time = ClockTime{lineHour(line), lineOffset(line)};
  }
  if (timeLine) record.flags |= LineRecord::kTimeLine;
  if (!line.empty() && line.front() == kDaySeparatorMark.front()) record.flags |= LineRecord::kMark;
  record.hour = static_cast<std::uint8_t>(time.hour);
  record.offset = time.offset;
  const std::string_view text = messageText(line);
  if (values != nullptr) {
    *values = LineValues();
    if (lineClass.categories & 1u << kCategoryRemoteAddress) {
      values->address = takeRemoteAddress(matcher, text);
    }
    if (lineClass.categories & 1u << kCategorySessionTraffic) {
      takeByteCounts(matcher, text, values->bytesSent, values->bytesReceived);
    }
    if (lineClass.connect) values->connectSpeed = connectSpeedOf(line);
    const std::uint32_t identified = lineClass.categories & matcher.identifiedCategories();
    if (identified != 0) takeLinkValues(matcher, identified, text, *values);
  }
  if (mailer != nullptr) takeMailerStrings(matcher, text, *mailer);
}

}  // namespace quillmet
