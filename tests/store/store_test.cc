/*
 * Checks that days saved to an SQLite store come back unchanged, and that a save which is refused,
 * fails, is killed or is locked out leaves the earlier days in place. Days are built by dayOf,
 * record and edgeDays, written by saveTo, read back by loadFrom and compared as the text that
 * describe makes of them. The sqlite3 shell serves as a second reader of the file and as the means
 * of altering it by hand. Step hooks fail, kill or pause a save at a numbered step, and forked
 * children run the saves that must lose rights, die or overlap. The tests work in scratch
 * directories of their own and make a LocalZone before they turn dates into windows.
 */
#include "store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "day/day_window.h"
#include "day/sort_order.h"
#include "lang/language_file.h"
#include "report/day_figures.h"
#include "report/link_report.h"
#include "report/reports.h"
#include "scan/link_tracking.h"
#include "scan/log_reader.h"
#include "scan/scan.h"
#include "store/store_schema.h"
#include "support/captured_report.h"
#include "support/day_fixture.h"
#include "support/fake_console.h"
#include "support/program_run.h"

namespace quillmet {
namespace {

using testing::LocalZone;
using testing::ScratchDirectory;

constexpr std::int64_t kLowest64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kHighest64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int32_t kHighest32 = std::numeric_limits<std::int32_t>::max();

// The calendar day of a date, as a run with that date has it.
DayWindow calendarDay(const char* isoDate) {
  std::int64_t end = 0;
  bool explicitDate = false;
  // A date that is not understood fails the test but does not stop it, because a helper that
  // returns a value cannot use ASSERT; the window is then computed from whatever end holds.
  EXPECT_TRUE(windowEndFromArgument(isoDate, 0, end, explicitDate)) << isoDate;
  return computeDayWindow(end, true);
}

// Sets the window and found, and leaves the figures, records and links as a new DayData has them,
// so a test adds just what it is about.
DayData dayOf(const char* isoDate) {
  DayData day;
  day.window = calendarDay(isoDate);
  day.found = true;
  return day;
}

// printf has no conversion for 128 bits, so the value goes out as two halves of 16 digits each.
// UnsignedInt128{1} << 127 gives an 8 and 31 zeros. The 32 digits and the NUL fit the 40 bytes.
std::string hex128(UnsignedInt128 value) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%016llx",
                static_cast<unsigned long long>(static_cast<std::uint64_t>(value >> 64)),
                static_cast<unsigned long long>(static_cast<std::uint64_t>(value)));
  return text;
}

std::string addressText(const FtnAddress& address) {
  return std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
         std::to_string(address.node) + "." + std::to_string(address.point);
}

// Every figure of a day, one to a line, so that two days compare whole and
// a difference shows where it is.
std::string describe(const DayData& day) {
  std::ostringstream out;
  const DayWindow& w = day.window;
  out << "window " << w.startTime << ' ' << w.endTime << ' ' << w.startHour << ' '
      << w.startDateText << '|' << w.endDateText << ' ' << w.explicitDate << ' ' << w.repeatedHour
      << "\nfound " << day.found << " partial " << day.partial << '\n';
  for (std::size_t hour = 0; hour < day.hours.slots.size(); ++hour) {
    const HourSlot& s = day.hours.slots[hour];
    out << "hour " << hour << ' ' << s.outgoingCall << ' ' << s.outgoingSession << ' '
        << s.incomingSession << ' ' << s.spawn << ' ' << s.offline << '\n';
  }
  const DayActivity& a = day.activity;
  out << "activity " << a.outgoingCalls << ' ' << a.incomingSessions << ' ' << a.outgoingSessions
      << ' ' << a.bytesReceived << ' ' << a.bytesSent << ' ' << a.onlineSeconds << '\n';
  const TrafficRecordList& t = day.traffic;
  out << "traffic " << t.oneDay << ' ' << t.totalBytes << ' ' << t.averageEfficiency << ' '
      << hex128(t.efficiencyMean.weightedSum()) << ' ' << hex128(t.efficiencyMean.byteSum())
      << '\n';
  // The records are written in list order, so a load that returned the right records in another
  // order would also differ. The strings stand in brackets so that an empty one, or one ending in
  // a space, can be told apart.
  for (const TrafficRecord& r : t.records) {
    out << "record " << addressText(r.address) << ' ' << r.bytesReceived << ' ' << r.bytesSent
        << ' ' << r.transferSeconds << ' ' << r.onlineSeconds << ' ' << r.maxSpeed << ' '
        << r.sessions << ' ' << r.efficiency << ' ' << hex128(r.efficiencyMean.weightedSum())
        << ' ' << hex128(r.efficiencyMean.byteSum()) << " [" << mailerText(r.mailer.name) << "]["
        << mailerText(r.mailer.version) << "][" << mailerText(r.mailer.info) << "]\n";
  }
  day.links.forEach([&out](const LinkRecord& r) {
    out << "link " << addressText(r.address) << ' ' << r.calls << ' ' << r.answeredCalls << ' '
        << r.incomingSessions << ' ' << r.outgoingSessions << ' ' << r.abandonedSessions;
    // The endings are written at their own length, without padding: {0, 1} and {0, 1, 0} give
    // different texts, so a comparison also catches a list that grew or lost a trailing zero.
    for (const std::int32_t count : r.endings) out << ' ' << count;
    out << '\n';
  });
  for (const SessionEndMessage& end : day.sessionEnds) {
    out << "end " << end.messageId << " [" << end.wording << "]\n";
  }
  return out.str();
}

// The times, speed and session count are fixed, since the callers vary only the address, the bytes
// and the mailer strings. The efficiency and its mean stay as a new record has them, and a caller
// that needs them sets them afterwards.
TrafficRecord record(FtnAddress address, std::int64_t received, std::int64_t sent,
                     const char* name, const char* version, const char* info) {
  TrafficRecord r;
  r.address = address;
  r.bytesReceived = received;
  r.bytesSent = sent;
  r.transferSeconds = 120;
  r.onlineSeconds = 150;
  r.maxSpeed = 33600;
  r.sessions = 2;
  setMailerString(r.mailer.name, name);
  setMailerString(r.mailer.version, version);
  setMailerString(r.mailer.info, info);
  return r;
}

