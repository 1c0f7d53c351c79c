// loggen: writes a mailer log of a chosen size, for tests and benchmarks.
//
//   loggen --size BYTES [--seed N] [--start DD.MM.YYYY]
//          [--days N | --single-day] [--station small|hub] [-o FILE]
//
// The log holds what a station's mailer writes day after day: a day
// separator, then sessions, outgoing calls, external programs and offline
// stretches, worded as in examples/english.txt. The same arguments give the
// same bytes on every machine: the random numbers, the calendar and the
// number formatting are all our own, nothing depends on the library version.
//
// Times follow the bytes: a day's lines are spread over its 24 hours in
// proportion to their size, so a day of any size fits into its day, and a
// gigabyte day simply has many lines in every second.
//
// Between two days, now and then, a session runs over midnight (the next
// day's separator comes between its lines), the mailer goes offline for
// the rest of the day, or a late session holds a separator of its own day,
// as a mailer restarted in the middle of it writes. A log of one day has
// none of these, so a busy day's log keeps its bytes.

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/platform.h"

namespace quillmet::loggen {
namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMaximumSize = 64 * kKiB * kKiB * kKiB;
// Below this a day would hold little more than its separator.
constexpr std::uint64_t kMinimumBytesPerDay = 512;
constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kLastMsOfDay = kDayMs - 1;

// ---------------------------------------------------------------------------
// Random numbers: splitmix64, the same sequence everywhere.

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 .. bound - 1 for a bound below 2^32, by multiplying rather than
  // dividing: a division per number would cost more than the rest.
  std::uint64_t below(std::uint64_t bound) { return ((next() >> 32) * bound) >> 32; }
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(high - low + 1)));
  }
  bool percent(std::uint64_t chance) { return below(100) < chance; }

  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }
  // Picks an index by weight.
  template <std::size_t N>
  std::size_t weighted(const std::array<int, N>& weights) {
    int total = 0;
    for (int weight : weights) total += weight;
    int roll = static_cast<int>(below(static_cast<std::uint64_t>(total)));
    for (std::size_t index = 0; index < N; ++index) {
      if (roll < weights[index]) return index;
      roll -= weights[index];
    }
    return N - 1;
  }

 private:
  std::uint64_t state_;
};

// A count with a spread over several orders of magnitude, as file sizes have.
std::int64_t spreadCount(Random& random, std::int64_t low, std::int64_t high) {
  std::int64_t top = low;
  while (top < high && random.percent(70)) top = top * 10 < high ? top * 10 : high;
  return random.between(low, top);
}

// ---------------------------------------------------------------------------
// Calendar, proleptic Gregorian, by day numbers counted from 1 March of year 0.

struct Date {
  int day = 1;
  int month = 3;
  int year = 2000;
};

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int month, int year) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

std::int64_t dayNumber(const Date& date) {
  const std::int64_t year = date.month <= 2 ? date.year - 1 : date.year;
  const std::int64_t monthFromMarch = date.month <= 2 ? date.month + 9 : date.month - 3;
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
  return year * 365 + year / 4 - year / 100 + year / 400 + dayOfYear;
}

Date dateOfDayNumber(std::int64_t number) {
  const std::int64_t era = number / 146097;
  const std::int64_t dayOfEra = number % 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  Date date;
  date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  date.year = static_cast<int>(era * 400 + yearOfEra + (date.month <= 2 ? 1 : 0));
  return date;
}

// "5 Mar 2000": the day without a leading zero, as the mailer writes it.
std::string dateText(const Date& date) {
  static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return std::to_string(date.day) + " " + kMonths[static_cast<std::size_t>(date.month - 1)] +
         " " + std::to_string(date.year);
}

// ---------------------------------------------------------------------------
// What kind of station writes the log.

enum class StationKind { small, hub };

struct StationProfile {
  const char* separatorNote;
  std::size_t systemCount;          // remote systems it talks to; a day must stay below 512
  std::uint64_t typicalDayBytes;    // for the number of days when none is given
  std::array<int, 6> eventWeights;  // outgoing, incoming, failed call, spawn, hold note, noise
  std::int64_t largestTransfer;     // bytes in one direction of one session
  int offlinePerDayTenths;          // offline stretches a day, in tenths
  std::int64_t shortestOfflineS;
  std::int64_t longestOfflineS;
  // Sessions of more than 2 GiB, over a fast link, in a million sessions.
  std::uint64_t hugeSessionsPerMillion;
};

constexpr StationProfile kSmallStation{
    "  loggen sample station, line 1", 14, 64 * kKiB, {28, 30, 14, 14, 5, 9}, 900'000, 15,
    600, 5400, 0};
constexpr StationProfile kHub{
    "  loggen sample hub, line 1", 320, 64 * kKiB * kKiB, {22, 44, 10, 12, 5, 7}, 150'000, 5,
    60, 300, 333};

// The bytes one way of a session of more than 2 GiB, and the link it needs
// to move them within the hour.
constexpr std::int64_t kHugeTransferLow = 2'200'000'000;
constexpr std::int64_t kHugeTransferHigh = 3'200'000'000;
constexpr std::int32_t kFastLinkSpeed = 10'000'000;

enum EventKind : std::size_t { outgoing, incoming, failedCall, spawn, holdNote, noise };

// ---------------------------------------------------------------------------
// Remote systems.

