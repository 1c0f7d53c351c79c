// The log generator, run as the benchmark runs it: its logs are
// reproducible, have the size asked for, carry the days asked for, speak the
// English messages of the example language, and the program analyses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lang/language_source.h"
#include "lang/matcher.h"
#include "support/program_run.h"

namespace quillmet::testing {
namespace {

struct LoggenResult {
  int exitCode = -1;
  std::string log;
  std::string err;
};

LoggenResult runLoggen(const std::vector<std::string>& arguments) {
  ScratchDirectory scratch;
  const std::string logPath = scratch.file("generated.log");
  std::vector<std::string> withOutput{"-o", logPath};
  withOutput.insert(withOutput.end(), arguments.begin(), arguments.end());
  const ProgramResult run = runCommand(loggenBinary(), withOutput);
  LoggenResult result;
  result.exitCode = run.exitCode;
  if (std::filesystem::exists(logPath)) result.log = readFile(logPath);
  result.err = run.err;
  return result;
}

// Runs the generator and insists that it succeeded.
std::string generate(const std::vector<std::string>& arguments) {
  const LoggenResult result = runLoggen(arguments);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  return result.log;
}

std::vector<std::string_view> splitLines(std::string_view log) {
  std::vector<std::string_view> lines;
  while (!log.empty()) {
    const std::size_t end = log.find('\n');
    lines.push_back(log.substr(0, end));
    log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
  }
  return lines;
}

bool isSeparator(std::string_view line) {
  return line.size() >= 10 && line.substr(0, 10) == std::string(10, '\xC4');
}

bool isTimeLine(std::string_view line) {
  return !line.empty() && line[0] >= '0' && line[0] <= '9';
}

// The date text at column 12, up to the blank that ends it.
std::string separatorDate(std::string_view line) {
  if (line.size() < 12) return "";
  std::string_view rest = line.substr(12);
  std::size_t end = rest.find(' ');
  end = rest.find(' ', end == std::string_view::npos ? end : end + 1);
  end = rest.find(' ', end == std::string_view::npos ? end : end + 1);
  return std::string(rest.substr(0, end));
}

// The lines of each day, after its separator. A separator that repeats
// the date before it is the mailer noting a restart within the day.
std::vector<std::vector<std::string_view>> days(std::string_view log) {
  std::vector<std::vector<std::string_view>> result;
  std::string date;
  for (std::string_view line : splitLines(log)) {
    if (isSeparator(line)) {
      if (separatorDate(line) != date) result.emplace_back();
      date = separatorDate(line);
    } else if (!result.empty()) {
      result.back().push_back(line);
    }
  }
  return result;
}

int digitsAt(std::string_view line, std::size_t column) {
  const char tens = line[column];
  const char ones = line[column + 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return -1;
  return (tens - '0') * 10 + (ones - '0');
}

// Seconds since midnight of a "hh:mm:ss" line; -1 when the field is not a time.
int secondOfDay(std::string_view line) {
  if (line.size() < 10 || line[2] != ':' || line[5] != ':' || line.substr(8, 2) != "  ") return -1;
  const int hour = digitsAt(line, 0);
  const int minute = digitsAt(line, 3);
  const int second = digitsAt(line, 6);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return -1;
  return hour * 3600 + minute * 60 + second;
}

TEST(LogGenerator, SeedDecidesTheBytes) {
  const std::vector<std::string> stations[] = {{"--size", "300K", "--days", "3"},
                                               {"--size", "2M", "--single-day"}};
  for (const std::vector<std::string>& arguments : stations) {
    std::vector<std::string> seven = arguments;
    seven.insert(seven.end(), {"--seed", "7"});
    std::vector<std::string> eight = arguments;
    eight.insert(eight.end(), {"--seed", "8"});

    const std::string first = generate(seven);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == generate(seven)) << "the same seed gave different logs";
    EXPECT_FALSE(first == generate(eight)) << "two seeds gave the same log";
  }
}

TEST(LogGenerator, SizeIsMetToWithinOneLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::size_t size;
  };
  const Case cases[] = {
      {{"--size", "10K", "--days", "1"}, 10 * 1024},
      {{"--size", "100000", "--days", "3"}, 100000},
      {{"--size", "1M", "--seed", "5"}, 1024 * 1024},
      {{"--size", "2MiB", "--single-day"}, 2 * 1024 * 1024},
      {{"--size", "777777", "--station", "hub", "--days", "7"}, 777777},
  };
  for (const Case& test : cases) {
    const std::string log = generate(test.arguments);
    std::size_t longestLine = 0;
    for (std::string_view line : splitLines(log)) longestLine = std::max(longestLine, line.size() + 1);
    EXPECT_LE(log.size(), test.size) << test.arguments[1];
    EXPECT_LT(test.size - std::min(log.size(), test.size), longestLine) << test.arguments[1];
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n') << test.arguments[1];
  }
}

TEST(LogGenerator, EachDayBeginsWithItsSeparator) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> dates;
  };
  const Case cases[] = {
      {{"--start", "27.02.2000", "--days", "4"},
       {"27 Feb 2000", "28 Feb 2000", "29 Feb 2000", "1 Mar 2000"}},
      {{"--start", "30.12.1999", "--days", "3"}, {"30 Dec 1999", "31 Dec 1999", "1 Jan 2000"}},
      {{"--start", "28.02.2100", "--days", "2"}, {"28 Feb 2100", "1 Mar 2100"}},
      {{"--start", "09.11.2026", "--days", "2"}, {"9 Nov 2026", "10 Nov 2026"}},
      {{"--start", "15.03.2000", "--single-day"}, {"15 Mar 2000"}},
  };
  for (const Case& test : cases) {
    std::vector<std::string> arguments{"--size", "64K"};
    arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
    const std::string log = generate(arguments);
    const std::vector<std::string_view> lines = splitLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(isSeparator(lines.front())) << test.dates.front();

    std::vector<std::string> dates;
    for (std::string_view line : lines) {
      if (!isSeparator(line)) continue;
      EXPECT_EQ(line.substr(10, 2), "  ");
      // A restart within the day repeats the day's date.
      if (dates.empty() || dates.back() != separatorDate(line)) dates.push_back(separatorDate(line));
    }
    EXPECT_EQ(dates, test.dates);
  }
}

