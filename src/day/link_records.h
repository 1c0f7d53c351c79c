// Calls and sessions per remote address, and how the sessions ended: the
// figures of the link report, which the session accounting fills.
#ifndef QUILLMET_DAY_LINK_RECORDS_H_
#define QUILLMET_DAY_LINK_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "day/ftn_address.h"

namespace quillmet {

struct LinkRecord {
  FtnAddress address;
  std::int32_t calls = 0;          // outgoing-call lines that named the address
  std::int32_t answeredCalls = 0;  // of them, those the modem's CONNECT answered
  std::int32_t incomingSessions = 0;
  std::int32_t outgoingSessions = 0;
  // CONNECT lines not followed by the session-start line.
  std::int32_t abandonedSessions = 0;
  // Sessions by the end message they ended with: the count for each
  // session-end template, by its index in the category; missing at the
  // end for templates that no session of the address ended with.
  std::vector<std::int32_t> endings;
  // Calendar times within the days read, 0 for none: the end line of the
  // last session held up to it, and the last call that failed.
  std::int64_t lastSessionTime = 0;
  std::int64_t lastFailedCallTime = 0;
  // The failed calls and abandoned sessions since the last session held up
  // to its end line: 0 when the last contact went well.
  std::int32_t failureStreak = 0;

  std::int32_t failedCalls() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(calls) -
                                     static_cast<std::uint32_t>(answeredCalls));
  }
  std::int32_t sessionsEndedBy(std::size_t sessionEnd) const {
    return sessionEnd < endings.size() ? endings[sessionEnd] : 0;
  }
  std::int32_t sessions() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(incomingSessions) +
                                     static_cast<std::uint32_t>(outgoingSessions));
  }
};

// Folds the last contact of a later day into that of the days before it,
// for a period read day by day in day order: the latest times, and the
// failures that end the period. A day without contact keeps the streak; a
// day that held a session ends the streak before its own failures; a day
// of failures alone adds them to it. The counts are summed apart.
void foldLastContact(LinkRecord& period, const LinkRecord& laterDay);

// Counts grow by one and wrap at 32 bits like every counter of the day.
inline void countOne(std::int32_t& count) {
  count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
}

// The records of the remote addresses, one per address, shown in address
// order (zone, net, node, point, each as an unsigned 16-bit number).
class LinkRecordList {
 public:
  // More addresses than any station talks to; a log that names more is
  // not a station's, and the list refuses them rather than grow without
  // bound.
  static constexpr std::size_t kMaxRecords = 65535;

  // The record of the address, made when there is none; nullptr when a new
  // one cannot be stored.
  LinkRecord* recordFor(const FtnAddress& address);

  // Each false when the record cannot be stored.
  bool countCall(const FtnAddress& called);
  bool countAnsweredCall(const FtnAddress& called);
  // A session held up to its end line, and which session-end template that
  // line matched (-1: none).
  bool countSession(const FtnAddress& remote, bool outgoing, int sessionEnd);
  bool countAbandonedSession(const FtnAddress& remote);
  // The last contact: a session held up to its end line at that time ends
  // the failure streak; a failed call or an abandoned session lengthens it.
  // A call counts as failed until its answer withdraws it, with the time
  // of the call that failed before it.
  bool noteSessionHeld(const FtnAddress& remote, std::int64_t time);
  bool noteFailedCall(const FtnAddress& called, std::int64_t time);
  void withdrawFailedCall(const FtnAddress& called, std::int64_t earlierFailedCallTime);
  // A contact that failed after the call was answered.
  bool noteFailedContact(const FtnAddress& called);

  // Adds the counts of another list, a later day's, address by address.
  // False when a new record cannot be stored.
  bool addList(const LinkRecordList& later);

  // Every record, in address order.
  template <typename Visit>
  void forEach(Visit visit) const {
    for (const std::uint32_t index : addressOrder()) visit(records_[index]);
  }
  std::size_t count() const { return records_.size(); }

 private:
  std::vector<std::uint32_t> addressOrder() const;

  std::vector<LinkRecord> records_;  // in order of first appearance
  // An open-addressed table from address to record index + 1 (0: an empty
  // slot), never more than half full, so that a busy day finds each
  // address in a step or two.
  std::vector<std::uint32_t> slots_;
  // The record found last: a call, its answer and its session name the
  // same address one after the other.
  std::size_t lastFound_ = 0;
};

}  // namespace quillmet

#endif  // QUILLMET_DAY_LINK_RECORDS_H_
