// Traffic per remote address: the records that the session accounting fills
// and the traffic and mailer tables print.
#ifndef QUILLMET_DRIVER_TRAFFIC_RECORDS_H_
#define QUILLMET_DRIVER_TRAFFIC_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmet {

// A FidoNet 4D address, written zone:net/node, with ".point" when the point
// is not zero.
struct FtnAddress {
  std::int16_t zone = 0;
  std::int16_t net = 0;
  std::int16_t node = 0;
  std::int16_t point = 0;

  friend bool operator==(const FtnAddress&, const FtnAddress&) = default;
};

// Reads an address text into an existing address, field by field. The
// point becomes 0 first; numbers read before a mismatch stay stored, and
// each number wraps at 16 bits. Returns true when the text ends right after
// the address, or a blank or a comma follows it.
bool parseFtnAddress(const char* text, FtnAddress& address);

// 32-bit sums of byte counts and seconds wrap like the counters they are.
inline std::int32_t addWrapping(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Size of each mailer string: at most 31 characters and a terminator.
inline constexpr std::size_t kMailerStringSize = 32;

struct TrafficRecord {
  FtnAddress address;
  std::int32_t bytesReceived = 0;
  std::int32_t bytesSent = 0;
  std::int32_t transferSeconds = 0;
  std::int32_t onlineSeconds = 0;
  std::int32_t maxSpeed = 0;
  std::int16_t sessions = 0;
  std::int16_t efficiency = 0;
  char mailerName[kMailerStringSize] = {};
  char mailerVersion[kMailerStringSize] = {};
  char mailerInfo[kMailerStringSize] = {};
};

// What one traffic line and the session before it tell about a remote
// system.
struct TrafficLine {
  FtnAddress address;
  std::int32_t bytesSent = 0;
  std::int32_t bytesReceived = 0;
  std::int32_t transferSeconds = 0;
  std::int32_t onlineSeconds = 0;
  std::int32_t connectSpeed = 0;  // never 0 for a counted line
  const char* mailerName = "";
  const char* mailerVersion = "";
  const char* mailerInfo = "";
  // The mailer strings are buffers of kMailerStringSize bytes that hold
  // zeros from the end of the string on, and can be copied whole.
  bool mailerPadded = false;
};

class SessionList {
 public:
  // The most records the list can hold.
  static constexpr std::uint16_t kMaxRecords = 511;

  // Folds one traffic line into the day totals and the record of its
  // address, creating the record when there is none. Returns false when a
  // new record cannot be stored (memory exhausted, or the list is full);
  // the totals have been updated all the same.
  bool recordTraffic(const TrafficLine& line);

  // Index of the first record of the address, or -1.
  int findTrafficRecord(const FtnAddress& address) const;

  std::vector<TrafficRecord> records;  // in order of first appearance until sorted
  std::int16_t averageEfficiency = 0;
  std::int64_t totalBytes = 0;

  std::uint16_t count() const { return static_cast<std::uint16_t>(records.size()); }

 private:
  // Where each address was last found, so a busy day does not search the
  // whole list for every traffic line. Only a hint: the records may have
  // been sorted or merged since.
  // An open-addressed table from address to record index + 1 (0: an
  // empty slot), with room for many more addresses than records.
  static constexpr std::size_t kHintSlots = 2048;
  struct Hint {
    std::uint64_t key = 0;
    std::uint16_t record = 0;
  };
  Hint* hintFor(std::uint64_t key) const;
  mutable std::array<Hint, kHintSlots> lastFound_{};
};

}  // namespace quillmet

#endif  // QUILLMET_DRIVER_TRAFFIC_RECORDS_H_