struct RemoteSystem {
  std::string address;  // 2:5020/52 or, for a point, 2:5020/52.7
  std::string phone;
  std::string mailerName;
  std::string mailerVersion;
  std::string mailerInfo;
  std::size_t topSpeedIndex = 0;  // into kSpeeds
  bool isdn = false;
};

constexpr std::array<std::int32_t, 11> kSpeeds{2400,  9600,  14400, 16800, 19200, 21600,
                                               24000, 26400, 28800, 31200, 33600};

struct MailerProgram {
  const char* name;
  const char* version;
};

constexpr std::array<MailerProgram, 15> kMailers{{{"Argus", "3.210"},
                                                  {"Argus", "3.195"},
                                                  {"tmail", "2.1"},
                                                  {"BinkleyTerm", "2.60"},
                                                  {"FrontDoor", "2.33"},
                                                  {"Qico", "0.57.1"},
                                                  {"Terminate", "5.00"},
                                                  {"Xenia", "1.99"},
                                                  {"McMail", "1.0"},
                                                  {"InterMail", "2.29"},
                                                  {"Radius", "4.010"},
                                                  {"ifcico", "2.14"},
                                                  {"BForce", "0.22"},
                                                  {"SEAdog", "4.51"},
                                                  {"Taurus", "5.2"}}};

constexpr std::array<const char*, 6> kMailerInfos{"registered", "unregistered", "eval",
                                                  "noncommercial", "beta", "SN 1042"};

std::string zeroPadded(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  }
  return digits;
}

std::string randomAddress(Random& random, bool mayBePoint) {
  static constexpr std::array<int, 8> kZone2Nets{5020, 5030, 450, 463, 4624, 5054, 5080, 469};
  static constexpr std::array<int, 3> kZone1Nets{234, 396, 261};
  const std::size_t zoneRoll = random.weighted(std::array<int, 3>{88, 8, 4});
  const int zone = zoneRoll == 0 ? 2 : (zoneRoll == 1 ? 1 : 3);
  const int net = zone == 2 ? random.pick(kZone2Nets) : (zone == 1 ? random.pick(kZone1Nets) : 632);
  std::string address = std::to_string(zone) + ":" + std::to_string(net) + "/" +
                        std::to_string(spreadCount(random, 1, 9999));
  if (mayBePoint && random.percent(20)) address += "." + std::to_string(random.between(1, 99));
  return address;
}

RemoteSystem randomSystem(Random& random, std::string address) {
  RemoteSystem system;
  system.address = std::move(address);
  system.phone = "+7-095-555-" + zeroPadded(random.between(0, 9999), 4);
  const MailerProgram& mailer = random.pick(kMailers);
  system.mailerName = mailer.name;
  system.mailerVersion = mailer.version;
  system.mailerInfo = random.pick(kMailerInfos);
  system.topSpeedIndex = static_cast<std::size_t>(
      random.between(2, static_cast<std::int64_t>(kSpeeds.size()) - 1));
  system.isdn = random.percent(8);
  return system;
}

std::vector<RemoteSystem> makeSystems(Random& random, std::size_t count) {
  std::set<std::string> seen;
  std::vector<RemoteSystem> systems;
  while (systems.size() < count) {
    // The first system is a node, so there is always one to dial.
    std::string address = randomAddress(random, !systems.empty());
    if (seen.insert(address).second) systems.push_back(randomSystem(random, std::move(address)));
  }
  return systems;
}

// ---------------------------------------------------------------------------
// One event of the log (a session, a call, a program run...): its lines,
// with their times kept apart until the event is placed in its day.

class Event {
 public:
  void clear() {
    text_.clear();
    times_.clear();
    cursorMs_ = 0;
    compressible_ = true;
  }

  // Moves the event's own clock on; the times of later lines count from it.
  void wait(std::int64_t milliseconds) { cursorMs_ += milliseconds; }
  void waitSeconds(std::int64_t seconds) { cursorMs_ += seconds * 1000; }

  // "hh:mm:ss  " and the pieces; the time is written when the event is placed.
  template <typename... Pieces>
  void timeLine(const Pieces&... pieces) {
    times_.push_back(TimedLine{text_.size(), cursorMs_});
    text_.append("00:00:00  ");
    (put(pieces), ...);
    text_.push_back('\n');
  }

  // A line without a time, as the mailer writes for details.
  template <typename... Pieces>
  void plainLine(const Pieces&... pieces) {
    (put(pieces), ...);
    text_.push_back('\n');
  }

  // An offline stretch lasts as long as it lasts; the lines of sessions and
  // calls are squeezed together on a busy day.
  void keepDurations() { compressible_ = false; }
  bool compressible() const { return compressible_; }

  std::int64_t spanMs() const { return times_.empty() ? 0 : times_.back().offsetMs; }
  // Where the first line whose own offset is at least the given one
  // begins; the end of the text when there is none.
  std::size_t firstLineFrom(std::int64_t offsetMs) const {
    for (const TimedLine& line : times_) {
      if (line.offsetMs >= offsetMs) return line.position;
    }
    return text_.size();
  }
  // The offset of the first timed line that begins at the position or
  // after it; past the last line's when there is none.
  std::int64_t offsetFrom(std::size_t position) const {
    for (const TimedLine& line : times_) {
      if (line.position >= position) return line.offsetMs;
    }
    return spanMs() + 1;
  }
  // Where the line after the given count of lines begins.
  std::size_t afterLines(std::size_t count) const {
    std::size_t position = 0;
    for (; count > 0 && position < text_.size(); --count) {
      position = text_.find('\n', position) + 1;
    }
    return position;
  }
  std::size_t size() const { return text_.size(); }
  const std::string& text() const { return text_; }