TEST(LogGenerator, TimesRiseThroughEachDay) {
  const std::vector<std::string> logs[] = {
      {"--size", "400K", "--days", "4", "--seed", "11"},
      {"--size", "3M", "--single-day", "--seed", "12"},
  };
  for (const std::vector<std::string>& arguments : logs) {
    const std::string log = generate(arguments);
    for (const std::vector<std::string_view>& day : days(log)) {
      int previous = -1;
      int first = -1;
      for (std::string_view line : day) {
        if (!isTimeLine(line)) continue;
        const int second = secondOfDay(line);
        ASSERT_GE(second, 0) << line;
        EXPECT_GE(second, previous) << line;
        previous = second;
        if (first < 0) first = second;
      }
      // The day's lines fill the day rather than a corner of it.
      EXPECT_LT(first, 3600) << arguments[1];
      EXPECT_GE(previous, 23 * 3600) << arguments[1];
    }
  }
}

// Time lines are the mailer's messages or the modem's replies.
TEST(LogGenerator, SpeaksEveryEnglishMessage) {
  std::vector<LanguageMessage> messages;
  LanguageSourceError error;
  ASSERT_TRUE(parseLanguageSource(readFile(sourcePath("examples/english.txt")), messages, error))
      << error.reason;
  ASSERT_FALSE(messages.empty());

  // Many short days, so that the rare messages of the day's start and end
  // come often enough.
  const std::string log = generate({"--size", "4M", "--days", "200", "--seed", "3"});
  std::set<std::uint16_t> used;
  for (std::string_view line : splitLines(log)) {
    if (!isTimeLine(line)) continue;
    const std::string_view text = messageText(line);
    if (text.substr(0, 4) == "MDM ") continue;
    bool known = false;
    for (const LanguageMessage& message : messages) {
      if (matchTemplate(message.text, text)) {
        used.insert(message.messageId);
        known = true;
      }
    }
    EXPECT_TRUE(known) << line;
  }
  for (const LanguageMessage& message : messages) {
    EXPECT_TRUE(used.count(message.messageId) == 1) << message.messageId << " " << message.text;
  }
}

