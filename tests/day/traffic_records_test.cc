#include "day/traffic_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace quillmet {
namespace {

TEST(FtnAddress, Parse) {
  struct Case {
    const char* text;
    bool result;
    FtnAddress expected;
  };
  const FtnAddress before{9, 9, 9, 9};
  const Case cases[] = {
      {"1:234/56", true, {1, 234, 56, 0}},
      {"1:234/56.7,", true, {1, 234, 56, 7}},
      {"1:234/56.", true, {1, 234, 56, 0}},
      {"2:5020/52 extra", true, {2, 5020, 52, 0}},
      {"2:5020/52.3\r", true, {2, 5020, 52, 3}},
      {"1:234 ", false, {1, 234, 9, 0}},
      {"x1:234/56", false, {9, 9, 9, 0}},
      {" 1:234/56", false, {9, 9, 9, 0}},
      {"2:5020/52.1@fidonet", false, {2, 5020, 52, 1}},
      {"2:5020/52@fidonet", false, {2, 5020, 52, 0}},
      {"1:/5", false, {1, 9, 9, 0}},
      {"70000:1/2", true, {static_cast<std::int16_t>(70000 - 65536), 1, 2, 0}},
      {"1:40000/2", true, {1, static_cast<std::int16_t>(40000 - 65536), 2, 0}},
      {"", false, {9, 9, 9, 0}},
  };
  for (const Case& c : cases) {
    FtnAddress address = before;
    EXPECT_EQ(parseFtnAddress(c.text, address), c.result) << c.text;
    EXPECT_EQ(address, c.expected) << c.text;
  }
}

TrafficLine line(FtnAddress address, std::int64_t sent, std::int64_t received,
                 std::int32_t transfer, std::int32_t speed, const char* mailer = "Mailer") {
  TrafficLine traffic;
  traffic.address = address;
  traffic.bytesSent = sent;
  traffic.bytesReceived = received;
  traffic.transferSeconds = transfer;
  traffic.onlineSeconds = transfer + 10;
  traffic.connectSpeed = speed;
  setMailerString(traffic.mailer.name, mailer);
  setMailerString(traffic.mailer.version, "1.0");
  setMailerString(traffic.mailer.info, "info");
  return traffic;
}

TEST(TrafficRecordList, FirstLineCreatesRecordWithItsEfficiency) {
  TrafficRecordList list;
  // 2880 bytes in 10 s at 28800 bps: 2880 * 1000 / 288000 = 10 %.
  ASSERT_TRUE(list.recordTraffic(line({2, 5020, 1, 0}, 1880, 1000, 10, 28800)));
  ASSERT_EQ(list.count(), 1);
  const TrafficRecord& record = list.records[0];
  EXPECT_EQ(record.sessions, 1);
  EXPECT_EQ(record.efficiency, 10);
  EXPECT_EQ(record.bytesSent, 1880);
  EXPECT_EQ(record.bytesReceived, 1000);
  EXPECT_EQ(record.transferSeconds, 10);
  EXPECT_EQ(record.onlineSeconds, 20);
  EXPECT_EQ(record.maxSpeed, 28800);
  EXPECT_STREQ(record.mailer.name, "Mailer");
  EXPECT_EQ(list.totalBytes, 2880);
  EXPECT_EQ(list.averageEfficiency, 10);
}

TEST(TrafficRecordList, EfficiencyIsTrafficWeighted) {
  TrafficRecordList list;
  const FtnAddress address{1, 2, 3, 0};
  // 1000 bytes, 10 s, 1250 bps gives 1000 * 1000 / 12500 = 80.
  ASSERT_TRUE(list.recordTraffic(line(address, 1000, 0, 10, 1250)));
  // 3000 bytes, 10 s, 3000 bps gives 3000 * 1000 / 30000 = 100.
  ASSERT_TRUE(list.recordTraffic(line(address, 0, 3000, 10, 3000)));
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.records[0].efficiency, 95);
  EXPECT_EQ(list.records[0].sessions, 2);
  EXPECT_EQ(list.averageEfficiency, 95);
  EXPECT_EQ(list.totalBytes, 4000);
}

// A line without transfer time has no efficiency of its own: its bytes
// count, but not in the means, which take only the lines that have one.
TEST(TrafficRecordList, NoTransferTimeLeavesEfficiencyButCountsTheRest) {
  TrafficRecordList list;
  const FtnAddress address{1, 2, 3, 0};
  ASSERT_TRUE(list.recordTraffic(line(address, 500, 500, 0, 2400)));
  EXPECT_EQ(list.records[0].efficiency, 0);
  EXPECT_EQ(list.averageEfficiency, 0);
  ASSERT_TRUE(list.recordTraffic(line(address, 1000, 0, 10, 1250)));
  EXPECT_EQ(list.records[0].efficiency, 80);
  EXPECT_EQ(list.averageEfficiency, 80);
  ASSERT_TRUE(list.recordTraffic(line(address, 700, 300, 0, 9600)));
  EXPECT_EQ(list.records[0].efficiency, 80);
  EXPECT_EQ(list.averageEfficiency, 80);
  EXPECT_EQ(list.totalBytes, 3000);
  EXPECT_EQ(list.records[0].sessions, 3);
  EXPECT_EQ(list.records[0].bytesSent, 2200);
  EXPECT_EQ(list.records[0].bytesReceived, 800);
  EXPECT_EQ(list.records[0].maxSpeed, 9600);
}