  // Writes the line times: start + offset * numerator / denominator, with
  // numerator <= denominator, in 32-bit fixed point (one division an event).
  void setTimes(std::int64_t startMs, std::int64_t numerator, std::int64_t denominator) {
    const std::uint64_t factor =
        denominator == 0 ? 0 : (static_cast<std::uint64_t>(numerator) << 32) / static_cast<std::uint64_t>(denominator);
    for (const TimedLine& line : times_) {
      const std::uint64_t scaled = (static_cast<std::uint64_t>(line.offsetMs) * factor) >> 32;
      writeClock(&text_[line.position], (startMs + static_cast<std::int64_t>(scaled)) / 1000);
    }
  }

 private:
  struct TimedLine {
    std::size_t position;
    std::int64_t offsetMs;
  };

  template <typename T>
  void put(const T& piece) {
    if constexpr (std::is_integral_v<T>) {
      char digits[24];
      const auto result = std::to_chars(digits, digits + sizeof digits, piece);
      text_.append(digits, result.ptr);
    } else if constexpr (std::is_array_v<T>) {
      text_.append(piece, std::extent_v<T> - 1);  // a literal: its length is known
    } else {
      text_.append(std::string_view(piece));
    }
  }

  // A time past midnight (a session carried into the next day) is the
  // next day's clock time.
  static void writeClock(char* field, std::int64_t second) {
    second %= 86'400;
    const auto twoDigits = [](char* at, std::int64_t value) {
      at[0] = static_cast<char>('0' + value / 10);
      at[1] = static_cast<char>('0' + value % 10);
    };
    twoDigits(field, second / 3600);
    twoDigits(field + 3, second / 60 % 60);
    twoDigits(field + 6, second % 60);
  }

  std::string text_;
  std::vector<TimedLine> times_;
  std::int64_t cursorMs_ = 0;
  bool compressible_ = true;
};

// ---------------------------------------------------------------------------
// The events, worded as the English messages of the mailer.

class EventWriter {
 public:
  // The rare cases (a session over 2 GiB, a traffic line after an abandoned
  // session) are drawn from a sequence of their own, so that they leave the
  // rest of the log as it would be without them up to where they occur.
  EventWriter(const StationProfile& profile, const std::vector<RemoteSystem>& systems,
              std::uint64_t seed)
      : profile_(profile), systems_(systems), rare_(seed ^ 0x2A4EC05EULL) {}

  void regularEvent(Random& random, Event& event) const {
    switch (random.weighted(profile_.eventWeights)) {
      case outgoing: outgoingSession(random, event); break;
      case incoming: incomingSession(random, event); break;
      case failedCall: unansweredCall(random, event); break;
      case spawn: externalProgram(random, event); break;
      case holdNote: event.timeLine("Mail for ", anySystem(random).address, " on hold"); break;
      default: noiseLines(random, event); break;
    }
  }

  void mailerStart(Random& random, Event& event) const {
    event.timeLine("Mailer ready, line 1");
    if (random.percent(60)) {
      event.plainLine("    - ATZ");
      event.plainLine("    - AT&F&C1&D2S0=0");
    }
    event.waitSeconds(1);
    event.timeLine("Waiting for calls");
  }

  // A session held now and then when the day is ending: it may run past
  // midnight, or the mailer may note a restart in the middle of it.
  void lateSession(Random& random, Event& event) const {
    if (random.percent(50)) {
      outgoingSession(random, event);
    } else {
      incomingSession(random, event);
    }
  }

  // The mailer going offline with nothing after it until the next day.
  static void offlineForTheRestOfTheDay(Random& random, Event& event) {
    event.keepDurations();
    goingOffline(random, event);
  }

  std::int64_t offlineSeconds(Random& random) const {
    return random.between(profile_.shortestOfflineS, profile_.longestOfflineS);
  }

  void offlineStretch(Random& random, Event& event, std::int64_t seconds) const {
    event.keepDurations();
    goingOffline(random, event);
    event.waitSeconds(seconds);
    mailerStart(random, event);
  }

 private:
  const RemoteSystem& anySystem(Random& random) const { return systems_[random.below(systems_.size())]; }

  // Points call in; the station only dials systems with a phone of their own.
  const RemoteSystem& dialableSystem(Random& random) const {
    for (;;) {
      const RemoteSystem& system = anySystem(random);
      if (system.address.find('.') == std::string::npos) return system;
    }
  }

  // A session may follow a redial of an earlier failed call; a new call
  // starts with a first attempt.
  static void callLine(Random& random, Event& event, const RemoteSystem& system, bool mayBeRedial) {
    switch (random.weighted(std::array<int, 3>{70, 20, mayBeRedial ? 10 : 0})) {
      case 0: event.timeLine("Calling ", system.address, " (", system.phone, ")"); break;
      case 1: event.timeLine("Dialing ", system.address); break;
      default: event.timeLine("Redialing ", system.address, ", attempt ", random.between(2, 5)); break;
    }
  }

  void outgoingSession(Random& random, Event& event) const {
    const RemoteSystem& system = dialableSystem(random);
    callLine(random, event, system, true);
    event.waitSeconds(random.between(15, 50));
    session(random, event, system);
  }

  void incomingSession(Random& random, Event& event) const {
    const RemoteSystem& system = anySystem(random);
    if (random.percent(70)) {
      event.timeLine("MDM RING");
      event.waitSeconds(random.between(3, 8));
    }
    session(random, event, system);
  }

