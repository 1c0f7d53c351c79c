#include "day/traffic_records.h"

#include <cstring>
#include <new>

namespace quillmet {

namespace {

// At most 31 bytes of each string, followed by zeros.
void copyMailerStrings(TrafficRecord& record, const TrafficLine& line) {
  record.mailer = line.mailer;
  record.mailer.name[kMailerStringSize - 1] = '\0';
  record.mailer.version[kMailerStringSize - 1] = '\0';
  record.mailer.info[kMailerStringSize - 1] = '\0';
}

// Bytes per second as a percentage of a tenth of the line speed.
std::int64_t sessionEfficiency(std::int64_t bytes, std::int64_t transferSeconds,
                               std::int64_t connectSpeed) {
  return bytes * 1000 / (transferSeconds * connectSpeed);
}

// A mean weighted by bytes: (efficiency × bytes + mean × weight) / total.
// Absurd counts, billions of bytes at a speed of 1, carry the products past
// 64 bits; they wrap, as the machine's arithmetic does, instead of
// overflowing.
std::int16_t weightedMean(std::int64_t efficiency, std::int64_t bytes, std::int64_t mean,
                          std::int64_t weight, std::int64_t total) {
  const std::uint64_t sum =
      static_cast<std::uint64_t>(efficiency) * static_cast<std::uint64_t>(bytes) +
      static_cast<std::uint64_t>(mean) * static_cast<std::uint64_t>(weight);
  // The one quotient that does not fit, INT64_MIN / -1, wraps too.
  const std::int64_t quotient =
      total == -1 ? static_cast<std::int64_t>(0 - sum) : static_cast<std::int64_t>(sum) / total;
  return static_cast<std::int16_t>(quotient);
}

std::uint64_t addressKey(const FtnAddress& address) {
  return std::uint64_t{static_cast<std::uint16_t>(address.zone)} << 48 |
         std::uint64_t{static_cast<std::uint16_t>(address.net)} << 32 |
         std::uint64_t{static_cast<std::uint16_t>(address.node)} << 16 |
         std::uint64_t{static_cast<std::uint16_t>(address.point)};
}

}  // namespace

// The address's slot of the table, or the empty one where it would go;
// null when the table is full.
TrafficRecordList::Hint* TrafficRecordList::hintFor(std::uint64_t key) const {
  std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 53) % kHintSlots;
  for (std::size_t probes = 0; probes < kHintSlots; ++probes) {
    Hint& hint = lastFound_[slot];
    if (hint.record == 0 || hint.key == key) return &hint;
    slot = (slot + 1) % kHintSlots;
  }
  return nullptr;
}

int TrafficRecordList::findTrafficRecord(const FtnAddress& address) const {
  const std::uint64_t key = addressKey(address);
  Hint* hint = hintFor(key);
  if (hint != nullptr && hint->record != 0 && hint->record <= records.size() &&
      records[hint->record - 1u].address == address) {
    return hint->record - 1;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].address == address) {
      if (hint != nullptr) *hint = {key, static_cast<std::uint16_t>(i + 1)};
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool TrafficRecordList::recordTraffic(const TrafficLine& line) {
  const std::int64_t bytes = std::int64_t{line.bytesSent} + line.bytesReceived;
  const std::int64_t divisor = std::int64_t{line.transferSeconds} * line.connectSpeed;
  const std::int64_t total = totalBytes + bytes;
  // The line's own efficiency, which both means take.
  const std::int64_t efficiency = divisor != 0 ? bytes * 1000 / divisor : 0;
  if (divisor != 0 && total != 0) {
    averageEfficiency = weightedMean(efficiency, bytes, averageEfficiency, totalBytes, total);
  }
  totalBytes = total;

  const int index = findTrafficRecord(line.address);
  if (index >= 0) {
    TrafficRecord& record = records[static_cast<std::size_t>(index)];
    record.sessions = static_cast<std::int16_t>(record.sessions + 1);
    if (line.transferSeconds != 0) {
      const std::int64_t old = std::int64_t{record.bytesReceived} + record.bytesSent;
      const std::int64_t weight = old + bytes;
      if (weight != 0) {
        const std::int64_t own =
            divisor != 0 ? efficiency
                         : sessionEfficiency(bytes, line.transferSeconds, line.connectSpeed);
        record.efficiency = weightedMean(own, bytes, record.efficiency, old, weight);
      }
    }
    record.bytesReceived = addWrapping(record.bytesReceived, line.bytesReceived);
    record.bytesSent = addWrapping(record.bytesSent, line.bytesSent);
    record.transferSeconds = addWrapping(record.transferSeconds, line.transferSeconds);
    record.onlineSeconds = addWrapping(record.onlineSeconds, line.onlineSeconds);
    if (record.maxSpeed < line.connectSpeed) record.maxSpeed = line.connectSpeed;
    copyMailerStrings(record, line);
    return true;
  }

  if (records.size() >= kMaxRecords) return false;
  TrafficRecord record;
  record.address = line.address;
  record.bytesReceived = line.bytesReceived;
  record.bytesSent = line.bytesSent;
  record.transferSeconds = line.transferSeconds;
  record.onlineSeconds = line.onlineSeconds;
  record.maxSpeed = line.connectSpeed;
  record.sessions = 1;
  copyMailerStrings(record, line);
  if (line.transferSeconds != 0 && bytes != 0) {
    record.efficiency = static_cast<std::int16_t>(
        sessionEfficiency(bytes, line.transferSeconds, line.connectSpeed));
  }
  try {
    records.push_back(record);
    const std::uint64_t key = addressKey(record.address);
    if (Hint* hint = hintFor(key)) *hint = {key, static_cast<std::uint16_t>(records.size())};
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace quillmet