// If a save or load pasted this text into its SQL instead of binding it, the quote would end the
// literal and the table of days would go. The tests check that the text comes back whole and that
// the table is still there.
constexpr const char kInjection[] = "'); DROP TABLE days; --";

// Days with the values at the edges of what a day holds.
std::vector<DayData> edgeDays() {
  // The order matters to the callers, which pick days by index: 0 is the day that was not found, 1
  // the partial day with extreme values, 2 the day with a full record list, links and session
  // ends.
  std::vector<DayData> days;

  // A day the log did not hold: nothing but its window.
  DayData empty = dayOf("2026-12-01");
  empty.found = false;
  days.push_back(empty);

  // Bytes at the ends of 64 bits, sums beyond them, empty and full mailer
  // strings, the lowest address and 0:0/0, code page 437 bytes.
  DayData wide = dayOf("2026-12-02");
  wide.partial = true;
  // The first and last hours of the table are filled, with both ends of the 16-bit range in the
  // first, so a shift by one hour or a narrower column would show.
  wide.hours.slots[0] = HourSlot{-32768, 32767, 3600, 0, -1};
  wide.hours.slots[23] = HourSlot{1, 2, 3, 4, 5};
  wide.activity = DayActivity{kHighest32, -1, 7, kHighest64, kLowest64, -kHighest32};
  wide.traffic.totalBytes = kLowest64;
  wide.traffic.averageEfficiency = -32768;
  // The weighted sum is 2^128 - 42 and the byte sum 2^127. Both are beyond a 64-bit integer column
  // and beyond a signed 128-bit number, so a round trip proves that the full unsigned range is
  // kept.
  wide.traffic.efficiencyMean =
      EfficiencyMean::fromSums(~UnsignedInt128{0} - 41, UnsignedInt128{1} << 127);
  wide.traffic.records.push_back(record({0, 0, 0, 0}, kHighest64, kLowest64, "", "", ""));
  // The name has 31 characters, the longest a load accepts: the damage test further down writes
  // one of 32 and expects a refusal. The version is bytes above 0x7F that do not form valid UTF-8,
  // which must come back byte for byte.
  TrafficRecord full = record({-32768, -32768, -32768, -32768}, -1, 0,
                              "0123456789012345678901234567890", "\x80\xB3\xC4\xFF", kInjection);
  full.efficiency = 32767;
  full.maxSpeed = kHighest32;
  // 2^127 - 1 is the largest sum whose top bit is clear, the counterpart of the values above that
  // have it set.
  full.efficiencyMean = EfficiencyMean::fromSums((UnsignedInt128{1} << 127) - 1, 3);
  wide.traffic.records.push_back(full);
  days.push_back(wide);

  // As many addresses as a day holds, links with their endings, and
  // wordings with quotes.
  DayData busy = dayOf("2026-12-03");
  busy.window.repeatedHour = 2;
  // The node number is the index, which keeps the addresses distinct; the point only cycles
  // through 0, 1 and 2. Record 7, for example, is 2:5020/7.1 with 7000 bytes received and 7 sent.
  for (std::uint16_t i = 0; i < TrafficRecordList::kMaxRecords; ++i) {
    TrafficRecord r = record({2, 5020, static_cast<std::int16_t>(i), static_cast<std::int16_t>(i % 3)},
                             i * 1000, i, "binkd", "1.1a", "\"quoted\" 'single'");
    // The weight i * 1001 is the record's received and sent bytes together (i * 1000 + i), and the
    // day's mean and total below take the same amounts, so the day agrees with its records. Record
    // 0 adds a weight of zero.
    r.efficiencyMean.add(i % 120, i * 1001);
    r.efficiency = r.efficiencyMean.value();
    busy.traffic.records.push_back(r);
    busy.traffic.efficiencyMean.add(i % 120, i * 1001);
    busy.traffic.totalBytes += i * 1001;
  }
  busy.traffic.averageEfficiency = busy.traffic.efficiencyMean.value();
  busy.links.countCall({2, 5020, 1, 0});
  busy.links.countAnsweredCall({2, 5020, 1, 0});
  busy.links.countSession({2, 5020, 1, 0}, true, 2);
  busy.links.countSession({0, 0, 0, 0}, false, 0);
  busy.links.countAbandonedSession({-1, -1, -1, -1});
  busy.links.countCall({3, 3, 3, 3});
  // A count that wrapped to 0 stays where it stood.
  busy.links.recordFor({0, 0, 0, 0})->endings = {0, 0, kHighest32};
  // There are three messages, at positions 0 to 2, which matches the three endings given to
  // 0:0/0.0 above. The damage test relies on this when it moves a count to position 3.
  busy.sessionEnds = {{26, "Session with %1 ended"}, {27, kInjection}, {28, "\x80\xFF %1 %2"}};
  days.push_back(busy);
  return days;
}

std::string sqliteShell() { return SQLITE3_SHELL; }

