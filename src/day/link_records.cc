/*
 * Keeps one record per address and finds it through an open-addressed hash table of record
 * numbers. The counting and noting methods go through recordFor, which creates a missing record,
 * and they return false when the list is full. Sessions held reset a link's failure streak, while
 * failed calls, failed contacts and abandoned sessions lengthen it, so events must arrive in time
 * order. addList joins a later list to this one by the same lookup, and foldLastContact carries
 * the streak across.
 */
#include "day/link_records.h"

#include <algorithm>
#include <utility>

namespace quillmet {

namespace {

// Packs the address into one number with zone highest, so comparing keys compares zone, net, node
// and point in turn. The casts to unsigned stop a negative field from spreading ones over the
// higher fields; a field of -1 therefore sorts as 65535, after the positive ones.
std::uint64_t addressOrderKey(const FtnAddress& address) {
  return std::uint64_t{static_cast<std::uint16_t>(address.zone)} << 48 |
         std::uint64_t{static_cast<std::uint16_t>(address.net)} << 32 |
         std::uint64_t{static_cast<std::uint16_t>(address.node)} << 16 |
         std::uint64_t{static_cast<std::uint16_t>(address.point)};
}

std::size_t slotOf(std::uint64_t key, std::size_t slotCount) {
  // The mask works as a remainder only because the slot count is a power of two: it starts at 64
  // and doubles.
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & (slotCount - 1);
}

constexpr std::size_t kFirstSlotCount = 64;

}  // namespace

LinkRecord* LinkRecordList::recordFor(const FtnAddress& address) {
  // Repeated calls for one address skip the hashing. The size test covers a list that is still
  // empty.
  if (lastFound_ < records_.size() && records_[lastFound_].address == address) {
    return &records_[lastFound_];
  }
  const std::uint64_t key = addressOrderKey(address);
  if (slots_.empty()) slots_.assign(kFirstSlotCount, 0);
  std::size_t slot = slotOf(key, slots_.size());
  // A slot holds a record's index plus 1, leaving 0 to mean empty. The search wraps at the table's
  // end and must meet an empty slot, since the table is never left more than half full.
  for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
    lastFound_ = slots_[slot] - 1;
    LinkRecord& record = records_[lastFound_];
    if (record.address == address) return &record;
  }
  // Tested only after the search, so a full list still finds and counts the addresses it already
  // has.
  if (records_.size() >= kMaxRecords) return nullptr;
  records_.emplace_back().address = address;
  slots_[slot] = static_cast<std::uint32_t>(records_.size());
  // The 33rd record makes 66 > 64, so the table grows to 128 slots. Positions depend on the slot
  // count, so each record is placed anew.
  if (2 * records_.size() > slots_.size()) {
    // Twice the room, every record in its new slot.
    std::vector<std::uint32_t> grown(2 * slots_.size(), 0);
    for (std::size_t index = 0; index < records_.size(); ++index) {
      std::size_t to = slotOf(addressOrderKey(records_[index].address), grown.size());
      while (grown[to] != 0) to = (to + 1) & (grown.size() - 1);
      grown[to] = static_cast<std::uint32_t>(index + 1);
    }
    slots_ = std::move(grown);
  }
  // The search may have left this at another record it passed on the way.
  lastFound_ = records_.size() - 1;
  return &records_.back();
}

std::vector<std::uint32_t> LinkRecordList::addressOrder() const {
  std::vector<std::uint32_t> order(records_.size());
  for (std::size_t index = 0; index < order.size(); ++index) {
    order[index] = static_cast<std::uint32_t>(index);
  }
  // Sorts indexes rather than records, because the slots refer to records by position.
  std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
    return addressOrderKey(records_[a].address) < addressOrderKey(records_[b].address);
  });
  return order;
}

bool LinkRecordList::countCall(const FtnAddress& called) {
  LinkRecord* record = recordFor(called);
  if (record == nullptr) return false;
  countOne(record->calls);
  return true;
}

bool LinkRecordList::countAnsweredCall(const FtnAddress& called) {
  LinkRecord* record = recordFor(called);
  if (record == nullptr) return false;
  countOne(record->answeredCalls);
  return true;
}