// The sessions that never name their remote system: a failed handshake
// (the handshake line, then the session's end without an address line),
// and an abandoned session (no handshake line after the CONNECT) after
// which the mailer still writes a traffic line.
TEST(LogGenerator, WritesFailedHandshakesAndAbandonedSessions) {
  const std::string log = generate({"--size", "4M", "--days", "5", "--seed", "11"});
  int failedHandshakes = 0;
  int abandonedWithTraffic = 0;
  enum class State { between, connected, handshake, named, abandoned } state = State::between;
  for (std::string_view line : splitLines(log)) {
    if (!isTimeLine(line)) continue;
    const std::string_view text = messageText(line);
    if (line.size() > 21 && line.substr(14, 7) == "CONNECT") {
      state = State::connected;
    } else if (state == State::connected) {
      state = text == "Handshake started" ? State::handshake : State::abandoned;
    } else if (state == State::handshake && text.starts_with("Remote address ")) {
      state = State::named;
    } else if (state == State::handshake && text.starts_with("Handshake failed: ")) {
      ++failedHandshakes;
      state = State::between;
    } else if (state == State::abandoned && text.starts_with("Sent ")) {
      ++abandonedWithTraffic;
      state = State::between;
    }
  }
  EXPECT_GE(failedHandshakes, 10);
  EXPECT_GE(abandonedWithTraffic, 3);
}

// Between two days, now and then: a session that runs over midnight (the
// next day's separator between its CONNECT and its end line), a session
// in which the mailer notes a restart of the day (a separator of the same
// date), and a day whose last line takes the mailer offline. A day alone
// keeps its events: one day of the station never has them.
TEST(LogGenerator, DaysEndInSessionsAndOfflineNowAndThen) {
  struct Ends {
    int overMidnight = 0;
    int restartsInASession = 0;
    int offlineToTheEnd = 0;
  };
  const auto endsOf = [](std::string_view log) {
    Ends ends;
    bool inSession = false;
    std::string date;
    std::string_view lastTimeLine;
    for (std::string_view line : splitLines(log)) {
      if (isSeparator(line)) {
        const std::string next = separatorDate(line);
        if (inSession) ++(next == date ? ends.restartsInASession : ends.overMidnight);
        const std::string_view last = lastTimeLine.size() > 10 ? lastTimeLine.substr(10) : "";
        if (next != date && !inSession &&
            (last.starts_with("Mailer going offline") || last.starts_with("Exiting with") ||
             last.starts_with("Shutting down") || last.starts_with("Leaving to run") ||
             last.starts_with("Closing down") || last.starts_with("Exit on") ||
             last.starts_with("Mailer stopped"))) {
          ++ends.offlineToTheEnd;
        }
        date = next;
        continue;
      }
      if (!isTimeLine(line)) continue;
      lastTimeLine = line;
      const std::string_view text = messageText(line);
      if (line.size() > 21 && line.substr(14, 7) == "CONNECT") inSession = true;
      if (text.starts_with("Session ") || text.starts_with("Handshake failed") ||
          text.starts_with("Password mismatch") || text == "MDM NO CARRIER") {
        inSession = false;
      }
    }
    return ends;
  };
  const Ends many = endsOf(generate({"--size", "4M", "--days", "40", "--seed", "3"}));
  EXPECT_GE(many.overMidnight, 5);
  EXPECT_GE(many.restartsInASession, 1);
  EXPECT_GE(many.offlineToTheEnd, 3);
  const Ends one = endsOf(generate({"--size", "4M", "--single-day", "--seed", "3"}));
  EXPECT_EQ(one.overMidnight + one.restartsInASession + one.offlineToTheEnd, 0);
}

// The bytes of the traffic lines: now and then above 2 GiB on a hub, never
// on a small station.
std::int64_t largestTransfer(std::string_view log) {
  std::int64_t largest = 0;
  for (std::string_view line : splitLines(log)) {
    if (!isTimeLine(line) || !messageText(line).starts_with("Sent ")) continue;
    for (std::size_t at = line.find(' ', 10); at != std::string_view::npos; at = line.find(' ', at + 1)) {
      if (at + 1 < line.size() && line[at + 1] >= '0' && line[at + 1] <= '9') {
        largest = std::max<std::int64_t>(largest, std::stoll(std::string(line.substr(at + 1, 20))));
      }
    }
  }
  return largest;
}

