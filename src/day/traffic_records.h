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

// Sums of byte counts (64-bit) and of seconds (32-bit) wrap like the
// counters they are.
inline std::int32_t addWrapping(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int64_t addWrapping(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

#if !defined(__SIZEOF_INT128__)
#error "the efficiency sums need a compiler with 128-bit integers (g++, clang, MinGW-w64)"
#endif
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UnsignedInt128;

// A mean of efficiencies weighted by bytes, kept as the two exact sums of
// efficiency x bytes and of bytes. The quotient is taken only when the mean
// is read, so no truncation builds up from one traffic line to the next.
// The sums are exact while they stay within 128 bits: for fewer than 2^30
// lines of fewer than 2^63 bytes each at an efficiency below 2^34 percent.
// Beyond that they wrap, as the machine's arithmetic does.
class EfficiencyMean {
 public:
  void add(Int128 efficiency, std::int64_t bytes) {
    const auto weight = static_cast<UnsignedInt128>(static_cast<Int128>(bytes));
    weightedSum_ += static_cast<UnsignedInt128>(efficiency) * weight;
    bytes_ += weight;
  }
  // Both sums of another mean added to this one's: the mean of all their
  // lines.
  void add(const EfficiencyMean& other) {
    weightedSum_ += other.weightedSum_;
    bytes_ += other.bytes_;
  }
  // The sum of efficiency x bytes over the sum of bytes, truncated toward
  // zero and kept to its low 16 bits; 0 when the bytes add up to 0 (no
  // line at all among them).
  std::int16_t value() const;

  // The two sums as they are, so that a mean kept elsewhere (a store of
  // days) comes back exactly.
  UnsignedInt128 weightedSum() const { return weightedSum_; }
  UnsignedInt128 byteSum() const { return bytes_; }
  static EfficiencyMean fromSums(UnsignedInt128 weightedSum, UnsignedInt128 byteSum) {
    EfficiencyMean mean;
    mean.weightedSum_ = weightedSum;
    mean.bytes_ = byteSum;
    return mean;
  }

 private:
  UnsignedInt128 weightedSum_ = 0;
  UnsignedInt128 bytes_ = 0;
};

struct TrafficRecord {
  FtnAddress address;
  std::int64_t bytesReceived = 0;
  std::int64_t bytesSent = 0;
  std::int32_t transferSeconds = 0;
  std::int32_t onlineSeconds = 0;
  std::int32_t maxSpeed = 0;
  // In 16 bits for a day's list, as the traffic table always counted them.
  std::int32_t sessions = 0;
  std::int16_t efficiency = 0;  // efficiencyMean's value
  MailerStrings mailer;
  // Over the record's traffic lines that have an efficiency of their own.
  EfficiencyMean efficiencyMean;
};

// What one traffic line and the session before it tell about a remote
// system.
struct TrafficLine {
  FtnAddress address;
  std::int64_t bytesSent = 0;
  std::int64_t bytesReceived = 0;
  std::int32_t transferSeconds = 0;
  std::int32_t onlineSeconds = 0;
  std::int32_t connectSpeed = 0;  // never 0 for a counted line
  MailerStrings mailer;
};

// The traffic records of the day, or of a period of days, one per remote
// address, with the byte total and average efficiency.
class TrafficRecordList {
 public:
  // The most records a day's list can hold.
  static constexpr std::uint16_t kMaxRecords = 511;

  // A day's list holds at most kMaxRecords records and counts the sessions
  // of an address in 16 bits; a period's holds as many as memory allows,
  // counting in 32 bits.
  bool oneDay = true;

  // Folds one traffic line into the day totals and the record of its
  // address, creating the record when there is none. Returns false when a
  // new record cannot be stored (memory exhausted, or the list is full);
  // the totals have been updated all the same.
  bool recordTraffic(const TrafficLine& line);

  // Adds the records and totals of another list, a later day's, as if
  // its traffic lines were folded in here one by one: new addresses come
  // after the known ones in the other list's order, the sums and the
  // efficiency sums add up, the higher speed stays, and the other list's
  // mailer is the last. False when a new record cannot be stored, as for
  // recordTraffic.
  bool addList(const TrafficRecordList& later);

  // Index of the first record of the address, or -1.
  int findTrafficRecord(const FtnAddress& address) const;

  std::vector<TrafficRecord> records;  // in order of first appearance until sorted
  // The mean efficiency of all traffic lines that have one, by bytes.
  std::int16_t averageEfficiency = 0;  // efficiencyMean's value
  std::int64_t totalBytes = 0;
  EfficiencyMean efficiencyMean;

  std::size_t count() const { return records.size(); }

 private:
  // Where each address was last found, so a busy day does not search the
  // whole list for every traffic line. Only a hint: the records may have
  // been sorted or merged since.
  // An open-addressed table from address to record index + 1 (0: an
  // empty slot), with room for many more addresses than records; it grows
  // with a period's records.
  static constexpr std::size_t kFirstHintSlots = 64;
  struct Hint {
    std::uint64_t key = 0;
    std::uint32_t record = 0;
  };
  Hint* hintFor(std::uint64_t key) const;
  void noteRecord(std::size_t index);
  mutable std::vector<Hint> lastFound_;
};

}  // namespace quillmet

#endif  // QUILLMET_DAY_TRAFFIC_RECORDS_H_