bool LinkRecordList::countSession(const FtnAddress& remote, bool outgoing, int sessionEnd) {
  LinkRecord* record = recordFor(remote);
  if (record == nullptr) return false;
  countOne(outgoing ? record->outgoingSessions : record->incomingSessions);
  // A negative sessionEnd still counts the session but no ending. Otherwise the list grows just
  // far enough: index 4 on an empty list gives five entries, the first four 0.
  if (sessionEnd >= 0) {
    const auto index = static_cast<std::size_t>(sessionEnd);
    if (record->endings.size() <= index) record->endings.resize(index + 1);
    countOne(record->endings[index]);
  }
  return true;
}

bool LinkRecordList::countAbandonedSession(const FtnAddress& remote) {
  LinkRecord* record = recordFor(remote);
  if (record == nullptr) return false;
  countOne(record->abandonedSessions);
  countOne(record->failureStreak);
  return true;
}

bool LinkRecordList::noteSessionHeld(const FtnAddress& remote, std::int64_t time) {
  LinkRecord* record = recordFor(remote);
  if (record == nullptr) return false;
  // The later time wins, so a time that runs backwards in the log does not move the last session
  // back.
  record->lastSessionTime = std::max(record->lastSessionTime, time);
  record->failureStreak = 0;
  return true;
}

bool LinkRecordList::noteFailedCall(const FtnAddress& called, std::int64_t time) {
  LinkRecord* record = recordFor(called);
  if (record == nullptr) return false;
  record->lastFailedCallTime = std::max(record->lastFailedCallTime, time);
  countOne(record->failureStreak);
  return true;
}

void LinkRecordList::withdrawFailedCall(const FtnAddress& called,
                                        std::int64_t earlierFailedCallTime) {
  LinkRecord* record = recordFor(called);
  if (record == nullptr) return;
  // The record holds only its latest failed call, so the caller has to supply the time that stood
  // before it. The streak loses one, which undoes noteFailedCall only if no session reset it in
  // between.
  record->lastFailedCallTime = earlierFailedCallTime;
  record->failureStreak = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(record->failureStreak) - 1u);
}

bool LinkRecordList::noteFailedContact(const FtnAddress& called) {
  LinkRecord* record = recordFor(called);
  if (record == nullptr) return false;
  countOne(record->failureStreak);
  return true;
}

void foldLastContact(LinkRecord& period, const LinkRecord& laterDay) {
  period.lastSessionTime = std::max(period.lastSessionTime, laterDay.lastSessionTime);
  period.lastFailedCallTime = std::max(period.lastFailedCallTime, laterDay.lastFailedCallTime);
  // A later day with sessions has its own streak, which replaces the earlier one; without sessions
  // the failures run on. With 3 before and 2 on the later day, the result is 2 in the first case
  // and 5 in the second.
  if (laterDay.sessions() != 0) {
    period.failureStreak = laterDay.failureStreak;
  } else {
    period.failureStreak = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(period.failureStreak) +
        static_cast<std::uint32_t>(laterDay.failureStreak));
  }
}

namespace {

// Adds as unsigned so that an overflow wraps instead of being undefined.
void addCount(std::int32_t& count, std::int32_t added) {
  count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) +
                                    static_cast<std::uint32_t>(added));
}

}  // namespace

// On false, the records already handled stay added, so the list is then a partial sum. Endings are
// added by index, so both lists must number the session-end messages alike.
bool LinkRecordList::addList(const LinkRecordList& later) {
  for (const LinkRecord& added : later.records_) {
    LinkRecord* record = recordFor(added.address);
    if (record == nullptr) return false;
    addCount(record->calls, added.calls);
    addCount(record->answeredCalls, added.answeredCalls);
    addCount(record->incomingSessions, added.incomingSessions);
    addCount(record->outgoingSessions, added.outgoingSessions);
    addCount(record->abandonedSessions, added.abandonedSessions);
    if (record->endings.size() < added.endings.size()) record->endings.resize(added.endings.size());
    for (std::size_t index = 0; index < added.endings.size(); ++index) {
      addCount(record->endings[index], added.endings[index]);
    }
    foldLastContact(*record, added);
  }
  return true;
}

}  // namespace quillmet