// The store's whole content as the sqlite3 shell dumps it.
std::string dumpOf(const std::string& path) {
  const testing::ProgramResult result = testing::runCommand(sqliteShell(), {path, ".dump"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

// Beyond the exit code this demands an empty error stream, so a statement that the shell complains
// about fails the test even if the shell ends normally.
std::string shellQuery(const std::string& path, const std::string& sql) {
  const testing::ProgramResult result = testing::runCommand(sqliteShell(), {path, sql});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  return result.out;
}

// Opens and saves with a Store of its own that is gone before the caller sees the result, so later
// steps meet the file as a separate run would. If the open fails, its result is returned and the
// summary is not touched.
StoreResult saveTo(const std::string& path, const std::vector<DayData>& days,
                   SaveSummary* summary = nullptr) {
  Store store;
  StoreResult result = store.open(path.c_str(), Store::Access::readWrite);
  if (result.ok()) result = store.saveDays(days, summary);
  return result;
}

// Opens read-only, which also shows that a load needs no write access. A failed open is reported
// and the load is tried all the same, so one fault can give two failures.
LoadedPeriod loadFrom(const std::string& path, const std::vector<DayWindow>& windows) {
  Store store;
  LoadedPeriod period;
  const StoreResult opened = store.open(path.c_str(), Store::Access::readOnly);
  EXPECT_TRUE(opened.ok()) << opened.message;
  const StoreResult loaded = store.loadDays(windows, period);
  EXPECT_TRUE(loaded.ok()) << loaded.message;
  return period;
}

TEST(Store, SavedDaysComeBackWithEveryFigure) {
  LocalZone zone("UTC0");
  ScratchDirectory dir;
  const std::string path = dir.file("history.qms");
  const std::vector<DayData> days = edgeDays();
  SaveSummary summary;
  const StoreResult saved = saveTo(path, days, &summary);
  ASSERT_TRUE(saved.ok()) << saved.message;
  EXPECT_EQ(summary.written, 3);
  {
    Store store;
    ASSERT_TRUE(store.open(path.c_str(), Store::Access::readOnly).ok());
    std::vector<std::string> keys;
    ASSERT_TRUE(store.storedDayKeys(keys).ok());
    // The keys are expected in date order, with the day that was not found among them: it is
    // stored as a day like the others.
    EXPECT_EQ(keys, (std::vector<std::string>{"2026-12-01", "2026-12-02", "2026-12-03"}));
  }
  for (const DayData& day : days) {
    // Each day is loaded alone because a load of several days merges their end messages into one
    // list. With a single window the period's list has to equal the day's own.
    const LoadedPeriod period = loadFrom(path, {day.window});
    ASSERT_EQ(period.days.size(), 1u);
    EXPECT_FALSE(period.days[0].missing);
    EXPECT_EQ(describe(period.days[0].day), describe(day)) << day.window.startDateText;
    EXPECT_EQ(period.sessionEnds, day.sessionEnds);
  }
  // The texts are text in the database, and its tables are all there.
  EXPECT_EQ(shellQuery(path, "SELECT mailer_info FROM traffic WHERE zone = -32768"),
            std::string(kInjection) + "\n");
  // Positions count from 0, so position 1 is the second message, the one with the quote and the
  // DROP TABLE. typeof shows that it is stored as text and not as a blob.
  EXPECT_EQ(shellQuery(path, "SELECT typeof(wording), wording FROM session_ends WHERE position = 1"),
            std::string("text|") + kInjection + "\n");
  EXPECT_EQ(shellQuery(path, "SELECT count(*) FROM days"), "3\n");
  EXPECT_EQ(shellQuery(path, "PRAGMA user_version"), std::to_string(kStoreVersion) + "\n");
  EXPECT_EQ(shellQuery(path, "PRAGMA application_id"), std::to_string(kStoreApplicationId) + "\n");
}

TEST(Store, DaysTheStoreLacksAreMissing) {
  LocalZone zone("UTC0");
  ScratchDirectory dir;
  const std::string path = dir.file("history.qms");
  // Only the middle of the three days asked for is stored, so the result must keep a gap on both
  // sides of it.
  ASSERT_TRUE(saveTo(path, {dayOf("2026-12-02")}).ok());
  const std::vector<DayWindow> windows = {calendarDay("2026-12-01"), calendarDay("2026-12-02"),
                                          calendarDay("2026-12-03")};
  const LoadedPeriod period = loadFrom(path, windows);
  ASSERT_EQ(period.days.size(), 3u);
  const bool missing[] = {true, false, true};
  // The answer has one entry for each window, in the order asked. A day the store lacks still
  // carries its requested window, but with found false.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(period.days[i].missing, missing[i]) << i;
    EXPECT_EQ(period.days[i].day.found, !missing[i]) << i;
    EXPECT_STREQ(period.days[i].day.window.startDateText, windows[i].startDateText);
  }
}

// Each day counts its sessions by the end messages of its own language
// file; over a period they are counted by one list of them all.
TEST(Store, EndMessagesOfDifferentLanguageFilesShareOneList) {
  LocalZone zone("UTC0");
  ScratchDirectory dir;
  const std::string path = dir.file("history.qms");
  const FtnAddress remote{2, 5020, 52, 0};
  DayData first = dayOf("2026-12-01");
  // The same message twice is deliberate: equal messages stay separate entries, matched by their
  // occurrence. The first A of one day belongs with the first A of another, the second with the
  // second.
  first.sessionEnds = {{10, "A"}, {11, "B"}, {10, "A"}};
  first.links.countSession(remote, false, 1);
  first.links.countSession(remote, false, 2);
  DayData second = dayOf("2026-12-02");
  second.sessionEnds = {{12, "C"}, {10, "A"}, {11, "B"}, {10, "A"}, {10, "A"}};
  // The message at index n is counted n + 1 times, giving 1, 2, 3, 4, 5. As the counts all differ,
  // each number in the merged list shows which index it came from.
  for (int end = 0; end < 5; ++end) {
    for (int times = 0; times <= end; ++times) second.links.countSession(remote, false, end);
  }
  ASSERT_TRUE(saveTo(path, {first, second}).ok());
  const LoadedPeriod period =
      loadFrom(path, {calendarDay("2026-12-01"), calendarDay("2026-12-02")});
  const std::vector<SessionEndMessage> expected = {{10, "A"}, {11, "B"}, {10, "A"}, {12, "C"},
                                                   {10, "A"}};
  EXPECT_EQ(period.sessionEnds, expected);
  // Each day has one link, so the last one that forEach visits is the one wanted. Its endings may
  // be shorter than the merged list, since messages added by later days have no count in it; the
  // resize fills those up with zeros for the comparison.
  const auto endingsOf = [&](std::size_t day) {
    std::vector<std::int32_t> endings;
    period.days[day].day.links.forEach(
        [&](const LinkRecord& record) { endings = record.endings; });
    endings.resize(expected.size());
    return endings;
  };
  // The first day's messages open the merged list, so its counts keep their indexes 1 and 2, and
  // the two messages that only the second day brought stay at 0.
  EXPECT_EQ(endingsOf(0), (std::vector<std::int32_t>{0, 1, 1, 0, 0}));
  // C, A, B, A, A of the second day: C is new, the A's are the first, the
  // second and a new third A.
  EXPECT_EQ(endingsOf(1), (std::vector<std::int32_t>{2, 3, 4, 1, 5}));
}

TEST(Store, ADaySavedAgainReplacesTheStoredOneUnlessItCoversLess) {
  LocalZone zone("UTC0");
  struct Coverage {
    bool found;
    bool partial;
  };
  // The three degrees of coverage rank missing, partial, whole. A save replaces the stored day
  // when its own rank is at least as high; equal ranks replace too, so a repeated run refreshes
  // its day.
  constexpr Coverage kMissing{false, false}, kPartial{true, true}, kWhole{true, false};
  const struct Case {
    Coverage stored;
    Coverage saved;
    bool replaces;
  } cases[] = {
      {kPartial, kWhole, true},    {kPartial, kPartial, true}, {kWhole, kWhole, true},
      {kMissing, kPartial, true},  {kMissing, kMissing, true}, {kWhole, kPartial, false},
      {kWhole, kMissing, false},   {kPartial, kMissing, false},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    const std::string path = dir.file("history.qms");
    DayData stored = dayOf("2026-12-05");
    stored.found = c.stored.found;
    stored.partial = c.stored.partial;
    // The stored day has a record and a link, the saved one a record of another address and no
    // link. Had a replacement left old rows behind, the counts at the end would be 2 records or 1
    // link instead of 1 and 0.
    stored.traffic.records.push_back(record({1, 1, 1, 0}, 10, 20, "old", "", ""));
    stored.links.countCall({1, 1, 1, 0});
    DayData saved = dayOf("2026-12-05");
    saved.found = c.saved.found;
    saved.partial = c.saved.partial;
    saved.traffic.records.push_back(record({2, 2, 2, 0}, 30, 40, "new", "", ""));
    ASSERT_TRUE(saveTo(path, {stored}).ok());
    SaveSummary summary;
    // Keeping the stored day is a success and not a failure of the save; only the summary tells
    // the two apart.
    ASSERT_TRUE(saveTo(path, {saved}, &summary).ok());
    EXPECT_EQ(summary.written, c.replaces ? 1 : 0);
    EXPECT_EQ(summary.keptStored, c.replaces ? 0 : 1);
    const LoadedPeriod period = loadFrom(path, {saved.window});
    EXPECT_EQ(describe(period.days[0].day), describe(c.replaces ? saved : stored))
        << c.stored.found << c.stored.partial << " then " << c.saved.found << c.saved.partial;
    // No row of the replaced day is left behind.
    EXPECT_EQ(shellQuery(path, "SELECT (SELECT count(*) FROM traffic) || ' ' ||"
                               " (SELECT count(*) FROM links) || ' ' || (SELECT count(*) FROM hours)"),
              c.replaces ? "1 0 24\n" : "1 1 24\n");
  }
}

// Runs the function in a child process and gives back what it wrote into
// the pipe, after the child ended with its exit code.
struct ChildOutcome {
  int status = -1;
  std::string text;
};

ChildOutcome inChild(const std::function<std::string()>& work) {
  int channel[2];
  EXPECT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  if (child == 0) {
    // The child keeps just the writing end. What it shares with the parent is a copy made by fork,
    // so the returned text is the only way its result gets back.
    close(channel[0]);
    const std::string text = work();
    const ssize_t written = write(channel[1], text.data(), text.size());
    // _exit leaves without unwinding the parent's copied objects or running exit handlers; a
    // normal return would carry on with the test in the child as well. A write that falls short
    // gives exit code 1.
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // The parent must close its own writing end first. As long as any copy is open, read waits for
  // more instead of returning 0, and the loop below would not end.
  close(channel[1]);
  ChildOutcome outcome;
  char buffer[512];
  ssize_t got = 0;
  // The pipe is emptied before waitpid, so a child with more text than the pipe holds cannot block
  // while the parent waits for it. A killed child ends the loop too, since its end of the pipe
  // closes with it.
  while ((got = read(channel[0], buffer, sizeof buffer)) > 0) {
    outcome.text.append(buffer, static_cast<std::size_t>(got));
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

// The failure goes first as a number, followed by a space and the message, so that both cross the
// pipe in one text and the reader can cut at the first space.
std::string failureText(const StoreResult& result) {
  return std::to_string(static_cast<int>(result.failure)) + " " + result.message;
}

// Each file that cannot take the days is refused with one message that
// names it, and is left as it was.
TEST(Store, FilesThatCannotTakeTheDaysAreRefusedAndLeftAsTheyWere) {
  LocalZone zone("UTC0");
  ScratchDirectory dir;
  // A child that has given up root runs as another user and must still be able to enter the
  // directory and reach the files in it.
  chmod(dir.path().c_str(), 0755);
  const std::vector<DayData> days = edgeDays();
  const std::string valid = dir.file("valid.qms");
  ASSERT_TRUE(saveTo(valid, {days[0]}).ok());

  const struct Case {
    const char* name;
    // Makes the file; returns the path.
    std::function<std::string()> make;
    StoreFailure failure;
    std::string reason;
    // Where the save runs: with the test's rights, or in a child process
    // that cannot write the file, or that may not make it any larger.
    enum { here, withoutWriteRights, withoutRoomToGrow } where;
  } cases[] = {
      {"a text file", [&] { return dir.write("notes.qms", "these are my notes, not a database\n"); },
       StoreFailure::notAStore, "not a Quillmet store", Case::here},
      {"another program's database",
       [&] {
         // The table bears the name of one of the store's own, so a check that looked for a table
         // called days would take this database for a store.
         const std::string path = dir.file("other.db");
         shellQuery(path, "CREATE TABLE days (x); INSERT INTO days VALUES ('mine');");
         return path;
       },
       StoreFailure::notAStore, "not a Quillmet store", Case::here},
      {"a store of a newer version",
       [&] {
         const std::string path = dir.file("newer.qms");
         EXPECT_TRUE(saveTo(path, {days[0]}).ok());
         shellQuery(path, "PRAGMA user_version = 2");
         return path;
       },
       StoreFailure::newerSchema, "a store of version 2, newer than this program's (1)", Case::here},
      {"a damaged store",
       [&] {
         const std::string path = dir.file("damaged.qms");
         EXPECT_TRUE(saveTo(path, {days[2]}).ok());
         // Garbage over the middle of the file's pages.
         std::string bytes = testing::readFile(path);
         // The header at the start of the file stays intact, so this is still recognisable as a
         // database. The 3000 bytes fit only if the file has at least 4500; the busy day's records
         // see to that. A file of 90000 bytes would lose bytes 30000 to 32999.
         for (std::size_t at = bytes.size() / 3; at < bytes.size() / 3 + 3000; ++at) bytes[at] = '\x5A';
         return dir.write("damaged.qms", bytes);
       },
       StoreFailure::damaged, "the database is damaged", Case::here},
      {"a store lacking a table",
       [&] {
         const std::string path = dir.file("lacking.qms");
         EXPECT_TRUE(saveTo(path, {days[0]}).ok());
         // The database itself remains well formed after this, so SQLite has nothing to object to;
         // the missing table has to be noticed by the store.
         shellQuery(path, "DROP TABLE link_endings");
         return path;
       },
       StoreFailure::damaged, "the database is damaged (a table of the store is missing)",
       Case::here},
      {"a read-only store",
       [&] {
         const std::string path = dir.file("readonly.qms");
         EXPECT_TRUE(saveTo(path, {days[0]}).ok());
         chmod(path.c_str(), 0444);
         return path;
       },
       StoreFailure::readOnly, "Permission denied", Case::withoutWriteRights},
      {"a store in a read-only directory",
       [&] {
         const std::string inner = dir.file("locked");
         mkdir(inner.c_str(), 0755);
         const std::string path = inner + "/history.qms";
         EXPECT_TRUE(saveTo(path, {days[0]}).ok());
         // The file can be written by anyone and only the directory cannot. SQLite needs to create
         // its journal beside the database, so a check of the file's own rights would not be
         // enough.
         chmod(path.c_str(), 0666);
         chmod(inner.c_str(), 0555);
         return path;
       },
       StoreFailure::readOnly, "its directory cannot be written", Case::withoutWriteRights},
      {"a store on a full disk",
       [&] {
         const std::string path = dir.file("full.qms");
         EXPECT_TRUE(saveTo(path, {days[0]}).ok());
         return path;
       },
       StoreFailure::diskFull, "File too large", Case::withoutRoomToGrow},
  };
  for (const Case& c : cases) {
    const std::string path = c.make();
    // The file is made here, case by case, and read before the child touches it, so that it can be
    // compared byte for byte afterwards.
    const std::string before = testing::readFile(path);
    const std::string dumpBefore = c.failure == StoreFailure::notAStore ? "" : dumpOf(path);
    const ChildOutcome outcome = inChild([&] {
      // A child not running as root is already held back by the file modes. The group has to be
      // dropped before the user, because after setuid the process no longer has the right to
      // change its group.
      if (c.where == Case::withoutWriteRights && geteuid() == 0) {
        // Root may write any file; nobody may not.
        if (setgid(65534) != 0 || setuid(65534) != 0) return std::string("cannot drop rights");
      }
      if (c.where == Case::withoutRoomToGrow) {
        // Going over the file size limit raises SIGXFSZ, which would end the child. With the
        // signal ignored the write fails with an error instead, and the store gets to report it.
        signal(SIGXFSZ, SIG_IGN);
        struct stat status;
        stat(path.c_str(), &status);
        // The limit is the file's present size, so existing pages may be rewritten but nothing can
        // be appended, and the two larger days need new pages. The limit holds for files and not
        // for pipes, so the result still reaches the parent.
        const rlimit limit{static_cast<rlim_t>(status.st_size), static_cast<rlim_t>(status.st_size)};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      Store store;
      StoreResult result = store.open(path.c_str(), Store::Access::readWrite);
      if (result.ok()) result = store.saveDays(days);
      return failureText(result);
    });
    EXPECT_EQ(outcome.status, 0) << c.name;
    // Only the number before the first space is compared here; the wording is checked next, by the
    // path followed by the reason.
    EXPECT_EQ(outcome.text.substr(0, outcome.text.find(' ')),
              std::to_string(static_cast<int>(c.failure)))
        << c.name << ": " << outcome.text;
    EXPECT_NE(outcome.text.find(path + ": " + c.reason), std::string::npos)
        << c.name << ": " << outcome.text;
    EXPECT_EQ(outcome.text.find('\n'), std::string::npos) << c.name;
    EXPECT_EQ(testing::readFile(path), before) << c.name;
    // Damaged stores have no dump compared; for them the byte comparison above has to do, as it
    // does for files that are no store.
    if (!dumpBefore.empty() && c.failure != StoreFailure::damaged) {
      EXPECT_EQ(dumpOf(path), dumpBefore) << c.name;
    }
    std::remove((path + "-journal").c_str());
  }
  // So that the scratch directory can go.
  chmod(dir.file("locked").c_str(), 0755);
}

TEST(Store, ReadingAloneNeedsAStoreThatIsThere) {
  LocalZone zone("UTC0");
  ScratchDirectory dir;
  // The messages are compared whole. The empty file is the subtle case: SQLite itself takes a file
  // of no bytes for an empty database, so the refusal has to come from the store's own check.
  const struct Case {
    const char* name;
    std::string path;
    StoreFailure failure;
    std::string message;
  } cases[] = {
      {"missing", dir.file("missing.qms"), StoreFailure::cannotOpen,
       "cannot open store " + dir.file("missing.qms") + ": No such file or directory"},
      {"a directory", dir.path(), StoreFailure::cannotOpen,
       "cannot open store " + dir.path() + ": Is a directory"},
      {"empty", dir.write("empty.qms", ""), StoreFailure::notAStore,
       "cannot open store " + dir.file("empty.qms") + ": not a Quillmet store"},
  };
  for (const Case& c : cases) {
    Store store;
    const StoreResult result = store.open(c.path.c_str(), Store::Access::readOnly);
    EXPECT_EQ(result.failure, c.failure) << c.name;
    EXPECT_EQ(result.message, c.message) << c.name;
  }
  // Reading makes no file.
  EXPECT_NE(access(dir.file("missing.qms").c_str(), F_OK), 0);
  // Nor can a store be made where there is no directory for it.
  Store store;
  // Write access may create the file but not the directory above it.
  const std::string nowhere = dir.file("no-such-directory/history.qms");
  const StoreResult result = store.open(nowhere.c_str(), Store::Access::readWrite);
  EXPECT_EQ(result.failure, StoreFailure::cannotOpen);
  EXPECT_EQ(result.message, "cannot open store " + nowhere + ": No such file or directory");
}

// A read checks the table of days alone; damage elsewhere shows in the
// pages the load reads, and the load gives back nothing.
TEST(Store, AReadMeetsTheDamageOfThePagesItReads) {
  LocalZone zone("UTC0");
  ScratchDirectory dir;
  const std::vector<DayData> days = edgeDays();
  const std::string path = dir.file("damaged.qms");
  ASSERT_TRUE(saveTo(path, days).ok());
  // The busy day's traffic records fill most of the file's pages.
  std::string bytes = testing::readFile(path);
  for (std::size_t at = bytes.size() / 3; at < bytes.size() / 3 + 3000; ++at) bytes[at] = '\x5A';
  dir.write("damaged.qms", bytes);
  std::vector<DayWindow> windows;
  for (const DayData& day : days) windows.push_back(day.window);
  Store store;
  StoreResult result = store.open(path.c_str(), Store::Access::readOnly);
  LoadedPeriod period;
  // The open may pass, as it does not read the pages that are damaged. The message expected below
  // is that of a failed read, and result holds whichever of the two calls failed.
  if (result.ok()) result = store.loadDays(windows, period);
  EXPECT_EQ(result.failure, StoreFailure::damaged) << result.message;
  // rfind with a start of 0 is a test for a prefix: it gives 0 only if the message begins with
  // this text. What follows is left open, because it depends on which page the damage is met in.
  EXPECT_EQ(result.message.rfind("cannot read store " + path + ": the database is damaged", 0), 0u)
      << result.message;
  // The windows before the busy day may have loaded well, yet nothing of them is handed out: a
  // load gives the whole period or no days.
  EXPECT_TRUE(period.days.empty());
}

// Rows that no save writes make the day damaged, whatever the database's
// own check says of them, and the load gives back nothing.
TEST(Store, ValuesNoSaveWritesAreDamage) {
  LocalZone zone("UTC0");
  const struct Case {
    // The edits aim at the borders of the rules. Hours run from 0 to 23, so 24 is out;
    // printf('%032d', 0) makes 32 characters, one more than a name may have; x'410042' has a NUL
    // between two letters; 2^127 as a weighted sum is one more than the 2^127 - 1 that edgeDays
    // stores and loads.
    const char* edit;
    // Some edits are set up to meet a certain check. Position 1 is 2:5020/1.1, and node 0 with
    // point 0 makes it a second 2:5020/0.0 beside position 0. Moving hour 23 to 22 after deleting
    // 22 keeps the hours unique but leaves one out. Position 300 moved to 1000 opens a gap in the
    // sequence.
    const char* finding;
  } cases[] = {
      {"UPDATE hours SET hour = 24 WHERE hour = 23", "a figure out of its range"},
      {"DELETE FROM hours WHERE hour = 22; UPDATE hours SET hour = 22 WHERE hour = 23",
       "an hour table without each hour once"},
      {"DELETE FROM hours WHERE hour = 5", "an hour table without each hour once"},
      {"UPDATE hours SET offline = 32768 WHERE hour = 0", "a figure out of its range"},
      {"UPDATE traffic SET zone = 40000 WHERE position = 7", "a figure out of its range"},
      {"UPDATE traffic SET bytes_sent = 'many' WHERE position = 0", "a figure that is not an integer"},
      {"UPDATE traffic SET bytes_sent = 1.5 WHERE position = 0", "a figure that is not an integer"},
      {"UPDATE traffic SET mailer_name = printf('%032d', 0) WHERE position = 3",
       "a text too long or with a NUL byte"},
      {"UPDATE traffic SET mailer_info = CAST(x'410042' AS TEXT) WHERE position = 3",
       "a text too long or with a NUL byte"},
      {"UPDATE traffic SET mailer_version = x'41' WHERE position = 3", "a text that is not text"},
      {"UPDATE traffic SET position = 1000 WHERE position = 300",
       "traffic records out of order or too many"},
      {"UPDATE traffic SET node = 0, point = 0 WHERE position = 1",
       "two traffic records of one address"},
      {"UPDATE days SET efficiency_bytes = '12a'", "an efficiency sum that is not a number"},
      {"UPDATE days SET efficiency_weighted_sum = '170141183460469231731687303715884105728'",
       "an efficiency sum that is not a number"},
      {"UPDATE days SET found = 2", "a figure out of its range"},
      {"UPDATE days SET start_date_text = '10 December 2026'", "a text too long or with a NUL byte"},
      {"UPDATE session_ends SET wording = '' WHERE position = 0",
       "a session-end message without its wording"},
      {"UPDATE link_endings SET session_end = 3 WHERE session_end = 2",
       "a count of sessions by an end message the day lacks"},
      {"UPDATE links SET zone = 0, net = 0, node = 0, point = 0 WHERE position = 1",
       "two link records of one address"},
  };
  // The busy day is used because the edits name rows that only it has: traffic at positions up to
  // 300, a second link and the count for session end 2.
  const DayData day = edgeDays()[2];
  for (const Case& c : cases) {
    ScratchDirectory dir;
    const std::string path = dir.file("history.qms");
    ASSERT_TRUE(saveTo(path, {day}).ok());
    shellQuery(path, c.edit);
    Store store;
    // The open has to succeed, since an edit through the shell leaves the database well formed; it
    // is the load that finds the wrong value.
    ASSERT_TRUE(store.open(path.c_str(), Store::Access::readOnly).ok()) << c.edit;
    LoadedPeriod period;
    const std::vector<DayWindow> windows = {day.window};
    const StoreResult result = store.loadDays(windows, period);
    EXPECT_EQ(result.failure, StoreFailure::damaged) << c.edit;
    EXPECT_EQ(result.message, "cannot read store " + path + ": the database is damaged (" +
                                  c.finding + ")")
        << c.edit;
    EXPECT_TRUE(period.days.empty()) << c.edit;
  }
}

// A save that fails at any of its steps leaves the days of before; the
// save that no step fails writes them.
TEST(Store, ASaveFailingAtAnyStepLeavesTheDaysOfBefore) {
  LocalZone zone("UTC0");
  ScratchDirectory dir;
  const std::string path = dir.file("history.qms");
  std::vector<DayData> days = edgeDays();
  days.resize(2);
  ASSERT_TRUE(saveTo(path, days).ok());
  const std::string before = dumpOf(path);
  // Both days again, changed, and one more.
  std::vector<DayData> changed = edgeDays();
  // All three days are made found and whole, so the coverage rule lets them replace the stored
  // ones, one of which was not found and the other partial. The 99 makes a replaced day visible in
  // the dump.
  for (DayData& day : changed) {
    day.found = true;
    day.partial = false;
    day.activity.outgoingCalls = 99;
  }
  std::uint64_t failingStep = 1;
  // The step that fails moves on by one with each round, on a freshly opened store. Once the
  // number is higher than the count of steps, the hook lets them all pass, the save succeeds and
  // the loop ends.
  for (;; ++failingStep) {
    Store store;
    ASSERT_TRUE(store.open(path.c_str(), Store::Access::readWrite).ok());
    store.setStepHook([failingStep](std::uint64_t step) {
      return step == failingStep ? SQLITE_IOERR : SQLITE_OK;
    });
    const StoreResult result = store.saveDays(changed);
    // Closed before the dump, so that the shell reads the file with no connection of this test
    // still open on it.
    store.close();
    if (result.ok()) break;
    EXPECT_EQ(result.failure, StoreFailure::failed) << failingStep;
    EXPECT_EQ(result.message, "cannot write store " + path + ": disk I/O error") << failingStep;
    // An ASSERT, because after one bad rollback the later rounds would start from other contents
    // and tell nothing.
    ASSERT_EQ(dumpOf(path), before) << "failing at step " << failingStep;
  }
  // The begin, 3 x (a look, up to 6 deletes, the day, 24 hours, its
  // records, ends and links) and the commit.
  EXPECT_GT(failingStep, 2u + 3 * 26 + TrafficRecordList::kMaxRecords);
  EXPECT_NE(dumpOf(path), before);
  const LoadedPeriod period = loadFrom(path, {changed[2].window});
  EXPECT_EQ(describe(period.days[0].day), describe(changed[2]));
}

// A run killed in the middle of its save leaves the days of before, and
// the next run finds them.
TEST(Store, ARunKilledInTheMiddleOfItsSaveLeavesTheDaysOfBefore) {
  LocalZone zone("UTC0");
  ScratchDirectory dir;
  const std::string path = dir.file("history.qms");
  std::vector<DayData> days = edgeDays();
  ASSERT_TRUE(saveTo(path, {days[0], days[1]}).ok());
  const std::string before = dumpOf(path);
  // The changed figure would show in the dump if any part of the killed save had stayed.
  for (DayData& day : days) day.activity.incomingSessions = 1234;
  // The steps range from the begin to deep inside the third day's records. They must stay below
  // the number of steps in the save: a later one would not be reached, and the child would end
  // with status 0 instead of by the signal.
  for (const std::uint64_t killedAt : {1u, 2u, 40u, 300u, 560u, 590u}) {
    const ChildOutcome outcome = inChild([&] {
      Store store;
      if (!store.open(path.c_str(), Store::Access::readWrite).ok()) return std::string("open");
      store.setStepHook([killedAt](std::uint64_t step) {
        if (step == killedAt) raise(SIGKILL);
        return SQLITE_OK;
      });
      return failureText(store.saveDays(days));
    });
    EXPECT_EQ(outcome.status, 128 + SIGKILL) << killedAt << ": " << outcome.text;
    // The shell is the first to open the store after the kill, and SQLite undoes the unfinished
    // transaction from the journal at that point. The same store then serves the next round.
    EXPECT_EQ(dumpOf(path), before) << "killed at step " << killedAt;
  }
}

// Two runs that save at the same time wait for each other, and the store
// holds the days of both; of a day both saved, that of the one that saved
// last.
TEST(Store, TwoRunsSavingAtOnceKeepTheDaysOfBoth) {
  LocalZone zone("UTC0");
  ScratchDirectory dir;
  const std::string path = dir.file("history.qms");
  ASSERT_TRUE(saveTo(path, {dayOf("2026-11-30")}).ok());
  // One pipe for each signal: the holder tells through inside that it is in its transaction, the
  // waiter tells through starting that it is about to save, and the parent lets the holder go on
  // through go.
  int inside[2];
  int go[2];
  int starting[2];
  ASSERT_EQ(pipe(inside), 0);
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(starting), 0);
  // The calls figure marks which of the two runs wrote a day, 1 for the first and 2 for the
  // second.
  const auto daysOf = [](std::initializer_list<const char*> dates, std::int32_t calls) {
    std::vector<DayData> days;
    for (const char* date : dates) {
      DayData day = dayOf(date);
      day.activity.outgoingCalls = calls;
      day.traffic.records.push_back(record({1, 2, 3, 0}, calls, calls, "m", "v", "i"));
      days.push_back(day);
    }
    return days;
  };
  const std::vector<DayData> first = daysOf({"2026-12-01", "2026-12-02", "2026-12-03"}, 1);
  const std::vector<DayData> second = daysOf({"2026-12-03", "2026-12-04"}, 2);
  // The first holds the store, inside its transaction, until the second
  // is on its way.
  const pid_t holder = fork();
  if (holder == 0) {
    Store store;
    if (!store.open(path.c_str(), Store::Access::readWrite).ok()) _exit(2);
    store.setStepHook([&](std::uint64_t step) {
      // Step 1 is the begin, so at step 2 the transaction is open. The blocking read keeps it open
      // until the parent writes into go.
      if (step == 2) {
        char byte = 'x';
        if (write(inside[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(3);
      }
      return SQLITE_OK;
    });
    _exit(store.saveDays(first).ok() ? 0 : 4);
  }
  char byte = 0;
  // The waiter is forked only after this byte has come, so the holder is sure to be the first to
  // save and the waiter the last, which decides whose 2026-12-03 remains.
  ASSERT_EQ(read(inside[0], &byte, 1), 1);
  const pid_t waiter = fork();
  if (waiter == 0) {
    Store store;
    const bool opened = store.open(path.c_str(), Store::Access::readWrite).ok();
    // Sent whether or not the open worked, so that the parent does not wait in vain. From here on
    // it makes no difference whether the waiter meets the lock or arrives after the commit: the
    // holder's transaction is already open and finishes first.
    if (write(starting[1], &byte, 1) != 1) _exit(3);
    _exit(opened && store.saveDays(second).ok() ? 0 : 4);
  }
  ASSERT_EQ(read(starting[0], &byte, 1), 1);
  ASSERT_EQ(write(go[1], &byte, 1), 1);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  waitpid(waiter, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int* ends : {inside, go, starting}) {
    close(ends[0]);
    close(ends[1]);
  }
  EXPECT_EQ(shellQuery(path, "SELECT day, outgoing_calls FROM days ORDER BY day"),
            "2026-11-30|0\n2026-12-01|1\n2026-12-02|1\n2026-12-03|2\n2026-12-04|2\n");
  // One record for each of the four December days; the day of November has none. A fifth would be
  // the first run's record of 2026-12-03 left behind.
  EXPECT_EQ(shellQuery(path, "SELECT count(*) FROM traffic"), "4\n");
}

// A run that cannot have the store in time gives up with the days of
// before, and says why.
TEST(Store, ARunThatCannotHaveTheStoreInTimeLeavesItAsItWas) {
  LocalZone zone("UTC0");
  ScratchDirectory dir;
  const std::string path = dir.file("history.qms");
  ASSERT_TRUE(saveTo(path, {dayOf("2026-11-30")}).ok());
  const std::string before = dumpOf(path);
  int inside[2];
  int go[2];
  ASSERT_EQ(pipe(inside), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    Store store;
    if (!store.open(path.c_str(), Store::Access::readWrite).ok()) _exit(2);
    store.setStepHook([&](std::uint64_t step) {
      if (step == 2) {
        char byte = 'x';
        if (write(inside[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(3);
        // Fails the save: the holder's days are not written either.
        return SQLITE_IOERR;
      }
      return SQLITE_OK;
    });
    const std::vector<DayData> days = {dayOf("2026-12-01")};
    // The exit codes are the other way round here: the hook makes the save fail, so a failure is
    // the expected end and a success gives 4.
    _exit(store.saveDays(days).ok() ? 4 : 0);
  }
  char byte = 0;
  ASSERT_EQ(read(inside[0], &byte, 1), 1);
  {
    Store store;
    ASSERT_TRUE(store.open(path.c_str(), Store::Access::readWrite).ok());
    // The holder is released only after this save has returned, so waiting could not help and
    // would just take up the time. With 0 the save gives up at once.
    store.setBusyWait(0);
    const std::vector<DayData> days = {dayOf("2026-12-02")};
    const StoreResult result = store.saveDays(days);
    EXPECT_EQ(result.failure, StoreFailure::busy);
    EXPECT_EQ(result.message, "cannot write store " + path + ": another run kept it locked");
  }
  ASSERT_EQ(write(go[1], &byte, 1), 1);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int* ends : {inside, go}) {
    close(ends[0]);
    close(ends[1]);
  }
  // Neither run may have left anything: the holder's save failed after it had begun, and this one
  // did not get in.
  EXPECT_EQ(dumpOf(path), before);
}

// A store whose making never ran (version 0) is made whole when a run
// that saves opens it; a run that only reads leaves it so.
TEST(Store, AStoreOfVersionZeroIsMadeWhole) {
  LocalZone zone("UTC0");
  ScratchDirectory dir;
  const std::string path = dir.file("history.qms");
  // The shell creates the file with the store's application id and nothing else, so it is
  // recognised as a store, while the version has SQLite's initial value of 0 and there are no
  // tables.
  shellQuery(path, "PRAGMA application_id = " + std::to_string(kStoreApplicationId));
  {
    Store store;
    const StoreResult result = store.open(path.c_str(), Store::Access::readOnly);
    EXPECT_EQ(result.failure, StoreFailure::olderSchema);
    EXPECT_EQ(result.message, "cannot open store " + path +
                                  ": a store of version 0, which a run that saves days brings up"
                                  " to date");
  }
  // Still 0, so the refused read has not begun to build the store.
  EXPECT_EQ(shellQuery(path, "PRAGMA user_version"), "0\n");
  const DayData day = edgeDays()[1];
  ASSERT_TRUE(saveTo(path, {day}).ok());
  EXPECT_EQ(shellQuery(path, "PRAGMA user_version"), "1\n");
  EXPECT_EQ(describe(loadFrom(path, {day.window}).days[0].day), describe(day));
}

// The program makes its stores from the manual's schema file; a store made
// from that file with the sqlite3 shell is one, and the file's example
// queries run on a store with days.
TEST(StoreSchema, TheManualsFileIsTheProgramsSchema) {
  LocalZone zone("UTC0");
  const std::string file = testing::readFile(testing::sourcePath("doc/quillmet-store.sql"));
  // Compared byte for byte: a change to either the file or the schema in the program has to be
  // made in both, down to spaces and comments.
  EXPECT_EQ(std::string(kStoreSchema), file);

  ScratchDirectory dir;
  const std::string byHand = dir.file("by-hand.qms");
  shellQuery(byHand, ".read " + testing::sourcePath("doc/quillmet-store.sql"));
  const DayData day = edgeDays()[2];
  ASSERT_TRUE(saveTo(byHand, {day}).ok());

  // The queries stand in the comments, each indented, up to its ";".
  std::vector<std::string> queries;
  std::string query;
  std::istringstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    // The prefix is two dashes and five spaces, the 7 characters cut off below; comment lines with
    // less indentation are prose and are passed over. A query may run over several lines, which
    // are joined until one ends in a semicolon. line.back() has a character to read because the
    // prefix matched.
    if (line.rfind("--     ", 0) != 0) continue;
    query += line.substr(7) + "\n";
    if (line.back() == ';') {
      queries.push_back(query);
      query.clear();
    }
  }
  // Without this, a change in the file's indentation would leave the list empty and the loop below
  // would pass without running a query.
  ASSERT_GE(queries.size(), 5u);
  // A query with an error fails through shellQuery's own checks. Beyond that it must give some
  // output, which is why the busy day, with its records, links and endings, was saved first.
  for (const std::string& sql : queries) EXPECT_NE(shellQuery(byHand, sql), "") << sql;
}

}  // namespace
}  // namespace quillmet
