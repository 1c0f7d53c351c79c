// A station's history in a SQLite database: the days the program has
// analysed, saved as a run of each day alone found them, and loaded back
// for a period, so that the reports of a period can come from the store as
// they come from the log.
//
// The schema is doc/quillmet-store.sql, which the build carries into the
// program. A file that is missing is created; a store of an older schema is
// brought up to date; anything else that is not a store of this program's
// schema is refused and left as it is.
//
// Safety: all the days of one save are written in one transaction, so a
// save that fails, or a process killed in the middle of one, leaves the
// store as it was. Two processes saving at once wait for each other (up to
// kBusyWaitMilliseconds) and both keep their days. Every statement binds
// its values as parameters: no text of a log or a language file is ever
// part of SQL. A store is used by one thread at a time.
#ifndef QUILLMET_STORE_STORE_H_
#define QUILLMET_STORE_STORE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "day/day_data.h"
#include "day/day_window.h"

struct sqlite3;

namespace quillmet {

// The schema version this program writes, as PRAGMA user_version holds it,
// and the file's mark of a Quillmet store, PRAGMA application_id ('Qmst').
inline constexpr int kStoreVersion = 1;
inline constexpr std::int32_t kStoreApplicationId = 0x516D7374;

// How long a save waits for another process's transaction to end.
inline constexpr int kBusyWaitMilliseconds = 60000;

enum class StoreFailure {
  none,
  cannotOpen,   // the file cannot be opened or created
  notAStore,    // a file that is not a database, or another program's database
  damaged,      // a database that fails its check, or holds values no save writes
  newerSchema,  // a store of a newer version than this program's
  olderSchema,  // opened for reading only, a store that needs bringing up to date
  readOnly,     // the file or its directory cannot be written
  diskFull,     // the disk (or the file size limit) is full
  busy,         // another process kept the store locked too long
  failed,       // any other failure of the database
};

struct StoreResult {
  StoreFailure failure = StoreFailure::none;
  // One line, naming the file, to print as it is: "cannot write store
  // history.qms: database or disk is full".
  std::string message;

  bool ok() const { return failure == StoreFailure::none; }
};

// What a save did with each of its days.
struct SaveSummary {
  int written = 0;
  // Kept as stored: a complete day is not replaced by a partial one, nor a
  // day the log held by one it did not.
  int keptStored = 0;
};

// A day of a period read from the store.
struct LoadedDay {
  bool missing = true;  // the store holds no day of the window's date
  DayData day;          // the stored day; with only the window when missing
};

struct LoadedPeriod {
  std::vector<LoadedDay> days;  // one per window asked for, in their order
  // The session-end messages of all the days' language files in one list:
  // the first day's in its order, then those of later days that it lacks.
  // Every day's link records count their sessions by index in this list.
  std::vector<SessionEndMessage> sessionEnds;
};

// The key a day is stored under: the local date of its window's start,
// "yyyy-mm-dd".
std::string storeDayKey(const DayWindow& window);

class Store {
 public:
  enum class Access { readWrite, readOnly };

  Store();
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Opens the store at the path: for readWrite created when missing and
  // brought up to the current schema; for readOnly it must exist and be of
  // the current schema. The file is left unchanged when it cannot be used.
  StoreResult open(const char* path, Access access);

  // Opens the bytes of a store file as a store in memory, which nothing
  // else sees; for checking what a file holds without the file.
  StoreResult openImage(const unsigned char* bytes, std::size_t size);

  void close();

  // Saves the days in one transaction. A day is stored under
  // storeDayKey(its window) and replaces the day stored there, unless that
  // one is complete and the new one is partial or not found, or that one
  // was found and the new one was not. Only calendar days are saved
  // (windows of a named day); a window of the last 24 hours fails the save.
  StoreResult saveDays(std::span<const DayData> days, SaveSummary* summary = nullptr);

  // The same save a day at a time, so that a run need not hold every day
  // it saves: beginSave opens the transaction, saveDay writes a day as
  // saveDays would, and finishSave commits them all. A failure of any step
  // ends the save and leaves the store as it was; so does abandonSave, and
  // closing the store or its end with a save open.
  StoreResult beginSave();
  StoreResult saveDay(const DayData& day);
  StoreResult finishSave(SaveSummary* summary = nullptr);
  void abandonSave();

  // Loads the stored day of each window's date. A day the store lacks is
  // missing, with the window as given and nothing found.
  StoreResult loadDays(std::span<const DayWindow> windows, LoadedPeriod& period);

  // The last contact of every address over all the stored days up to the
  // day of the key, folded day by day as a period folds them: the latest
  // session and failed call, and the failure streak at that day's end. The
  // records hold no counts.
  StoreResult lastContacts(const std::string& lastDayKey, LinkRecordList& contacts);

  // The keys of the days the store holds, the oldest first.
  StoreResult storedDayKeys(std::vector<std::string>& keys);

  // Called before each step of a save's transaction with the number of the
  // step (1, 2, ...). A result other than 0 (SQLITE_OK) is taken as the
  // result of the step, which then fails: a way to fail a save anywhere.
  using StepHook = std::function<int(std::uint64_t step)>;
  void setStepHook(StepHook hook) { stepHook_ = std::move(hook); }

  // How long a save waits for another process's transaction from now on;
  // kBusyWaitMilliseconds from the opening.
  void setBusyWait(int milliseconds);

 private:
  StoreResult prepareSchema(Access access);
  StoreResult failure(int resultCode, const char* doing) const;
  StoreResult failSave(int resultCode);

  struct OpenSave;
  std::unique_ptr<OpenSave> save_;  // the save begun and not yet finished
  sqlite3* db_ = nullptr;
  std::string path_;
  StepHook stepHook_;
};

}  // namespace quillmet

#endif  // QUILLMET_STORE_STORE_H_
