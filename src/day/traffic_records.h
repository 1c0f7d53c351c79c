// Traffic per remote address: the records that the session accounting fills
// and the traffic and mailer tables print.
#ifndef QUILLMET_DAY_TRAFFIC_RECORDS_H_
#define QUILLMET_DAY_TRAFFIC_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "day/ftn_address.h"
#include "day/mailer_strings.h"

namespace quillmet {

// 32-bit sums of byte counts and seconds wrap like the counters they are.
inline std::int32_t addWrapping(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

struct TrafficRecord {
  FtnAddress address;
  std::int32_t bytesReceived = 0;
  std::int32_t bytesSent = 0;
  std::int32_t transferSeconds = 0;
  std::int32_t onlineSeconds = 0;
  std::int32_t maxSpeed = 0;
  std::int16_t sessions = 0;
  std::int16_t efficiency = 0;
  MailerStrings mailer;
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
  MailerStrings mailer;
};

// The traffic records of the day, one per remote address, with the day's
// byte total and average efficiency.
class TrafficRecordList {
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

#endif  // QUILLMET_DAY_TRAFFIC_RECORDS_H_