  void unansweredCall(Random& random, Event& event) const {
    const RemoteSystem& system = dialableSystem(random);
    callLine(random, event, system, false);
    event.waitSeconds(random.between(20, 60));
    callFailure(random, event);
    if (random.percent(30)) {
      event.waitSeconds(random.between(5, 30));
      event.timeLine("Redialing ", system.address, ", attempt 2");
      event.waitSeconds(random.between(20, 60));
      callFailure(random, event);
    }
  }

  static void callFailure(Random& random, Event& event) {
    switch (random.weighted(std::array<int, 6>{35, 25, 10, 15, 5, 10})) {
      case 0: event.timeLine("MDM BUSY"); break;
      case 1: event.timeLine("MDM NO CARRIER"); break;
      case 2: event.timeLine("MDM NO ANSWER"); break;
      case 3: event.timeLine("Session ended: remote busy"); break;
      case 4: event.timeLine("Session ended: node is undialable"); break;
      default:
        event.plainLine("    - NO DIAL TONE");
        event.waitSeconds(1);
        event.timeLine("Waiting for calls");
        break;
    }
  }

  // From the modem's CONNECT line to the traffic line after the session.
  void session(Random& random, Event& event, const RemoteSystem& system) const {
    const bool huge = profile_.hugeSessionsPerMillion != 0 &&
                      rare_.below(1'000'000) < profile_.hugeSessionsPerMillion;
    const std::int32_t speed = huge ? fastConnectLine(event) : connectLine(random, event, system);
    if (random.percent(1)) {
      event.waitSeconds(random.between(5, 20));
      event.timeLine("MDM NO CARRIER");  // no handshake: the session never began
      // Now and then the mailer notes the traffic of the abandoned session
      // all the same.
      if (rare_.percent(40)) {
        event.waitSeconds(1);
        event.timeLine("Sent 0 bytes, received 0 bytes");
      }
      return;
    }
    event.waitSeconds(2);
    event.timeLine("Handshake started");
    event.waitSeconds(1);
    if (handshakeEndsEarly(random, event, system)) return;
    identification(random, event, system);
    transferAndEnd(random, event, system, speed, huge);
  }

  static std::int32_t fastConnectLine(Event& event) {
    event.timeLine("MDM CONNECT ", kFastLinkSpeed, "/TCP");
    return kFastLinkSpeed;
  }

  static std::int32_t connectSpeed(Random& random, const RemoteSystem& system) {
    const std::size_t low = system.topSpeedIndex < 3 ? 0 : system.topSpeedIndex - 3;
    return kSpeeds[static_cast<std::size_t>(
        random.between(static_cast<std::int64_t>(low), static_cast<std::int64_t>(system.topSpeedIndex)))];
  }

  // Returns the line speed in bits per second.
  static std::int32_t connectLine(Random& random, Event& event, const RemoteSystem& system) {
    if (system.isdn) {
      event.timeLine("MDM CONNECT 64000/X75");
      return 64000;
    }
    const std::int32_t speed = connectSpeed(random, system);
    const char* protocol = speed <= 2400    ? "/ARQ"
                           : speed <= 9600  ? "/ARQ/V32"
                           : speed <= 16800 ? "/ARQ/V32BIS"
                           : random.percent(50) ? "/ARQ/V34"
                                                : "/ARQ/V34/LAPM/V42BIS";
    event.timeLine("MDM CONNECT ", speed, protocol);
    return speed;
  }

  static bool handshakeEndsEarly(Random& random, Event& event, const RemoteSystem& system) {
    static constexpr std::array<const char*, 3> kHandshakeFaults{"timeout", "no common protocol",
                                                                 "EMSI sequence error"};
    static constexpr std::array<const char*, 3> kRefusals{"too many sessions", "node not listed",
                                                          "line reserved"};
    switch (random.weighted(std::array<int, 4>{96, 2, 1, 1})) {
      case 0: return false;
      case 1: event.timeLine("Handshake failed: ", random.pick(kHandshakeFaults)); break;
      case 2:
        event.timeLine("Remote address ", system.address, "@fidonet");
        event.timeLine("Session refused: ", random.pick(kRefusals));
        break;
      default:
        event.timeLine("Remote address ", system.address, "@fidonet");
        event.timeLine("Password mismatch with ", system.address);
        break;
    }
    if (random.percent(50)) event.timeLine("Sent 0 bytes, received 0 bytes");
    return true;
  }

  void identification(Random& random, Event& event, const RemoteSystem& system) const {
    event.timeLine("Remote address ", system.address, "@fidonet");
    if (random.percent(5)) event.timeLine("Remote address ", anySystem(random).address, "@fidonet");
    if (random.percent(97)) {
      event.timeLine("Remote uses ", system.mailerName, " ", system.mailerVersion, " (",
                     system.mailerInfo, ")");
    }
    if (random.percent(50)) event.plainLine("  + password protected session");
  }