TEST(TrafficRecordList, ZeroBytesOnNewAddressGiveZeroEfficiency) {
  TrafficRecordList list;
  ASSERT_TRUE(list.recordTraffic(line({1, 1, 1, 0}, 0, 0, 30, 9600)));
  EXPECT_EQ(list.records[0].efficiency, 0);
  EXPECT_EQ(list.averageEfficiency, 0);
}

TEST(TrafficRecordList, MaxSpeedIsTheHighest) {
  TrafficRecordList list;
  for (std::int32_t speed : {14400, 28800, 9600}) {
    ASSERT_TRUE(list.recordTraffic(line({1, 1, 1, 0}, 10, 10, 1, speed)));
  }
  EXPECT_EQ(list.records[0].maxSpeed, 28800);
}

// The strings of a traffic line are its fields as the scan filled them; the
// record keeps at most 31 bytes of each, followed by zeros to the end, even
// of a field whose 32 bytes hold no NUL. The last line's strings replace
// those of the lines before.
TEST(TrafficRecordList, MailerStringsAreKeptCutTo31Bytes) {
  using Field = char (MailerStrings::*)[kMailerStringSize];
  const std::string unterminated(kMailerStringSize, 'x');
  const std::string full(kMailerStringSize - 1, 'x');
  const struct Case {
    const char* name;
    Field field;
    std::string bytes;  // the field of the last line, zeros after them
    bool earlierLine;   // a line of 32 other bytes in each field comes first
    std::string kept;
  } kCases[] = {
      {"name of a new record", &MailerStrings::name, unterminated, false, full},
      {"version of a new record", &MailerStrings::version, unterminated, false, full},
      {"info of a new record", &MailerStrings::info, unterminated, false, full},
      {"name of a record seen before", &MailerStrings::name, unterminated, true, full},
      {"info of a record seen before", &MailerStrings::info, unterminated, true, full},
      {"31 bytes and a NUL", &MailerStrings::version, full, false, full},
      {"a short one after a long one", &MailerStrings::name, "2.33", true, "2.33"},
  };
  for (const Case& c : kCases) {
    TrafficRecordList list;
    if (c.earlierLine) {
      TrafficLine earlier = line({1, 1, 1, 0}, 10, 10, 1, 9600);
      for (Field field : {&MailerStrings::name, &MailerStrings::version, &MailerStrings::info}) {
        std::memset(earlier.mailer.*field, 'e', kMailerStringSize);
      }
      ASSERT_TRUE(list.recordTraffic(earlier)) << c.name;
    }
    TrafficLine last = line({1, 1, 1, 0}, 10, 10, 1, 9600);
    std::memset(last.mailer.*c.field, 0, kMailerStringSize);
    std::memcpy(last.mailer.*c.field, c.bytes.data(), c.bytes.size());
    ASSERT_TRUE(list.recordTraffic(last)) << c.name;
    ASSERT_EQ(list.count(), 1) << c.name;
    const MailerStrings& kept = list.records[0].mailer;
    EXPECT_EQ(std::string(kept.*c.field, kMailerStringSize),
              c.kept + std::string(kMailerStringSize - c.kept.size(), '\0'))
        << c.name;
    // The other two strings are the last line's.
    for (Field field : {&MailerStrings::name, &MailerStrings::version, &MailerStrings::info}) {
      if (field == c.field) continue;
      EXPECT_EQ(std::string(kept.*field, kMailerStringSize),
                std::string(last.mailer.*field, kMailerStringSize))
          << c.name;
    }
  }
}

TEST(TrafficRecordList, LargeByteCountsWeighWithoutOverflow) {
  TrafficRecordList list;
  const FtnAddress address{1, 1, 1, 0};
  // 30,000,000 bytes at 90 %: 30e6 * 1000 / (1000 s * 333334 bps) = 90.
  ASSERT_TRUE(list.recordTraffic(line(address, 30000000, 0, 1000, 333334)));
  EXPECT_EQ(list.records[0].efficiency, 89);  // 30e9 / 333334000 truncates to 89
  ASSERT_TRUE(list.recordTraffic(line(address, 0, 30000000, 1000, 300000)));
  // (100 * 30e6 + 89 * 30e6) / 60e6 = 94
  EXPECT_EQ(list.records[0].efficiency, 94);
  EXPECT_EQ(list.averageEfficiency, 94);
  EXPECT_EQ(list.totalBytes, 60000000);
}