TEST(LogGenerator, HubSessionsNowAndThenPassTwoGiB) {
  constexpr std::int64_t kTwoGiB = std::int64_t{2} << 30;
  EXPECT_GT(largestTransfer(generate({"--size", "4M", "--single-day", "--seed", "12"})), kTwoGiB);
  EXPECT_LT(largestTransfer(generate({"--size", "4M", "--days", "5", "--seed", "11"})), kTwoGiB);
}

TEST(LogGenerator, ModemConnectLinesCarryTheSpeed) {
  const std::string log = generate({"--size", "200K", "--days", "1"});
  int connects = 0;
  for (std::string_view line : splitLines(log)) {
    if (line.size() < 22 || line.substr(14, 7) != "CONNECT") continue;
    ++connects;
    EXPECT_EQ(line.substr(10, 4), "MDM ") << line;
    EXPECT_EQ(line[21], ' ') << line;
    EXPECT_TRUE(line[22] >= '1' && line[22] <= '9') << line;
  }
  EXPECT_GT(connects, 0);
}

// The addresses the program must list for a day: each traffic line counts
// for the address of the latest session, which is the first remote-address
// line after its CONNECT. The day's first time line only opens the day.
std::set<std::string> addressesWithTraffic(const std::vector<std::string_view>& day) {
  std::set<std::string> addresses;
  std::string address = "0:0/0";
  bool connected = false;
  bool addressSeen = true;
  constexpr std::string_view kAddress = "Remote address ";
  for (std::string_view line : day) {
    if (!isTimeLine(line)) continue;
    const std::string_view text = messageText(line);
    if (line.size() > 21 && line.substr(14, 7) == "CONNECT") {
      // A session's traffic is that of 0:0/0 until it names its system.
      connected = true;
      address = "0:0/0";
      addressSeen = false;
    } else if (!addressSeen && text.substr(0, kAddress.size()) == kAddress) {
      address = std::string(text.substr(kAddress.size(), text.find('@') - kAddress.size()));
      addressSeen = true;
    } else if (connected && text.substr(0, 5) == "Sent ") {
      addresses.insert(address);
    }
  }
  return addresses;
}

// The address column of the traffic table's rows.
std::set<std::string> reportedAddresses(std::string_view reports) {
  std::set<std::string> addresses;
  for (std::string_view line : splitLines(reports)) {
    if (line.size() < 3) continue;
    const char first = line[0];
    if (first != '\xB3' && first != '-' && first != '+') continue;
    if (line[1] < '0' || line[1] > '9') continue;
    std::string_view address = line.substr(1, line.find('\xB3', 1) - 1);
    while (!address.empty() && address.back() == ' ') address.remove_suffix(1);
    addresses.insert(std::string(address));
  }
  return addresses;
}

TEST(LogGenerator, ProgramAnalysesTheLastDay) {
  struct Case {
    std::vector<std::string> arguments;
    std::string day;
  };
  const Case cases[] = {
      {{"--size", "600K", "--days", "3", "--start", "05.03.2000", "--seed", "21"}, "7.3.00"},
      {{"--size", "2M", "--single-day", "--start", "12.03.2000", "--seed", "22"}, "12.03.2000"},
  };
  for (const Case& test : cases) {
    ScratchDirectory scratch;
    const std::string log = generate(test.arguments);
    const std::string logPath = scratch.write("station.log", log);
    const ProgramResult result = runProgram({logPath, englishLanguageFile(), test.day, "/t"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");

    const std::set<std::string> expected = addressesWithTraffic(days(log).back());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(reportedAddresses(result.out), expected) << test.day;
  }
}

TEST(LogGenerator, RefusesBadArguments) {
  const std::vector<std::string> cases[] = {
      {"--days", "2"},
      {"--size", "10X"},
      {"--size", "1T"},
      {"--size", "100K", "--days", "0"},
      {"--size", "100K", "--days", "2", "--single-day"},
      {"--size", "100K", "--start", "31.02.2000"},
      {"--size", "100K", "--start", "1.3.00"},
      {"--size", "100K", "--station", "large"},
      {"--size", "1K", "--days", "100"},
      {"--size", "100K", "--seed"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    const LoggenResult result = runLoggen(arguments);
    EXPECT_EQ(result.exitCode, 2) << arguments.back();
    EXPECT_NE(result.err.find("usage: loggen"), std::string::npos) << arguments.back();
  }
}

}  // namespace
}  // namespace quillmet::testing
