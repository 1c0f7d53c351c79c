// What the scan needs to know of one log line, found in one pass over it:
// its time, the categories whose templates it matches, whether it is the
// modem's CONNECT line, and the values the scan takes out of it. The reader
// classifies every line of the window this way, in its own thread or in
// the threads that read ahead, so each fact about a line has one source.
#ifndef QUILLMET_SCAN_LINE_CLASSIFIER_H_
#define QUILLMET_SCAN_LINE_CLASSIFIER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "day/hour_table.h"
#include "day/mailer_strings.h"
#include "lang/language_file.h"
#include "lang/matcher.h"
#include "scan/field_extraction.h"

namespace quillmet {

// The categories the dispatch and the sessions test lines against.
inline constexpr std::uint32_t kTestedCategories =
    1u << kCategoryOutgoingCall | 1u << kCategorySessionStart | 1u << kCategorySessionEnd |
    1u << kCategorySpawn | 1u << kCategoryOffline | 1u << kCategorySessionTraffic |
    1u << kCategoryRemoteMailer | 1u << kCategoryRemoteAddress | 1u << kCategoryTransferMark;

// The categories whose lines the link records tell apart: the address a
// call names, the message a session ended with (call_address.h). A matcher
// that identifies them has their lines classified with these values.
inline constexpr std::uint32_t kLinkCategories =
    1u << kCategoryOutgoingCall | 1u << kCategorySessionEnd;

// The values of a line that has them, kept apart from the record: few
// lines have them.
struct LineValues {
  std::int64_t bytesSent = 0;     // of a traffic line
  std::int64_t bytesReceived = 0;
  std::int32_t connectSpeed = 0;  // of a CONNECT line
  AddressUpdate address;          // of a remote-address line
  FtnAddress calledAddress;       // of an outgoing-call line, when identified
  std::int16_t sessionEnd = -1;   // of a session-end line, when identified: its template
};

// One piece of the log as it is read as a line.
struct LineRecord {
  std::uint8_t pieceLength = 0;  // 1..255 bytes, line end included
  // Up to a NUL byte, or the whole piece, less the line end that the
  // first category test cuts off.
  std::uint8_t textLength = 0;
  std::uint16_t categories = 0;  // a bit for each tested category the line matches
  std::uint8_t flags = 0;
  std::uint8_t hour = 0;         // the hour field, 0 when outside 0..23
  std::uint16_t values = kNone;  // index of the line's values, or kNone
  std::int32_t offset = 0;       // minute * 60 + second
  std::uint16_t mailer = kNone;  // index of the line's mailer strings, or kNone

  static constexpr std::uint16_t kNone = 0xFFFF;
  static constexpr std::uint8_t kTimeLine = 1;  // a digit at column 0 and an hour of 0..23
  static constexpr std::uint8_t kConnect = 2;   // the modem's CONNECT line
  static constexpr std::uint8_t kMark = 4;      // begins as a day separator does

  bool isTimeLine() const { return (flags & kTimeLine) != 0; }
  bool isConnect() const { return (flags & kConnect) != 0; }
  bool matches(int category) const { return ((categories >> category) & 1u) != 0; }
  ClockTime time() const { return ClockTime{hour, offset}; }
};

// Which value slots a line needs: a bit for values, one for mailer strings.
inline constexpr unsigned kNeedsValues = 1, kNeedsMailer = 2;

// Fills the record of the line (its text up to a NUL, with its line end)
// of the given piece length, and its values into the slots, in one pass:
// the line end is cut once, and the walk that finds the categories takes
// out the fields of their first templates. Returns the slots the line
// needs; a slot given as null is left alone, and a line that needs it is
// to be classified again with one.
unsigned classifyLine(const CategoryMatcher& matcher, std::string_view line,
                      std::size_t pieceLength, LineRecord& record, LineValues* values,
                      MailerStrings* mailer);

// Room for the records of a run of pieces and for their values.
struct RecordRoom {
  LineRecord* records = nullptr;
  std::size_t recordCapacity = 0;
  LineValues* values = nullptr;
  std::size_t valuesCapacity = 0;
  MailerStrings* mailers = nullptr;
  std::size_t mailerCapacity = 0;
};

// How many records classifyPieces wrote, and where their pieces end.
struct ClassifiedPieces {
  std::size_t records = 0;
  std::size_t end = 0;
};

// Cuts the bytes, which begin a piece, into pieces and classifies them in
// order into the room's records, values and mailer strings, as many as it
// holds; a piece that the bytes end before is left, as is the rest of them
// once the room runs out. A record's values and mailer indexes are those
// of the room.
ClassifiedPieces classifyPieces(const CategoryMatcher& matcher, const char* bytes,
                                std::size_t size, const RecordRoom& room);

}  // namespace quillmet

#endif  // QUILLMET_SCAN_LINE_CLASSIFIER_H_
