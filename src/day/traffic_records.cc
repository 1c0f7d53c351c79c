#include "day/traffic_records.h"

#include <cstring>
#include <limits>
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

// Bytes per second as a percentage of a tenth of the line speed, for a
// line with transfer time and speed. Wide, so that even a line of 2^63
// bytes keeps its figure.
Int128 sessionEfficiency(std::int64_t bytes, std::int32_t transferSeconds,
                         std::int32_t connectSpeed) {
  const std::int64_t divisor = std::int64_t{transferSeconds} * connectSpeed;
  // The usual case in 64 bits: bytes × 1000 fits for up to 2^53 bytes.
  constexpr std::int64_t kNarrowBytes = std::int64_t{1} << 53;
  if (bytes > -kNarrowBytes && bytes < kNarrowBytes) return bytes * 1000 / divisor;
  return Int128{bytes} * 1000 / divisor;
}

std::uint64_t addressKey(const FtnAddress& address) {
  return std::uint64_t{static_cast<std::uint16_t>(address.zone)} << 48 |
         std::uint64_t{static_cast<std::uint16_t>(address.net)} << 32 |
         std::uint64_t{static_cast<std::uint16_t>(address.node)} << 16 |
         std::uint64_t{static_cast<std::uint16_t>(address.point)};
}

}  // namespace

std::int16_t EfficiencyMean::value() const {
  const auto sum = static_cast<Int128>(weightedSum_);
  const auto bytes = static_cast<Int128>(bytes_);
  if (bytes == 0) return 0;
  // Most days need no more than 64 bits, and a 64-bit division is the
  // cheaper one.
  constexpr Int128 kLowest = std::numeric_limits<std::int64_t>::min();
  constexpr Int128 kHighest = std::numeric_limits<std::int64_t>::max();
  if (sum >= kLowest && sum <= kHighest && bytes > 0 && bytes <= kHighest) {
    return static_cast<std::int16_t>(static_cast<std::int64_t>(sum) /
                                     static_cast<std::int64_t>(bytes));
  }
  // The one quotient that does not fit, the lowest value over -1, wraps.
  const Int128 quotient = bytes == -1 ? static_cast<Int128>(0 - weightedSum_) : sum / bytes;
  return static_cast<std::int16_t>(quotient);
}

// The address's slot of the table, or the empty one where it would go;
// null when the table is full.
TrafficRecordList::Hint* TrafficRecordList::hintFor(std::uint64_t key) const {
  const std::size_t slots = lastFound_.size();
  if (slots == 0) return nullptr;
  // The table's size is a power of two.
  std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & (slots - 1);
  for (std::size_t probes = 0; probes < slots; ++probes) {
    Hint& hint = lastFound_[slot];
    if (hint.record == 0 || hint.key == key) return &hint;
    slot = (slot + 1) & (slots - 1);
  }
  return nullptr;
}

// Notes where the new record of an address is; at most half the table is
// taken, so that lookups stay short. Throws bad_alloc.
void TrafficRecordList::noteRecord(std::size_t index) {
  if (lastFound_.empty() || records.size() * 2 > lastFound_.size()) {
    std::vector<Hint> larger(lastFound_.empty() ? kFirstHintSlots : lastFound_.size() * 2);
    lastFound_.swap(larger);
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::uint64_t key = addressKey(records[i].address);
      if (Hint* hint = hintFor(key)) *hint = {key, static_cast<std::uint32_t>(i + 1)};
    }
    return;
  }
  const std::uint64_t key = addressKey(records[index].address);
  if (Hint* hint = hintFor(key)) *hint = {key, static_cast<std::uint32_t>(index + 1)};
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
      if (hint != nullptr) *hint = {key, static_cast<std::uint32_t>(i + 1)};
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool TrafficRecordList::recordTraffic(const TrafficLine& line) {
  const std::int64_t bytes = addWrapping(line.bytesSent, line.bytesReceived);
  // Only a line with transfer time and a speed has an efficiency of its
  // own; the others count for the bytes and times but not for the means.
  const bool hasEfficiency = line.transferSeconds != 0 && line.connectSpeed != 0;
  const Int128 efficiency =
      hasEfficiency ? sessionEfficiency(bytes, line.transferSeconds, line.connectSpeed) : 0;
  if (hasEfficiency) {
    efficiencyMean.add(efficiency, bytes);
    averageEfficiency = efficiencyMean.value();
  }
  totalBytes = addWrapping(totalBytes, bytes);

  const int index = findTrafficRecord(line.address);
  if (index >= 0) {
    TrafficRecord& record = records[static_cast<std::size_t>(index)];
    record.sessions = oneDay ? static_cast<std::int16_t>(record.sessions + 1)
                             : static_cast<std::int32_t>(addWrapping(record.sessions, 1));
    if (hasEfficiency) {
      record.efficiencyMean.add(efficiency, bytes);
      record.efficiency = record.efficiencyMean.value();
    }
    record.bytesReceived = addWrapping(record.bytesReceived, line.bytesReceived);
    record.bytesSent = addWrapping(record.bytesSent, line.bytesSent);
    record.transferSeconds = addWrapping(record.transferSeconds, line.transferSeconds);
    record.onlineSeconds = addWrapping(record.onlineSeconds, line.onlineSeconds);
    if (record.maxSpeed < line.connectSpeed) record.maxSpeed = line.connectSpeed;
    copyMailerStrings(record, line);
    return true;
  }

  if (oneDay && records.size() >= kMaxRecords) return false;
  TrafficRecord record;
  record.address = line.address;
  record.bytesReceived = line.bytesReceived;
  record.bytesSent = line.bytesSent;
  record.transferSeconds = line.transferSeconds;
  record.onlineSeconds = line.onlineSeconds;
  record.maxSpeed = line.connectSpeed;
  record.sessions = 1;
  copyMailerStrings(record, line);
  if (hasEfficiency) {
    record.efficiencyMean.add(efficiency, bytes);
    record.efficiency = record.efficiencyMean.value();
  }
  try {
    records.push_back(record);
    noteRecord(records.size() - 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool TrafficRecordList::addList(const TrafficRecordList& later) {
  efficiencyMean.add(later.efficiencyMean);
  averageEfficiency = efficiencyMean.value();
  totalBytes = addWrapping(totalBytes, later.totalBytes);
  for (const TrafficRecord& added : later.records) {
    const int index = findTrafficRecord(added.address);
    if (index < 0) {
      if (oneDay && records.size() >= kMaxRecords) return false;
      try {
        records.push_back(added);
        noteRecord(records.size() - 1);
      } catch (const std::bad_alloc&) {
        return false;
      }
      continue;
    }
    TrafficRecord& record = records[static_cast<std::size_t>(index)];
    record.sessions = oneDay ? static_cast<std::int16_t>(record.sessions + added.sessions)
                             : addWrapping(record.sessions, added.sessions);
    record.efficiencyMean.add(added.efficiencyMean);
    record.efficiency = record.efficiencyMean.value();
    record.bytesReceived = addWrapping(record.bytesReceived, added.bytesReceived);
    record.bytesSent = addWrapping(record.bytesSent, added.bytesSent);
    record.transferSeconds = addWrapping(record.transferSeconds, added.transferSeconds);
    record.onlineSeconds = addWrapping(record.onlineSeconds, added.onlineSeconds);
    if (record.maxSpeed < added.maxSpeed) record.maxSpeed = added.maxSpeed;
    record.mailer = added.mailer;
  }
  return true;
}

}  // namespace quillmet