// A mean truncated at every line drifts below the lines' figures; the
// exact mean of the same lines does not. Four lines of 10 s each, of
// efficiencies 90, 99, 90 and 99 (1000 bytes at 1111 bps, 3000 at 3030,
// 1000 at 1111, 1000 at 1010): (90 + 297 + 90 + 99) * 1000 / 6000 = 96,
// where the running mean gives 90, 96, 94, 94.
TEST(TrafficRecordList, EfficiencyIsTheExactMeanOfTheLines) {
  struct Case {
    const char* name;
    FtnAddress addresses[4];
    std::int16_t efficiencies[2];  // of the first two records
  };
  const FtnAddress a{2, 5020, 1, 0};
  const FtnAddress b{2, 5020, 2, 0};
  const Case cases[] = {
      {"one address", {a, a, a, a}, {96, 0}},
      {"two addresses", {a, b, a, b}, {90, 99}},
  };
  for (const Case& c : cases) {
    TrafficRecordList list;
    ASSERT_TRUE(list.recordTraffic(line(c.addresses[0], 1000, 0, 10, 1111)));
    ASSERT_TRUE(list.recordTraffic(line(c.addresses[1], 0, 3000, 10, 3030)));
    ASSERT_TRUE(list.recordTraffic(line(c.addresses[2], 600, 400, 10, 1111)));
    ASSERT_TRUE(list.recordTraffic(line(c.addresses[3], 1000, 0, 10, 1010)));
    for (std::size_t i = 0; i < list.records.size(); ++i) {
      EXPECT_EQ(list.records[i].efficiency, c.efficiencies[i]) << c.name << " record " << i;
    }
    EXPECT_EQ(list.averageEfficiency, 96) << c.name;
    EXPECT_EQ(list.totalBytes, 6000) << c.name;
  }
}

// Byte counts beyond 32 bits: a line of three billion bytes, and an address
// whose day passes 4 GiB, keep their true sums.
TEST(TrafficRecordList, ByteCountsAreSixtyFourBits) {
  TrafficRecordList list;
  const FtnAddress address{2, 5020, 52, 0};
  // 3e9 bytes in 100000 s at 333334 bps: 3e12 / 33333400000 = 89 %.
  ASSERT_TRUE(list.recordTraffic(line(address, 3000000000, 0, 100000, 333334)));
  EXPECT_EQ(list.records[0].bytesSent, 3000000000);
  EXPECT_EQ(list.records[0].efficiency, 89);
  ASSERT_TRUE(list.recordTraffic(line(address, 1500000000, 2000000000, 100000, 333334)));
  EXPECT_EQ(list.records[0].bytesSent, 4500000000);
  EXPECT_EQ(list.records[0].bytesReceived, 2000000000);
  EXPECT_EQ(list.totalBytes, 6500000000);
  // 89 (3e9 bytes) and 104 (3.5e9 bytes): 631e9 / 6.5e9 = 97.
  EXPECT_EQ(list.records[0].efficiency, 97);
  EXPECT_EQ(list.averageEfficiency, 97);
}

// Sums of byte counts wrap at 64 bits, and so do the efficiency products of
// absurd lines, without overflow; the figures are then meaningless but
// defined.
TEST(TrafficRecordList, AbsurdCountsWrapWithoutOverflow) {
  TrafficRecordList list;
  const FtnAddress address{1, 1, 1, 0};
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  ASSERT_TRUE(list.recordTraffic(line(address, kMost, 1, 1, 1)));
  EXPECT_EQ(list.totalBytes, std::numeric_limits<std::int64_t>::min());
  ASSERT_TRUE(list.recordTraffic(line(address, kMost, kMost, 1, 1)));
  ASSERT_TRUE(list.recordTraffic(line(address, -1, 0, -1, 1)));
  EXPECT_EQ(list.records[0].bytesSent, -3);  // 2 x (2^63 - 1) - 1 in 64 bits
  EXPECT_EQ(list.records[0].sessions, 3);
}

TEST(TrafficRecordList, RecordsKeepOrderOfFirstAppearance) {
  TrafficRecordList list;
  ASSERT_TRUE(list.recordTraffic(line({2, 1, 1, 0}, 1, 1, 1, 1)));
  ASSERT_TRUE(list.recordTraffic(line({1, 1, 1, 0}, 1, 1, 1, 1)));
  ASSERT_TRUE(list.recordTraffic(line({2, 1, 1, 0}, 1, 1, 1, 1)));
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.records[0].address, (FtnAddress{2, 1, 1, 0}));
  EXPECT_EQ(list.findTrafficRecord({1, 1, 1, 0}), 1);
  EXPECT_EQ(list.findTrafficRecord({1, 1, 1, 1}), -1);
}

TEST(TrafficRecordList, The512thAddressCannotBeStored) {
  TrafficRecordList list;
  for (int node = 0; node < TrafficRecordList::kMaxRecords; ++node) {
    ASSERT_TRUE(list.recordTraffic(line({1, 1, static_cast<std::int16_t>(node), 0}, 1, 1, 1, 1)));
  }
  EXPECT_FALSE(list.recordTraffic(line({1, 1, 999, 0}, 1, 1, 1, 1)));
  EXPECT_EQ(list.count(), TrafficRecordList::kMaxRecords);
  // Known addresses are still counted.
  EXPECT_TRUE(list.recordTraffic(line({1, 1, 5, 0}, 1, 1, 1, 1)));
  EXPECT_EQ(list.records[5].sessions, 2);
}

}  // namespace
}  // namespace quillmet