  void transferAndEnd(Random& random, Event& event, const RemoteSystem& system,
                      std::int32_t speed, bool huge) const {
    std::int64_t sent = transferBytes(random);
    std::int64_t received = transferBytes(random);
    if (huge) {
      std::int64_t& way = rare_.percent(50) ? sent : received;
      way = rare_.between(kHugeTransferLow, kHugeTransferHigh);
    }
    event.waitSeconds(random.between(1, 2));
    const bool transferMark = random.percent(90);
    if (transferMark) event.timeLine("File transfer started");
    fileLines(random, event, "    Receiving ", received);
    fileLines(random, event, "    Sending ", sent);
    const std::int64_t transferMs = transferMilliseconds(random, speed, sent + received);
    event.wait(transferMs);
    if (endLine(random, event, (transferMs + 999) / 1000 + 4, !huge)) {
      sent /= 2;
      received /= 2;
    }
    if (random.percent(95)) event.timeLine("Sent ", sent, " bytes, received ", received, " bytes");
    if (random.percent(5)) event.timeLine("Mail for ", system.address, " on hold");
    if (random.percent(10)) event.plainLine("  + ", random.between(1, 9), " file(s) in outbound");
  }

  std::int64_t transferBytes(Random& random) const {
    return random.percent(25) ? 0 : spreadCount(random, 200, profile_.largestTransfer);
  }

  static std::int64_t transferMilliseconds(Random& random, std::int32_t speed, std::int64_t bytes) {
    const std::int64_t charactersPerSecond = speed / 10;
    const std::int64_t efficiencyPercent = random.between(60, 97);
    return bytes * 1000 * 100 / (charactersPerSecond * efficiencyPercent) + random.between(500, 3000);
  }

  // The file names and sizes that the mailer notes during the transfer.
  static void fileLines(Random& random, Event& event, const char* direction, std::int64_t bytes) {
    static constexpr std::array<const char*, 6> kExtensions{".pkt", ".su0", ".mo1",
                                                            ".we3", ".tic", ".zip"};
    static constexpr char kHex[] = "0123456789abcdef";
    while (bytes > 0) {
      const std::int64_t size = random.percent(50) ? bytes : random.between(1, bytes);
      char name[9];
      std::uint64_t bits = random.next();
      for (char& digit : std::span(name, 8)) {
        digit = kHex[bits & 15];
        bits >>= 4;
      }
      name[8] = '\0';
      event.plainLine(direction, name, random.pick(kExtensions), ", ", size, " bytes");
      bytes -= size;
    }
  }

  // Writes the session's end line; true when the session was cut short,
  // which only a session that may be cut is.
  static bool endLine(Random& random, Event& event, std::int64_t seconds, bool mayBeCut) {
    static constexpr std::array<const char*, 18> kEndReasons{
        "remote hung up", "transfer error",  "too many errors",    "remote busy",
        "no common protocol", "remote refused files", "disk full", "file open error",
        "file read error", "file write error", "bad packet header", "unexpected data",
        "link timeout", "remote abort", "local abort", "node is on hold",
        "node is undialable", "line noise"};
    const int cut = mayBeCut ? 1 : 0;
    switch (random.weighted(std::array<int, 8>{52, 12, 6, 5 * cut, 3 * cut, cut, cut, 20 * cut})) {
      case 0: event.timeLine("Session ended normally"); return false;
      case 1: event.timeLine("Session ended, nothing to send"); return false;
      case 2: event.timeLine("Session closed after ", seconds, " seconds"); return false;
      case 3: event.timeLine("Session aborted: carrier lost"); return true;
      case 4: event.timeLine("Session aborted: timeout"); return true;
      case 5: event.timeLine("Session aborted by operator"); return true;
      case 6: event.timeLine("Session ended: keyboard abort"); return true;
      default: event.timeLine("Session ended: ", random.pick(kEndReasons)); return true;
    }
  }

  static void externalProgram(Random& random, Event& event) {
    static constexpr std::array<const char*, 7> kPrograms{
        "Running external program fastlst.exe", "Executing squish.exe in out squash",
        "Spawning hpt toss",                    "Starting event program nightly.cmd",
        "Running mail processor squish.exe -p", "Running packer zip -m 7aec2104.su1",
        "Running unpacker arj e 625da021.su0"};
    event.timeLine(random.pick(kPrograms));
    if (random.percent(20)) event.plainLine("    - ", random.between(1, 400), " messages processed");
    event.waitSeconds(spreadCount(random, 2, 300));
    event.timeLine("Waiting for calls");
  }

  static void noiseLines(Random& random, Event& event) {
    switch (random.weighted(std::array<int, 3>{60, 20, 20})) {
      case 0: event.plainLine("  + ", random.between(1, 9), " file(s) in outbound"); break;
      case 1: event.plainLine("    - ATZ"); break;
      default: event.plainLine("  + nodelist index is up to date"); break;
    }
  }

  static void goingOffline(Random& random, Event& event) {
    switch (random.weighted(std::array<int, 8>{30, 15, 15, 10, 10, 10, 5, 5})) {
      case 0:
        event.timeLine("Mailer going offline");
        event.timeLine("Exiting with errorlevel ", random.between(1, 9) * 5);
        break;
      case 1: event.timeLine("Exiting with errorlevel ", random.between(1, 9)); break;
      case 2: event.timeLine("Shutting down for event ", random.between(1, 8)); break;
      case 3: event.timeLine("Shutting down on operator request"); break;
      case 4: event.timeLine("Leaving to run fastlst.exe"); break;
      case 5: event.timeLine("Closing down: line 1 released"); break;
      case 6: event.timeLine("Exit on external request"); break;
      default: event.timeLine("Mailer stopped"); break;
    }
  }

  const StationProfile& profile_;
  const std::vector<RemoteSystem>& systems_;
  mutable Random rare_;
};

// ---------------------------------------------------------------------------
// Output in large chunks.

