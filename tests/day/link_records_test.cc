/*
 * Checks a bounded list that keeps one record of calls and sessions per address, and the folding
 * of several days' records into the last contact of a period. The counting calls create a record
 * for a new address and return false once there is no room for one. Folding works on plain records
 * outside the list, and its result depends on taking the days from the oldest to the newest.
 */
#include "day/link_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmet {
namespace {

// Lists the addresses in the order forEach visits them. The fields print as signed numbers, so a
// node of 65533 appears as -3.
std::vector<std::string> addressesOf(const LinkRecordList& links) {
  std::vector<std::string> addresses;
  links.forEach([&addresses](const LinkRecord& record) {
    const FtnAddress& a = record.address;
    addresses.push_back(std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" +
                        std::to_string(a.node) + "." + std::to_string(a.point));
  });
  return addresses;
}

TEST(LinkRecords, OneRecordPerAddressInAddressOrder) {
  LinkRecordList links;
  // Each number compares as unsigned 16 bits, as the traffic table's order does.
  const FtnAddress added[] = {{2, 5020, 52, 0}, {1, 234, 56, 0},  {2, 5020, 52, 7},
                              {2, 450, 1024, 0}, {2, 5020, 52, 0}, {-1, 1, 1, 0},
                              {0, 0, 0, 0},      {2, 5020, -3, 0}};
  for (const FtnAddress& address : added) ASSERT_TRUE(links.countCall(address));
  // Compared as unsigned, node -3 is 65533 and follows 52, and zone -1 is 65535 and comes last.
  // The eight calls name seven addresses, since 2:5020/52.0 occurs twice.
  const std::vector<std::string> expected = {"0:0/0.0",       "1:234/56.0",    "2:450/1024.0",
                                             "2:5020/52.0",   "2:5020/52.7",   "2:5020/-3.0",
                                             "-1:1/1.0"};
  EXPECT_EQ(addressesOf(links), expected);
  EXPECT_EQ(links.count(), 7u);
  EXPECT_EQ(links.recordFor({2, 5020, 52, 0})->calls, 2);
}

TEST(LinkRecords, CountsSessionsByTheirEndMessage) {
  LinkRecordList links;
  const FtnAddress address{2, 5020, 52, 0};
  links.countSession(address, true, 3);
  links.countSession(address, false, 3);
  links.countSession(address, false, 0);
  // The session itself still counts: the incoming total becomes 3, while only two incoming
  // sessions have an end message.
  links.countSession(address, false, -1);  // no end message known
  links.countAbandonedSession(address);
  links.countCall(address);
  links.countCall(address);
  links.countAnsweredCall(address);
  const LinkRecord& record = *links.recordFor(address);
  EXPECT_EQ(record.outgoingSessions, 1);
  EXPECT_EQ(record.incomingSessions, 3);
  // An abandoned session has its own counter and raises neither of the two totals above.
  EXPECT_EQ(record.abandonedSessions, 1);
  EXPECT_EQ(record.sessionsEndedBy(0), 1);
  EXPECT_EQ(record.sessionsEndedBy(1), 0);
  EXPECT_EQ(record.sessionsEndedBy(3), 2);
  EXPECT_EQ(record.sessionsEndedBy(27), 0);
  // Calls less answered calls: 2 - 1 = 1.
  EXPECT_EQ(record.failedCalls(), 1);
}

TEST(LinkRecords, RefusesAddressesBeyondItsRoom) {
  LinkRecordList links;
  for (std::size_t i = 0; i < LinkRecordList::kMaxRecords; ++i) {
    // Splitting the index over node and point keeps each address distinct: 300 gives node 1, point
    // 44. A repeated address would reuse a record and the list would not fill up.
    const FtnAddress address{1, 1, static_cast<std::int16_t>(i / 256),
                             static_cast<std::int16_t>(i % 256)};
    ASSERT_TRUE(links.countCall(address)) << i;
  }
  const FtnAddress oneMore{2, 2, 2, 2};
  EXPECT_FALSE(links.countCall(oneMore));
  EXPECT_FALSE(links.countSession(oneMore, false, 0));
  // A refused count must leave no record behind, and the lookup must not create one.
  EXPECT_EQ(links.recordFor(oneMore), nullptr);
  EXPECT_EQ(links.count(), LinkRecordList::kMaxRecords);
  // The addresses it holds still count.
  EXPECT_TRUE(links.countAnsweredCall({1, 1, 0, 0}));
  EXPECT_EQ(links.recordFor({1, 1, 0, 0})->answeredCalls, 1);
}

}  // namespace
}  // namespace quillmet

namespace quillmet {
namespace {

// A day's record: its sessions held, the failures that end it, and its
// last times.
LinkRecord dayOf(std::int32_t sessions, std::int32_t streak, std::int64_t lastSession = 0,
                 std::int64_t lastFailedCall = 0) {
  LinkRecord day;
  // The sessions are all booked as incoming, so the cases below recognise a day with contact by
  // that counter alone.
  day.incomingSessions = sessions;
  day.failureStreak = streak;
  day.lastSessionTime = lastSession;
  day.lastFailedCallTime = lastFailedCall;
  return day;
}

TEST(LinkRecords, FoldsTheLastContactOfTheDaysInDayOrder) {
  const struct {
    const char* name;
    std::vector<LinkRecord> days;  // the oldest first
    // A day without sessions adds its streak to the period's: 1 + 3 + 2 = 6. A day with a session
    // discards the earlier failures, so 4 followed by such a day with a streak of 2 leaves 2.
    std::int32_t streak;
    // A time of 0 means there was none that day and must not replace an earlier time: 100 stays
    // through two days without a session.
    std::int64_t lastSession;
    std::int64_t lastFailedCall;
  } cases[] = {
      {"failures on the last days add up",
       {dayOf(2, 1, 100, 150), dayOf(0, 3, 0, 250), dayOf(0, 2, 0, 390)}, 6, 100, 390},
      {"a day with a session replaces the streak with its own",
       {dayOf(0, 4, 0, 50), dayOf(1, 0, 180, 120)}, 0, 180, 120},
      {"a day with a session and failures after it",
       {dayOf(0, 4, 0, 50), dayOf(1, 2, 180, 190)}, 2, 180, 190},
      {"a day without contact keeps the streak",
       {dayOf(0, 3, 0, 40), dayOf(0, 0), dayOf(0, 0)}, 3, 0, 40},
      {"seen only on the first day", {dayOf(1, 0, 70), dayOf(0, 0), dayOf(0, 0)}, 0, 70, 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    LinkRecord period;
    // The period is updated in place, starting from an empty record. Taking the third case's days
    // in reverse would give a streak of 2 + 4 = 6 where 2 is right.
    for (const LinkRecord& day : testCase.days) foldLastContact(period, day);
    EXPECT_EQ(period.failureStreak, testCase.streak);
    EXPECT_EQ(period.lastSessionTime, testCase.lastSession);
    EXPECT_EQ(period.lastFailedCallTime, testCase.lastFailedCall);
  }
}

}  // namespace
}  // namespace quillmet
