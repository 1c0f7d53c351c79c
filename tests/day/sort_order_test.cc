/*
 * Checks the orders in which traffic records can be sorted and the bytes-per-second rate behind
 * one of them. A one-letter key selects a name and a comparison function, and sortRecords applies
 * that function to a list. The cases build small lists by hand and read the sorted result back as
 * a string of node numbers.
 */
#include "day/sort_order.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmet {
namespace {

// The efficiency is stored as given and not derived from the bytes, so a case can choose it
// freely.
TrafficRecord record(FtnAddress address, std::int64_t sent, std::int64_t received,
                     std::int32_t transfer, std::int32_t online, std::int16_t sessions,
                     std::int16_t efficiency) {
  TrafficRecord r;
  r.address = address;
  r.bytesSent = sent;
  r.bytesReceived = received;
  r.transferSeconds = transfer;
  r.onlineSeconds = online;
  r.sessions = sessions;
  r.efficiency = efficiency;
  return r;
}

// The list is taken by value, so each key sorts a fresh copy and the caller's order stays as it
// was. Records are told apart by node alone, so nodes must differ within a list.
std::string orderOf(TrafficRecordList list, char key) {
  sortRecords(list, sortOrderFor(key).compare);
  std::string nodes;
  for (const TrafficRecord& r : list.records) nodes += std::to_string(r.address.node) + " ";
  return nodes;
}

TEST(SortOrder, EveryKeyIsAscendingWithTheAddressBreakingTies) {
  TrafficRecordList list;
  list.records = {
      record({2, 5020, 3, 0}, 500, 500, 10, 300, 2, 40),   // cps 100
      record({2, 5020, 1, 0}, 900, 100, 5, 100, 1, 90),    // cps 200
      record({1, 100, 2, 0}, 3000, 0, 0, 200, 3, 40),      // cps 0
      record({2, 5020, 4, 0}, 10, 0, 1, 300, 1, 10),       // cps 10
  };
  // The zone outranks the node, so 1:100/2 comes before 2:5020/1.
  EXPECT_EQ(orderOf(list, 'a'), "2 1 3 4 ");
  EXPECT_EQ(orderOf(list, 't'), "4 1 3 2 ");  // 1000 and 1000 tie: 2:5020/1 first
  EXPECT_EQ(orderOf(list, 'c'), "2 4 3 1 ");
  EXPECT_EQ(orderOf(list, 'o'), "1 2 3 4 ");
  EXPECT_EQ(orderOf(list, 's'), "1 4 3 2 ");
  // Nodes 2 and 3 tie at 40. Node 3 stands first in the list, so keeping the original order on a
  // tie would fail here; the lower zone has to win.
  EXPECT_EQ(orderOf(list, 'e'), "4 2 3 1 ");
}

// Traffic and rates beyond 32 bits order by their true values: a 32-bit
// sum would wrap 3e9 bytes below 1000, and a rate of 5e9 below 2e9.
TEST(SortOrder, TrafficAndCpsCompareInSixtyFourBits) {
  TrafficRecordList list;
  list.records = {
      record({1, 1, 1, 0}, 1500000000, 1500000000, 1000, 0, 1, 0),  // 3e9, cps 3e6
      record({1, 1, 2, 0}, 1000, 0, 1, 0, 1, 0),                     // 1000, cps 1000
      record({1, 1, 3, 0}, 5000000000, 0, 1, 0, 1, 0),               // 5e9, cps 5e9
      record({1, 1, 4, 0}, 2000000000, 0, 1, 0, 1, 0),               // 2e9, cps 2e9
  };
  EXPECT_EQ(orderOf(list, 't'), "2 4 1 3 ");
  // Node 1 moves ahead of node 4, unlike by traffic: its 3e9 bytes took 1000 seconds, a rate of
  // 3e6 against 2e9.
  EXPECT_EQ(orderOf(list, 'c'), "2 1 4 3 ");
  // Index 2 is still node 3, because the sorting above worked on copies.
  EXPECT_EQ(recordCps(list.records[2]), 5000000000);
}

TEST(SortOrder, AddressNumbersCompareUnsigned) {
  const TrafficRecord low = record({1, 1, 1, 0}, 0, 0, 0, 0, 0, 0);
  // A signed comparison would place net -1 before net 1 and turn both results round.
  const TrafficRecord high = record({1, -1, 1, 0}, 0, 0, 0, 0, 0, 0);  // net 65535
  EXPECT_LT(compareAddress(low, high), 0);
  EXPECT_GT(compareAddress(high, low), 0);
  EXPECT_EQ(compareAddress(low, low), 0);
  const TrafficRecord pointed = record({1, 1, 1, 1}, 0, 0, 0, 0, 0, 0);
  EXPECT_LT(compareAddress(low, pointed), 0);  // point 0 before every other point
}

TEST(SortOrder, KeyNames) {
  const std::pair<char, const char*> names[] = {
      {'a', "address"}, {'t', "traffic"}, {'c', "CPS"},
      {'o', "online time"}, {'s', "number of sessions"}, {'e', "efficiency"},
  };
  for (const auto& [key, name] : names) EXPECT_STREQ(sortOrderFor(key).name, name) << key;
}

TEST(SortOrder, CpsTruncatesAndIsZeroWithoutTransferTime) {
  EXPECT_EQ(recordCps(record({1, 1, 1, 0}, 999, 0, 10, 0, 1, 0)), 99);
  // Without transfer time the rate is defined as 0, which avoids a division by zero.
  EXPECT_EQ(recordCps(record({1, 1, 1, 0}, 999, 0, 0, 0, 1, 0)), 0);
  // Truncation goes toward zero, giving -99; rounding down would give -100.
  EXPECT_EQ(recordCps(record({1, 1, 1, 0}, -999, 0, 10, 0, 1, 0)), -99);
}

}  // namespace
}  // namespace quillmet