class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) { buffer_.reserve(kChunk + 64 * kKiB); }

  void write(std::string_view bytes) {
    buffer_.append(bytes);
    written_ += bytes.size();
    if (buffer_.size() >= kChunk) flush();
  }
  void flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      failed_ = true;
    }
    buffer_.clear();
  }
  std::uint64_t written() const { return written_; }
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kChunk = 4 * kKiB * kKiB;
  std::FILE* file_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  bool failed_ = false;
};

// ---------------------------------------------------------------------------
// Days.

struct Options {
  std::uint64_t size = 0;
  std::uint64_t seed = 1;
  Date start;
  std::uint64_t days = 0;  // 0: as many as the station's typical day gives
  bool singleDay = false;
  bool stationGiven = false;
  StationKind station = StationKind::small;
  std::string outputPath;
};

// Where one day's bytes go: its lines' times follow their position in it.
struct DayPlan {
  std::uint64_t start;
  std::uint64_t end;
  std::int64_t compressionPpm;  // how much of their own duration events keep
  std::int64_t offlinePpm;      // chance per event of an offline stretch
  std::int64_t nowMs = 0;       // end of the last event placed
  std::int64_t lastMs = kLastMsOfDay;  // the latest time of the day's own events

  std::int64_t targetMs(std::uint64_t position) const {
    const std::uint64_t budget = end > start ? end - start : 1;
    const std::uint64_t into = position > end ? budget : position - start;
    return static_cast<std::int64_t>(into * static_cast<std::uint64_t>(lastMs) / budget);
  }
};

class LogGenerator {
 public:
  LogGenerator(const Options& options, Output& output)
      : options_(options),
        profile_(options.station == StationKind::hub ? kHub : kSmallStation),
        random_(options.seed),
        systems_(makeSystems(random_, profile_.systemCount)),
        writer_(profile_, systems_, options.seed),
        dayEnds_(options.seed ^ 0xD1CE5EEDULL),
        output_(output) {
    measureTypicalEvent();
  }

  void run() {
    const std::int64_t first = dayNumber(options_.start);
    for (std::uint64_t day = 0; day < options_.days; ++day) {
      const Date date = dateOfDayNumber(first + static_cast<std::int64_t>(day));
      const bool lastDay = day + 1 == options_.days;
      const DayEnd end = lastDay ? DayEnd() : chooseDayEnd(dayEndOf(day + 1) - dayEndOf(day));
      writeDay(date, dayEndOf(day), day == 0, lastDay, end);
      if (!lastDay) endDay(dateOfDayNumber(first + static_cast<std::int64_t>(day) + 1), end);
    }
  }

 private:
  // The average size and duration of an event tell how much a day of a
  // given size must squeeze its events together to fit into 24 hours.
  void measureTypicalEvent() {
    Random sample(options_.seed ^ 0x5A17E5ULL);
    std::uint64_t bytes = 0;
    std::int64_t spanMs = 0;
    constexpr int kSamples = 2048;
    for (int index = 0; index < kSamples; ++index) {
      event_.clear();
      writer_.regularEvent(sample, event_);
      bytes += event_.size();
      spanMs += event_.spanMs() + 1;
    }
    typicalEventBytes_ = static_cast<double>(bytes) / kSamples;
    typicalEventMs_ = static_cast<double>(spanMs) / kSamples;
  }

  // How a day other than the last ends (chooseDayEnd).
  struct DayEnd {
    bool restart = false;
    enum Kind { plain, overMidnight, offline } kind = plain;
  };
  static constexpr std::int64_t kRoomAtTheEndMs = 20 * 60 * 1000;

  DayPlan planDay(std::uint64_t start, std::uint64_t end) const {
    const double budget = static_cast<double>(end > start ? end - start : 1);
    const double events = budget / typicalEventBytes_ + 1;
    // Events take half the day at most; the rest is waiting for calls.
    const double share = 0.5 * static_cast<double>(kDayMs) / (events * typicalEventMs_);
    DayPlan plan{start, end, share >= 1 ? 1'000'000 : static_cast<std::int64_t>(share * 1e6),
                 static_cast<std::int64_t>(1e5 * profile_.offlinePerDayTenths / events)};
    return plan;
  }

  void writeSeparator(const Date& date) {
    std::string line(10, '\xC4');
    line += "  " + dateText(date) + profile_.separatorNote + "\n";
    output_.write(line);
    daySeparatorLine_ = line;
  }

  std::uint64_t dayEndOf(std::uint64_t day) const {
    return (options_.size / options_.days) * (day + 1) +
           (options_.size % options_.days) * (day + 1) / options_.days;
  }

  void writeDay(const Date& date, std::uint64_t dayEnd, bool firstDay, bool lastDay,
                const DayEnd& end) {
    // A session carried over midnight wrote the separator already.
    if (!separatorWritten_) writeSeparator(date);
    separatorWritten_ = false;
    DayPlan plan = planDay(output_.written(), dayEnd);
    // The day's own events leave room for how it ends.
    if (end.restart || end.kind != DayEnd::plain) plan.lastMs = kLastMsOfDay - kRoomAtTheEndMs;
    plan.nowMs = carriedMs_;
    dayNowMs_ = carriedMs_;
    carriedMs_ = 0;
    if (firstDay || mailerOffline_) {
      mailerOffline_ = false;
      event_.clear();
      writer_.mailerStart(random_, event_);
      if (!placeEvent(plan, lastDay)) return;
    }
    for (;;) {
      nextEvent(plan);
      if (!placeEvent(plan, lastDay)) return;
    }
  }

