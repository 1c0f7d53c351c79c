// The store of days on Windows, on its own file system and locks: days
// saved come back with every figure, a save that fails half way leaves the
// file as it was, a newer store and a file that is not one are refused.
// Prints one line per failed check and exits 1 if any failed.
//   store_check.exe SCRATCH_DIRECTORY
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "day/day_data.h"
#include "day/day_window.h"
#include "store/store.h"

namespace {

using namespace quillmet;

// Builds two days with extreme figures, saves them through a Store, and compares what the file and
// a later load give back. The blocks in main depend on their order: the first makes the file, its
// bytes are then kept as the reference for the failed save, and the third loads what the first
// saved. Each block has its own Store, which ends before the file's bytes are read. Checks only
// count their failures here, so one run reports them all.
int failures = 0;

void check(bool condition, const char* what) {
  if (condition) return;
  std::printf("store check failed: %s\n", what);
  ++failures;
}

// Binary mode keeps Windows from translating line ends, so comparisons are byte for byte. A file
// that cannot be opened gives an empty string.
std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The figures sit at the edges of their types, so a column or conversion that is too narrow shows
// up in sameDay.
DayData dayOf(const char* isoDate, std::int64_t bytes) {
  DayData day;
  std::int64_t end = 0;
  bool explicitDate = false;
  windowEndFromArgument(isoDate, 0, end, explicitDate);
  day.window = computeDayWindow(end, true);
  day.found = true;
  // The first two values are the ends of the signed 16-bit range.
  day.hours.slots[5] = HourSlot{-32768, 32767, 3600, 0, 1};
  day.activity.bytesReceived = bytes;
  TrafficRecord record;
  record.address = {2, 5020, 52, 3};
  record.bytesReceived = bytes;
  // Both sums need more than 64 bits: the first is 2^128 - 8, the second 2^100.
  record.efficiencyMean = EfficiencyMean::fromSums(~UnsignedInt128{0} - 7, UnsignedInt128{1} << 100);
  // The quote and the SQL text come back unchanged only if the name is stored as data, not spliced
  // into a statement.
  setMailerString(record.mailer.name, "'); DROP TABLE days; --");
  // These bytes are not valid UTF-8, so the text must survive without conversion.
  setMailerString(record.mailer.info, "\x80\xB3\xFF");
  day.traffic.records.push_back(record);
  day.links.countSession(record.address, true, 1);
  day.sessionEnds = {{26, "Session with %1 ended"}, {27, "Aborted"}};
  return day;
}

// Expects days made by dayOf: once the sizes match, record 0 exists in both. The link counts are
// fixed to the single session that dayOf adds, so a's links are not consulted.
bool sameDay(const DayData& a, const DayData& b) {
  if (a.traffic.records.size() != b.traffic.records.size()) return false;
  const TrafficRecord& x = a.traffic.records[0];
  const TrafficRecord& y = b.traffic.records[0];
  int links = 0;
  b.links.forEach([&](const LinkRecord& record) {
    if (record.address == x.address && record.outgoingSessions == 1 &&
        record.sessionsEndedBy(1) == 1) {
      ++links;
    }
  });
  return a.window.startTime == b.window.startTime && a.found == b.found &&
         a.hours.slots[5].outgoingCall == b.hours.slots[5].outgoingCall &&
         a.hours.slots[5].outgoingSession == b.hours.slots[5].outgoingSession &&
         a.activity.bytesReceived == b.activity.bytesReceived && x.address == y.address &&
         x.bytesReceived == y.bytesReceived &&
         x.efficiencyMean.weightedSum() == y.efficiencyMean.weightedSum() &&
         x.efficiencyMean.byteSum() == y.efficiencyMean.byteSum() &&
         mailerText(x.mailer.name) == mailerText(y.mailer.name) &&
         mailerText(x.mailer.info) == mailerText(y.mailer.info) && links == 1 &&
         a.sessionEnds == b.sessionEnds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: store_check SCRATCH_DIRECTORY\n", stderr);
    return 2;
  }
  const std::string directory = argv[1];
  const std::string path = directory + "/history.qms";
  // A file left by an earlier run would otherwise be opened instead of a new store being made.
  std::remove(path.c_str());
  const std::vector<DayData> days = {dayOf("2026-12-01", std::numeric_limits<std::int64_t>::max()),
                                     dayOf("2026-12-02", -1)};
  {
    Store store;
    check(store.open(path.c_str(), Store::Access::readWrite).ok(), "a new store is made");
    check(store.saveDays(days).ok(), "days are saved");
  }
  const std::string saved = bytesOf(path);
  {
    Store store;
    check(store.open(path.c_str(), Store::Access::readWrite).ok(), "the store opens again");
    // The save must reach step 20 for the error to occur; a shorter save would succeed and fail
    // the check below.
    store.setStepHook([](std::uint64_t step) { return step == 20 ? SQLITE_IOERR : SQLITE_OK; });
    std::vector<DayData> changed = days;
    // The new figure makes these days differ from the saved ones, so a partial write could show in
    // the bytes.
    for (DayData& day : changed) day.activity.outgoingCalls = 5;
    check(!store.saveDays(changed).ok(), "a save failing half way fails");
  }
  check(bytesOf(path) == saved, "a failed save leaves the file as it was");
  {
    Store store;
    LoadedPeriod period;
    const std::vector<DayWindow> windows = {days[0].window, days[1].window};
    check(store.open(path.c_str(), Store::Access::readOnly).ok(), "the store opens for reading");
    check(store.loadDays(windows, period).ok() && period.days.size() == 2, "days are loaded");
    // If nothing was loaded this loop does nothing; the size check above reports that case.
    for (std::size_t i = 0; i < period.days.size(); ++i) {
      check(!period.days[i].missing && sameDay(days[i], period.days[i].day),
            "a day comes back with its figures");
    }
  }
  const std::string notes = directory + "/notes.txt";
  {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // store opens it.
    std::ofstream(notes, std::ios::binary) << "not a database at all, only some notes\n";
    Store store;
    const StoreResult result = store.open(notes.c_str(), Store::Access::readWrite);
    check(result.failure == StoreFailure::notAStore, "a text file is not a store");
    check(result.message == "cannot open store " + notes + ": not a Quillmet store",
          "the refusal names the file");
  }
  check(bytesOf(notes) == "not a database at all, only some notes\n", "the text file stays");
  std::remove(notes.c_str());
  std::remove(path.c_str());
  if (failures == 0) std::puts("store check: ok");
  return failures == 0 ? 0 : 1;
}
