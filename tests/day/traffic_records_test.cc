#include "day/traffic_records.h"

#include <gtest/gtest.h>

#include <cstring>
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

TrafficLine line(FtnAddress address, std::int32_t sent, std::int32_t received,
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

TEST(TrafficRecordList, NoTransferTimeLeavesEfficiencyButCountsTheRest) {
  TrafficRecordList list;
  const FtnAddress address{1, 2, 3, 0};
  ASSERT_TRUE(list.recordTraffic(line(address, 500, 500, 0, 2400)));
  EXPECT_EQ(list.records[0].efficiency, 0);
  ASSERT_TRUE(list.recordTraffic(line(address, 1000, 0, 10, 1250)));
  EXPECT_EQ(list.records[0].efficiency, 40);  // (80 * 1000 + 0 * 1000) / 2000
  ASSERT_TRUE(list.recordTraffic(line(address, 700, 300, 0, 9600)));
  EXPECT_EQ(list.records[0].efficiency, 40);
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

TEST(TrafficRecordList, LastSessionsMailerStringsAreKeptCutTo31) {
  TrafficRecordList list;
  const std::string longName(40, 'n');
  ASSERT_TRUE(list.recordTraffic(line({1, 1, 1, 0}, 10, 10, 1, 9600, "First")));
  ASSERT_TRUE(list.recordTraffic(line({1, 1, 1, 0}, 10, 10, 1, 9600, longName.c_str())));
  EXPECT_EQ(std::string(list.records[0].mailer.name), std::string(31, 'n'));
  for (std::size_t i = 31; i < kMailerStringSize; ++i) EXPECT_EQ(list.records[0].mailer.name[i], '\0');
}

TEST(TrafficRecordList, MailerStringsAreKeptUpTo31Bytes) {
  // A string of 31 bytes fills its buffer but for the last byte; a longer
  // one is cut there.
  const std::string full(kMailerStringSize - 1, 'n');
  TrafficRecordList list;
  TrafficLine traffic = line({1, 1, 1, 0}, 10, 10, 1, 9600);
  setMailerString(traffic.mailer.name, full + "overflow");
  setMailerString(traffic.mailer.version, "2.33");
  ASSERT_TRUE(list.recordTraffic(traffic));
  ASSERT_TRUE(list.recordTraffic(traffic));
  const TrafficRecord& record = list.records[0];
  EXPECT_EQ(mailerText(record.mailer.name), full);
  EXPECT_EQ(mailerText(record.mailer.version), "2.33");
  EXPECT_EQ(mailerText(record.mailer.info), "info");
  EXPECT_EQ(record.mailer.version[4], '\0');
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