  // How a day other than the last ends, drawn from a sequence of its own
  // so that the days keep their events: now and then the mailer notes a
  // restart of the day in a late session, and a session runs over
  // midnight into the next day, or the mailer goes offline for the rest of
  // the day. Only where the next day has room for it, so the log keeps
  // its size.
  DayEnd chooseDayEnd(std::uint64_t nextDayBytes) {
    constexpr std::uint64_t kRoomForTheEnd = 16 * kKiB;
    DayEnd end;
    if (nextDayBytes < kRoomForTheEnd) return end;
    end.restart = dayEnds_.percent(8);
    const std::size_t roll = dayEnds_.below(100);
    end.kind = roll < 30 ? DayEnd::overMidnight : roll < 45 ? DayEnd::offline : DayEnd::plain;
    return end;
  }

  void endDay(const Date& nextDate, const DayEnd& end) {
    if (end.restart) restartInASession();
    if (end.kind == DayEnd::overMidnight) {
      sessionOverMidnight(nextDate);
    } else if (end.kind == DayEnd::offline) {
      event_.clear();
      EventWriter::offlineForTheRestOfTheDay(dayEnds_, event_);
      event_.setTimes(dayNowMs_ + (kLastMsOfDay - dayNowMs_) / 2, 0, 0);
      output_.write(event_.text());
      mailerOffline_ = true;
    }
  }

  // A session squeezed into the rest of the day, with the day's own
  // separator after its first lines, as a mailer restarted in the middle
  // of it writes.
  void restartInASession() {
    event_.clear();
    writer_.lateSession(dayEnds_, event_);
    const std::int64_t start = dayNowMs_;
    const std::int64_t span = std::min(event_.spanMs(), kLastMsOfDay - start);
    event_.setTimes(start, span, event_.spanMs() > 0 ? event_.spanMs() : 1);
    const std::string_view text(event_.text());
    const std::size_t cut = event_.afterLines(3);
    output_.write(text.substr(0, cut));
    output_.write(daySeparatorLine_);
    output_.write(text.substr(cut));
    dayNowMs_ = start + span;
  }

  // A session that begins before midnight and ends after it, with the
  // next day's separator after its handshake and remote address, where
  // its lines pass midnight.
  void sessionOverMidnight(const Date& nextDate) {
    event_.clear();
    writer_.lateSession(dayEnds_, event_);
    const std::int64_t span = event_.spanMs();
    const std::int64_t start =
        std::max(dayNowMs_, kDayMs - event_.offsetFrom(event_.afterLines(4)));
    event_.setTimes(start, span, span > 0 ? span : 1);
    const std::string_view text(event_.text());
    const std::size_t cut = event_.firstLineFrom(kDayMs - start);
    output_.write(text.substr(0, cut));
    writeSeparator(nextDate);
    separatorWritten_ = true;
    output_.write(text.substr(cut));
    carriedMs_ = start + span > kDayMs ? start + span - kDayMs : 0;
  }

  void nextEvent(const DayPlan& plan) {
    event_.clear();
    if (static_cast<std::int64_t>(random_.below(1'000'000)) < plan.offlinePpm) {
      const std::int64_t seconds = writer_.offlineSeconds(random_);
      // Late in the day a long stretch would push the rest past midnight.
      if (plan.nowMs + seconds * 4000 < kLastMsOfDay) {
        writer_.offlineStretch(random_, event_, seconds);
        return;
      }
    }
    writer_.regularEvent(random_, event_);
  }

  // Gives the event its times and writes it; false when the day is full.
  // The last day is filled up line by line, so the log has the size asked
  // for to within one line.
  bool placeEvent(DayPlan& plan, bool lastDay) {
    const std::uint64_t end = output_.written() + event_.size();
    if (end > plan.end && !lastDay) return false;
    const std::int64_t ownSpan = event_.spanMs();
    const std::int64_t scale = event_.compressible() ? plan.compressionPpm : 1'000'000;
    std::int64_t span = ownSpan * scale / 1'000'000;
    const std::int64_t target = plan.targetMs(end);
    const std::int64_t start = target - span > plan.nowMs ? target - span : plan.nowMs;
    if (start + span > plan.lastMs) span = plan.lastMs - start;
    event_.setTimes(start, span, ownSpan);
    plan.nowMs = start + span;
    dayNowMs_ = plan.nowMs;
    if (end <= plan.end) {
      output_.write(event_.text());
      return true;
    }
    writeWholeLines(plan.end - output_.written());
    return false;
  }

  void writeWholeLines(std::uint64_t room) {
    if (room == 0) return;
    const std::string_view text(event_.text());
    const std::size_t lastEnd = text.rfind('\n', static_cast<std::size_t>(room - 1));
    if (lastEnd != std::string_view::npos) output_.write(text.substr(0, lastEnd + 1));
  }

  const Options& options_;
  const StationProfile& profile_;
  Random random_;
  std::vector<RemoteSystem> systems_;
  EventWriter writer_;
  Random dayEnds_;  // what happens between two days
  Output& output_;
  Event event_;
  std::string daySeparatorLine_;  // of the day being written
  std::int64_t dayNowMs_ = 0;     // the end of the day's last event
  bool separatorWritten_ = false;  // the next day's, inside a session over midnight
  std::int64_t carriedMs_ = 0;     // where that session ended in the next day
  bool mailerOffline_ = false;     // at the end of the day before
  double typicalEventBytes_ = 1;
  double typicalEventMs_ = 1;
};

// ---------------------------------------------------------------------------
// Command line.

constexpr const char* kUsage =
    "usage: loggen --size BYTES [--seed N] [--start DD.MM.YYYY]\n"
    "              [--days N | --single-day] [--station small|hub] [-o FILE]\n"
    "  --size        size of the log; a suffix K, M or G counts in 1024s (10M, 1G)\n"
    "  --seed        the same seed gives the same log (default 1)\n"
    "  --start       date of the first day (default 01.03.2000)\n"
    "  --days        number of days, each with its day separator\n"
    "                (default: the size over a typical day of the station)\n"
    "  --single-day  one day of a very busy hub, all of the size\n"
    "  --station     small (the default) or hub: how many systems, how much traffic\n"
    "  -o            write to FILE instead of standard output\n";

bool parseNumber(std::string_view text, std::uint64_t& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool parseSize(std::string_view text, std::uint64_t& size) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 12 || !parseNumber(text.substr(0, digits), size)) return false;
  std::string suffix(text.substr(digits));
  for (char& character : suffix) character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  static constexpr std::array<std::string_view, 3> kUnits{"K", "M", "G"};
  if (suffix.empty() || suffix == "B") return size <= kMaximumSize;
  for (std::size_t unit = 0; unit < kUnits.size(); ++unit) {
    if (suffix == kUnits[unit] || suffix == std::string(kUnits[unit]) + "IB") {
      for (std::size_t step = 0; step <= unit; ++step) size *= kKiB;
      return size <= kMaximumSize;
    }
  }
  return false;
}

bool parseDate(std::string_view text, Date& date) {
  const std::size_t firstPoint = text.find('.');
  const std::size_t secondPoint = text.find('.', firstPoint + 1);
  if (firstPoint == std::string_view::npos || secondPoint == std::string_view::npos) return false;
  std::uint64_t day = 0;
  std::uint64_t month = 0;
  std::uint64_t year = 0;
  if (!parseNumber(text.substr(0, firstPoint), day) ||
      !parseNumber(text.substr(firstPoint + 1, secondPoint - firstPoint - 1), month) ||
      !parseNumber(text.substr(secondPoint + 1), year) || text.size() - secondPoint - 1 != 4) {
    return false;
  }
  if (year < 1000 || month < 1 || month > 12) return false;
  date = Date{static_cast<int>(day), static_cast<int>(month), static_cast<int>(year)};
  return day >= 1 && static_cast<int>(day) <= daysInMonth(date.month, date.year);
}

std::string completeOptions(Options& options) {
  if (options.singleDay) {
    if (options.days != 0) return "--days and --single-day exclude each other";
    options.days = 1;
    if (!options.stationGiven) options.station = StationKind::hub;
  }
  if (options.days == 0) {
    const StationProfile& profile = options.station == StationKind::hub ? kHub : kSmallStation;
    options.days = options.size / profile.typicalDayBytes > 0 ? options.size / profile.typicalDayBytes : 1;
  }
  if (options.size < options.days * kMinimumBytesPerDay) {
    return "size too small for " + std::to_string(options.days) + " days";
  }
  if (dateOfDayNumber(dayNumber(options.start) + static_cast<std::int64_t>(options.days) - 1).year > 9999) {
    return "the last day would lie after the year 9999";
  }
  return "";
}

// Fills the options; an empty result means they are fine.
std::string parseOptions(int argc, char** argv, Options& options) {
  bool sizeGiven = false;
  for (int index = 1; index < argc; ++index) {
    const std::string_view name(argv[index]);
    if (name == "--single-day") {
      options.singleDay = true;
      continue;
    }
    if (index + 1 >= argc) return "missing value after " + std::string(name);
    const std::string_view value(argv[++index]);
    if (name == "--size") {
      if (!parseSize(value, options.size)) return "bad size: " + std::string(value);
      sizeGiven = true;
    } else if (name == "--seed") {
      if (!parseNumber(value, options.seed)) return "bad seed: " + std::string(value);
    } else if (name == "--start") {
      if (!parseDate(value, options.start)) return "bad date, expected DD.MM.YYYY: " + std::string(value);
    } else if (name == "--days") {
      if (!parseNumber(value, options.days) || options.days == 0 || options.days > 1'000'000) {
        return "bad number of days: " + std::string(value);
      }
    } else if (name == "--station") {
      if (value != "small" && value != "hub") return "unknown station: " + std::string(value);
      options.station = value == "hub" ? StationKind::hub : StationKind::small;
      options.stationGiven = true;
    } else if (name == "-o") {
      options.outputPath = value;
    } else {
      return "unknown option: " + std::string(name);
    }
  }
  if (!sizeGiven) return "--size is required";
  return completeOptions(options);
}

int run(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  Options options;
  const std::string problem = parseOptions(argc, argv, options);
  if (!problem.empty()) {
    std::fprintf(stderr, "loggen: %s\n%s", problem.c_str(), kUsage);
    return 2;
  }
  std::FILE* file = options.outputPath.empty() ? stdout : std::fopen(options.outputPath.c_str(), "wb");
  if (file == nullptr) {
    std::perror(("loggen: " + options.outputPath).c_str());
    return 1;
  }
  Output output(file);
  LogGenerator(options, output).run();
  output.flush();
  const bool closed = file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
  if (output.failed() || !closed) {
    std::perror("loggen: cannot write the log");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace quillmet::loggen

int main(int argc, char** argv) {
  quillmet::prepareStandardStreams();
  return quillmet::loggen::run(argc, argv);
}
