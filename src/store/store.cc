/*
 * Keeps measured days in an SQLite database and reads them back, turning each failing result code
 * into a StoreResult with a message. Both open and openImage end in prepareSchema, which
 * identifies the database, makes or upgrades its tables where writing is allowed, and checks it
 * for damage before use. A save runs beginSave, saveDay for each day and finishSave in one write
 * transaction, which abandonSave rolls back on failure. DayWriter turns a day into rows, and
 * DayReader rebuilds it, refusing values outside what it accepts. They share the connection db_,
 * which is null while the store is closed.
 */
#include "store/store.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "store/store_schema.h"

namespace quillmet {

namespace {

// The tables of the schema; a store that lacks one is damaged.
constexpr const char* kStoreTables[] = {"days",  "hours", "traffic", "session_ends",
                                        "links", "link_endings"};

// The longest list of session-end messages a language file can hold.
constexpr std::int64_t kMostSessionEnds = 16384;
// Counted in bytes. readSessionEnds marks the store damaged when it meets a longer wording.
constexpr std::size_t kLongestWording = 255;

// One prepared statement, finalised with its owner.
class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(statement_); }
  // A copy would hold the same handle, and both destructors would then finalise it.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Can be called again on the same object: the old statement is finalised first, which does
  // nothing for a null handle. When preparing fails the handle stays null, so the destructor still
  // has nothing to free.
  int prepare(sqlite3* db, const char* sql) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
  }
  sqlite3_stmt* get() const { return statement_; }
  // Ready for new values.
  void reset() {
    // sqlite3_reset repeats the error of the last step, which is ignored here because callers have
    // already kept that code. Clearing the bindings as well means that a value from an earlier row
    // cannot slip into the next; a parameter left unbound is NULL.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  int bind(int index, std::int64_t value) {
    return sqlite3_bind_int64(statement_, index, static_cast<sqlite3_int64>(value));
  }
  // SQLITE_TRANSIENT makes SQLite copy the text during the call. Callers rely on that when they
  // pass temporary strings, such as the result of decimalText, which are gone before the statement
  // is stepped.
  int bindText(int index, std::string_view text) {
    return sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// The exact sums of an efficiency mean as signed decimal text: they may
// need more than the 64 bits of an SQL integer.
std::string decimalText(UnsignedInt128 bits) {
  const auto value = static_cast<Int128>(bits);
  // Negating the unsigned bits is defined for every value, while negating the signed lowest one
  // would overflow. For -5 the bits are 2^128 - 5, and 0 - bits wraps round to 5.
  UnsignedInt128 magnitude = value < 0 ? 0 - bits : bits;
  // The longest result is a sign and the 39 digits of 2^127, so 48 bytes are enough. Digits are
  // filled in from the end, as the lowest comes out first.
  char digits[48];
  std::size_t at = sizeof digits;
  // The body runs at least once, so that zero gives "0" and not an empty text, which readDecimal
  // would refuse.
  do {
    digits[--at] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--at] = '-';
  return std::string(digits + at, sizeof digits - at);
}

// Reads what decimalText writes, and nothing else.
bool readDecimal(std::string_view text, UnsignedInt128& bits) {
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // 2^127 has 39 digits, so a longer text is refused before any arithmetic. A lone "-" is empty by
  // now and is refused too.
  if (text.empty() || text.size() > 39) return false;
  // The magnitude of the lowest 128-bit value is one more than the highest.
  const UnsignedInt128 limit =
      (UnsignedInt128{1} << 127) - (negative ? 0 : 1);
  UnsignedInt128 magnitude = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return false;
    const auto value = static_cast<unsigned>(digit - '0');
    // Tests for overflow before it can happen. With a limit of 127 and a next digit of 8, (127 -
    // 8) / 10 is 11: 11 may grow to 118, but 12 would give 128 and is refused.
    if (magnitude > (limit - value) / 10) return false;
    magnitude = magnitude * 10 + value;
  }
  // Gives back the two's complement bits that decimalText took: "-12" has the magnitude 12 and
  // becomes 2^128 - 12. The caller's value is left untouched on every path that returns false.
  bits = negative ? 0 - magnitude : magnitude;
  return true;
}

// A file size limit and, where the platform defines it, a used-up quota count as a full disk, so
// that failure reports all of them as diskFull.
bool isFullDiskError(int error) {
  return error == ENOSPC || error == EFBIG
#ifdef EDQUOT
         || error == EDQUOT
#endif
      ;
}

// A found day without all of its log counts for less than a whole one, and
// a day the log did not hold for less than either.
int coverageRank(bool found, bool partial) {
  // The partial mark is not looked at for a day that was not found.
  if (!found) return 0;
  return partial ? 1 : 2;
}

// What loading a day found wrong with the store's rows: the store is
// damaged, as no save writes such values.
struct Damage {
  // Null as long as nothing wrong was found. It points to a string literal, so nothing has to be
  // freed.
  const char* what = nullptr;
};

}  // namespace

// Names a day by the local calendar date of the window's start, not by its end. The tm fields are
// shifted to ordinary numbers and padded with zeros: tm_mon 4 and tm_mday 3 end the key in
// "05-03". The padding makes text order the same as date order, on which the ORDER BY and the
// comparison of keys in the queries depend.
std::string storeDayKey(const DayWindow& window) {
  const std::tm local = localTimeOf(window.startTime);
  char key[32];
  std::snprintf(key, sizeof key, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return key;
}

// The open save goes first, because its statements and its ROLLBACK need the connection. A null
// db_ marks the store closed, so a second call does nothing.
void Store::close() {
  abandonSave();
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Turns a result code into the store's own kind of failure and a one-sentence message. Call it
// before anything else uses the connection, such as a ROLLBACK, since the next call replaces the
// error text and system error it reads.
StoreResult Store::failure(int resultCode, const char* doing) const {
  StoreResult result;
  // The connection's details are used only if its last error is this very code. A code that came
  // from the step hook, or one set by this file itself such as SQLITE_NOMEM, gets SQLite's general
  // text for the code instead.
  const bool fromDatabase = db_ != nullptr && sqlite3_extended_errcode(db_) == resultCode;
  const int systemError = fromDatabase ? sqlite3_system_errno(db_) : 0;
  const std::string reason =
      fromDatabase ? sqlite3_errmsg(db_) : sqlite3_errstr(resultCode);
  // Builds the message as verb, " store ", path, ": " and reason. Some cases below pass a verb of
  // their own in place of the caller's, where the code itself tells what went wrong.
  const auto say = [&](StoreFailure failure, const char* verb, const std::string& why) {
    result.failure = failure;
    result.message = std::string(verb) + " store " + path_ + ": " + why;
    return result;
  };
  // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xFF is 10, SQLITE_IOERR. Without the mask the extended codes would match none of these cases.
  switch (resultCode & 0xFF) {
    case SQLITE_NOTADB:
      return say(StoreFailure::notAStore, "cannot open", "not a Quillmet store");
    case SQLITE_CORRUPT:
      return say(StoreFailure::damaged, "cannot read", "the database is damaged (" + reason + ")");
    case SQLITE_FULL:
      return say(StoreFailure::diskFull, "cannot write", reason);
    case SQLITE_READONLY:
      if (resultCode == SQLITE_READONLY_DIRECTORY) {
        return say(StoreFailure::readOnly, "cannot write", "its directory cannot be written");
      }
      return say(StoreFailure::readOnly, "cannot write", reason);
    case SQLITE_PERM:
      return say(StoreFailure::readOnly, "cannot write", reason);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return say(StoreFailure::busy, "cannot write", "another run kept it locked");
    case SQLITE_CANTOPEN:
      // Writing, it is the journal beside the store that cannot be made.
      return say(std::strcmp(doing, "cannot write") == 0 ? StoreFailure::readOnly
                                                         : StoreFailure::cannotOpen,
                 doing, systemError != 0 ? std::strerror(systemError) : reason);
    // An I/O error alone does not tell its cause, so the system's error number decides. One that
    // points neither to space nor to permission leaves the switch and is reported as a general
    // failure.
    case SQLITE_IOERR:
      if (isFullDiskError(systemError)) {
        return say(StoreFailure::diskFull, "cannot write", std::strerror(systemError));
      }
      if (systemError == EACCES || systemError == EROFS) {
        return say(StoreFailure::readOnly, "cannot write", std::strerror(systemError));
      }
      break;
    default:
      break;
  }
  return say(StoreFailure::failed, doing, reason);
}

namespace {

// What the file's header and schema table say it is.
struct SchemaState {
  // SQLite gives 0 for both this and the version until they are set, so an untouched empty file
  // reads as three zeros.
  std::int64_t applicationId = 0;
  std::int64_t version = 0;
  std::int64_t entries = 0;  // rows of sqlite_schema
};

// Reads the first column of the first row. A query that gives no row is reported as
// SQLITE_CORRUPT, since the callers ask only for things that have one row. The value is set only
// on success.
int readInteger(sqlite3* db, const char* sql, std::int64_t& value) {
  Statement statement;
  int code = statement.prepare(db, sql);
  if (code != SQLITE_OK) return code;
  code = sqlite3_step(statement.get());
  if (code != SQLITE_ROW) return code == SQLITE_DONE ? SQLITE_CORRUPT : code;
  value = sqlite3_column_int64(statement.get(), 0);
  return SQLITE_OK;
}

// Stops at the first read that fails. Outside a transaction the three reads may see the file at
// different moments; inside the BEGIN IMMEDIATE of prepareSchema they belong together.
int readSchemaState(sqlite3* db, SchemaState& state) {
  int code = readInteger(db, "PRAGMA application_id", state.applicationId);
  if (code == SQLITE_OK) code = readInteger(db, "PRAGMA user_version", state.version);
  if (code == SQLITE_OK) {
    code = readInteger(db, "SELECT count(*) FROM sqlite_schema", state.entries);
  }
  return code;
}

// Runs all the statements in the text in turn, up to the first that fails, and drops any rows.
// These do not pass through the step hook, unlike those that DayWriter runs.
int execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The steps that bring a store of an older version up to the next one, by
// the version they start from, each ending with the new PRAGMA user_version.
// Version 1 is the first; a store of version 0 is one whose making never
// ran, which the schema file makes whole like a new one.
struct Migration {
  // Entries have to stand in rising order of this version, as prepareSchema runs them in the order
  // of the array and does not sort them.
  std::int64_t fromVersion;
  const char* sql;
};
constexpr std::array<Migration, 0> kMigrations{};

// Every table of the schema is there, and is a table.
bool hasEveryTable(sqlite3* db) {
  // Asking for the type as well as the name means that a view or an index under a table's name
  // does not count.
  Statement statement;
  if (statement.prepare(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1") !=
      SQLITE_OK) {
    return false;
  }
  for (const char* table : kStoreTables) {
    // The statement still stands on the row of the previous table, and SQLite refuses to bind
    // values until it is reset.
    statement.reset();
    statement.bindText(1, table);
    if (sqlite3_step(statement.get()) != SQLITE_ROW ||
        sqlite3_column_int64(statement.get(), 0) != 1) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Closes whatever was open, then leaves the store either ready for use or closed again with db_
// null. path_ is set before the first check, as each message names it.
StoreResult Store::open(const char* path, Access access) {
  close();
  path_ = path;
  // Looked up before SQLite may create the file, since only this tells later whether the file is
  // this run's own and may be removed after a failure.
  struct stat status;
  const bool existed = ::stat(path, &status) == 0;
  if (existed && S_ISDIR(status.st_mode)) {
    return StoreResult{StoreFailure::cannotOpen,
                       "cannot open store " + path_ + ": " + std::strerror(EISDIR)};
  }
  // Only a run that writes may create the file. With read-only access a path where there is no
  // file fails instead of leaving an empty database behind.
  const int flags = access == Access::readWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                : SQLITE_OPEN_READONLY;
  const int code = sqlite3_open_v2(path, &db_, flags, nullptr);
  if (code != SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails. The error is read from it
    // first, and close then releases it.
    StoreResult result = failure(code, "cannot open");
    close();
    return result;
  }
  StoreResult result = prepareSchema(access);
  if (!result.ok()) {
    close();
    // A store this run created and could not make whole is not left
    // behind; one another run has made meanwhile is not empty.
    if (!existed && ::stat(path, &status) == 0 && status.st_size == 0) std::remove(path);
  }
  return result;
}

// Opens a store held in memory, for reading only. The bytes are copied, so the caller keeps them
// and may free them once this returns.
StoreResult Store::openImage(const unsigned char* bytes, std::size_t size) {
  close();
  path_ = "(image)";
  int code = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE, nullptr);
  if (code != SQLITE_OK) {
    StoreResult result = failure(code, "cannot open");
    close();
    return result;
  }
  // The buffer has to come from SQLite's allocator, because SQLite frees it. One byte is asked for
  // when the image is empty, since a request for none gives null, which would look like a lack of
  // memory.
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(size == 0 ? 1 : size));
  if (copy == nullptr) {
    close();
    return StoreResult{StoreFailure::failed, "cannot open store (image): out of memory"};
  }
  if (size > 0) std::memcpy(copy, bytes, size);
  // From here the copy belongs to SQLite: with FREEONCLOSE it is freed with the connection, and
  // also when this call fails. Freeing it on the error path below would free it twice.
  code = sqlite3_deserialize(db_, "main", copy, static_cast<sqlite3_int64>(size),
                             static_cast<sqlite3_int64>(size),
                             SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  if (code != SQLITE_OK) {
    StoreResult result = failure(code, "cannot open");
    close();
    return result;
  }
  StoreResult result = prepareSchema(Access::readOnly);
  if (!result.ok()) close();
  return result;
}

// Decides whether the open database is a store this program can use. It sets up the connection,
// classifies the file, creates or upgrades the schema within a transaction if needed, then looks
// for damage. On failure the connection stays open, and the caller has to close it.
StoreResult Store::prepareSchema(Access access) {
  // Comes first so that later calls return extended codes. failure compares them with the
  // connection's extended code, and needs them to recognise SQLITE_READONLY_DIRECTORY.
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyWaitMilliseconds);
  // A file from elsewhere may hold anything: its schema runs no function
  // with side effects, and it cannot be edited behind SQLite's back.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);

  // Judges the file by its three figures alone and changes nothing in it. It is used twice, before
  // and after the write lock is taken, so both looks follow the same rules. needsWork has a
  // meaning only when the result is ok.
  const auto classify = [this](const SchemaState& state, bool& needsWork) -> StoreResult {
    needsWork = false;
    const bool empty = state.applicationId == 0 && state.version == 0 && state.entries == 0;
    if (empty) {
      needsWork = true;
      return {};
    }
    // This also catches another program's database that never set an application id: its id is 0,
    // but it has tables and so was not taken as empty above.
    if (state.applicationId != kStoreApplicationId) {
      return StoreResult{StoreFailure::notAStore,
                         "cannot open store " + path_ + ": not a Quillmet store"};
    }
    if (state.version > kStoreVersion) {
      return StoreResult{StoreFailure::newerSchema,
                         "cannot open store " + path_ + ": a store of version " +
                             std::to_string(state.version) + ", newer than this program's (" +
                             std::to_string(kStoreVersion) + ")"};
    }
    // The making of a store sets its version and its tables in one transaction, so tables with
    // version 0, or a version below 0, cannot come from a completed one.
    if (state.version < 0 || (state.version == 0 && state.entries != 0)) {
      return StoreResult{StoreFailure::damaged,
                         "cannot read store " + path_ + ": the database is damaged (version " +
                             std::to_string(state.version) + " with tables)"};
    }
    needsWork = state.version < kStoreVersion;
    return {};
  };

  SchemaState state;
  int code = readSchemaState(db_, state);
  if (code != SQLITE_OK) return failure(code, "cannot open");
  bool needsWork = false;
  StoreResult result = classify(state, needsWork);
  if (!result.ok()) return result;
  // A reader must not change the file, so work to do is an error here. An empty file is called no
  // store at all, while a real store of an older version gets a message that tells how to bring it
  // up to date.
  if (needsWork && access == Access::readOnly) {
    if (state.applicationId == 0) {
      return StoreResult{StoreFailure::notAStore,
                         "cannot open store " + path_ + ": not a Quillmet store"};
    }
    return StoreResult{StoreFailure::olderSchema,
                       "cannot open store " + path_ + ": a store of version " +
                           std::to_string(state.version) +
                           ", which a run that saves days brings up to date"};
  }
  // SQLite falls back to read-only without an error when the system does not let it write to the
  // file. Asking here makes that fail at once, not at the first write of a save.
  if (access == Access::readWrite && sqlite3_db_readonly(db_, "main") == 1) {
    return StoreResult{StoreFailure::readOnly,
                       "cannot write store " + path_ + ": " + std::strerror(EACCES)};
  }
  if (needsWork) {
    // Another run may be making the same file a store: look again once the
    // file is this run's alone.
    code = execute(db_, "BEGIN IMMEDIATE");
    if (code == SQLITE_OK) code = readSchemaState(db_, state);
    if (code == SQLITE_OK) {
      // The first verdict may be out of date by now. If another run has finished the work
      // meanwhile, neither the schema nor a migration runs below, and the COMMIT ends a
      // transaction that changed nothing.
      result = classify(state, needsWork);
      if (!result.ok()) {
        execute(db_, "ROLLBACK");
        return result;
      }
      // Covers both a wholly empty file and one that carries the application id but has no tables
      // yet.
      if (state.version == 0 && state.entries == 0) {
        code = execute(db_, kStoreSchema);
      } else {
        for (const Migration& migration : kMigrations) {
          // Steps for versions the store has already passed are skipped, and the rest run one
          // after another. From version 1 to a version 3, the steps that start at 1 and 2 would
          // run. After an error the loop only passes over what remains.
          if (code != SQLITE_OK || migration.fromVersion < state.version) continue;
          code = execute(db_, migration.sql);
        }
      }
    }
    // Every step is there: the store is of this program's version now.
    if (code == SQLITE_OK) code = readSchemaState(db_, state);
    // A schema text or a chain of steps that ends at another version is treated as an error, so
    // its changes are rolled back and not committed.
    if (code == SQLITE_OK && state.version != kStoreVersion) code = SQLITE_SCHEMA;
    if (code == SQLITE_OK) code = execute(db_, "COMMIT");
    if (code != SQLITE_OK) {
      // The message is made before the ROLLBACK, which would replace the connection's error.
      // Autocommit is 0 only inside a transaction; when BEGIN failed, or SQLite has already rolled
      // back by itself, there is nothing to undo.
      result = failure(code, "cannot write");
      if (sqlite3_get_autocommit(db_) == 0) execute(db_, "ROLLBACK");
      return result;
    }
  }

  Statement check;
  // A save runs the whole check: a quick one passes an index that has lost
  // rows of its table, through which a day held would be missed. A read
  // checks the table of days and its index, which find every day, and meets
  // any other damage in the pages it reads: so a month read from a store of
  // years costs what the month holds, not what the file does.
  code = check.prepare(db_, access == Access::readWrite ? "PRAGMA integrity_check(1)"
                                                        : "PRAGMA integrity_check(days)");
  if (code == SQLITE_OK) code = sqlite3_step(check.get());
  if (code != SQLITE_ROW) return failure(code, "cannot read");
  // The text belongs to the statement, so it is copied into finding before it is changed. A check
  // that finds nothing gives the single row "ok".
  const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
  if (verdict == nullptr || std::strcmp(verdict, "ok") != 0) {
    // The check's first finding, on the one line of the message.
    std::string finding = verdict != nullptr ? verdict : "no verdict";
    for (char& character : finding) {
      if (character == '\n' || character == '\r') character = ' ';
    }
    return StoreResult{StoreFailure::damaged,
                       "cannot read store " + path_ + ": the database is damaged (" + finding +
                           ")"};
  }
  if (!hasEveryTable(db_)) {
    return StoreResult{StoreFailure::damaged,
                       "cannot read store " + path_ +
                           ": the database is damaged (a table of the store is missing)"};
  }
  return {};
}

namespace {

// The statements of a save, each stepped through the store's hook.
class DayWriter {
 public:
  // The hook is kept by reference, so it has to outlive the writer.
  DayWriter(sqlite3* db, const Store::StepHook& hook) : db_(db), hook_(hook) {}

  // Stops at the first statement that fails to prepare. The parameter numbers here have to match
  // the bind calls in the insert functions below, and the columns written have to match what
  // DayReader selects.
  int prepare() {
    const std::pair<Statement*, const char*> statements[] = {
        {&findDay, "SELECT id, found, partial FROM days WHERE day = ?1"},
        {&deleteHours, "DELETE FROM hours WHERE day_id = ?1"},
        {&deleteTraffic, "DELETE FROM traffic WHERE day_id = ?1"},
        {&deleteSessionEnds, "DELETE FROM session_ends WHERE day_id = ?1"},
        {&deleteLinks, "DELETE FROM links WHERE day_id = ?1"},
        {&deleteLinkEndings, "DELETE FROM link_endings WHERE day_id = ?1"},
        {&deleteDay, "DELETE FROM days WHERE id = ?1"},
        {&insertDay,
         "INSERT INTO days (id, day, start_time, end_time, start_hour, repeated_hour,"
         " start_date_text, end_date_text, found, partial, outgoing_calls, incoming_sessions,"
         " outgoing_sessions, bytes_received, bytes_sent, online_seconds, total_bytes,"
         " average_efficiency, efficiency_weighted_sum, efficiency_bytes)"
         " VALUES (?20, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16,"
         " ?17, ?18, ?19)"},
        {&insertHour,
         "INSERT INTO hours (day_id, hour, outgoing_call, outgoing_session, incoming_session,"
         " spawn, offline) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"},
        {&insertTraffic,
         "INSERT INTO traffic (day_id, position, zone, net, node, point, bytes_received,"
         " bytes_sent, transfer_seconds, online_seconds, max_speed, sessions, efficiency,"
         " efficiency_weighted_sum, efficiency_bytes, mailer_name, mailer_version, mailer_info)"
         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17,"
         " ?18)"},
        {&insertSessionEnd,
         "INSERT INTO session_ends (day_id, position, message_number, wording)"
         " VALUES (?1, ?2, ?3, ?4)"},
        {&insertLink,
         "INSERT INTO links (day_id, position, zone, net, node, point, calls, answered_calls,"
         " incoming_sessions, outgoing_sessions, abandoned_sessions, last_session_time,"
         " last_failed_call_time, failure_streak)"
         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)"},
        {&insertLinkEnding,
         "INSERT INTO link_endings (day_id, link_position, session_end, sessions)"
         " VALUES (?1, ?2, ?3, ?4)"},
    };
    for (const auto& [statement, sql] : statements) {
      const int code = statement->prepare(db_, sql);
      if (code != SQLITE_OK) return code;
    }
    return SQLITE_OK;
  }

  // Steps a statement whose values are bound; SQLITE_ROW or SQLITE_DONE
  // when it went well.
  int step(Statement& statement) {
    // Counts from 1 over the whole save, with its BEGIN and COMMIT, because runSql comes through
    // here too. A given number therefore names the same step whenever the same save is repeated on
    // the same store.
    ++steps_;
    if (hook_) {
      // Any code but SQLITE_OK takes the place of the step: the statement is not run, and the
      // caller sees the code as if SQLite had returned it.
      const int injected = hook_(steps_);
      if (injected != SQLITE_OK) return injected;
    }
    return sqlite3_step(statement.get());
  }

  // Runs a statement that returns no rows.
  int run(Statement& statement) {
    const int code = step(statement);
    // Resets after success and failure alike, which also clears the bindings. Every row therefore
    // has to bind all its values again, even those that stay the same, such as the day's id.
    statement.reset();
    // A row where none is expected counts as an error, and its code is returned as it is.
    return code == SQLITE_DONE ? SQLITE_OK : code;
  }

  int runSql(const char* sql) {
    Statement statement;
    int code = statement.prepare(db_, sql);
    if (code == SQLITE_OK) code = run(statement);
    return code;
  }

  // Writes the day, or keeps the stored one where that covers more.
  int writeDay(const DayData& day, bool& written) {
    // Stays false both when the stored day is kept and when an error occurs; the returned code
    // tells these apart.
    written = false;
    const std::string key = storeDayKey(day.window);
    findDay.bindText(1, key);
    int code = step(findDay);
    std::int64_t storedId = -1;
    // Below the lowest coverageRank, 0, so that a day with no stored row is always written.
    int storedRank = -1;
    if (code == SQLITE_ROW) {
      storedId = sqlite3_column_int64(findDay.get(), 0);
      storedRank = coverageRank(sqlite3_column_int64(findDay.get(), 1) != 0,
                                sqlite3_column_int64(findDay.get(), 2) != 0);
      code = SQLITE_DONE;
    }
    // Ends the lookup before the row it stands on is deleted. The step's code was kept above, as a
    // reset gives no use of it.
    findDay.reset();
    if (code != SQLITE_DONE) return code;
    // Only a strictly better stored day is kept. A whole day, rank 2, stays when the new one is
    // partial, rank 1; between equals the new one replaces the old. Returning SQLITE_OK with
    // written false makes saveDay count it as kept.
    if (storedRank > coverageRank(day.found, day.partial)) return SQLITE_OK;
    if (storedId >= 0) {
      // The whole old day is removed, first the rows that carry its id and then the day itself, so
      // that none of its rows mix with the new ones. An error here or later leaves the day half
      // done, and the caller has to roll back.
      for (Statement* remove : {&deleteHours, &deleteTraffic, &deleteSessionEnds, &deleteLinks,
                                &deleteLinkEndings, &deleteDay}) {
        remove->bind(1, storedId);
        code = run(*remove);
        if (code != SQLITE_OK) return code;
      }
    }
    // A day saved again keeps its row's id, so that the same days give the
    // same file however the runs that saved them overlapped.
    code = insertDayRow(day, key, storedId);
    if (code != SQLITE_OK) return code;
    // Has to be read before the hours are inserted, as a later insert may change the connection's
    // last row id. It is the id that the rows of every other table carry.
    const std::int64_t dayId = sqlite3_last_insert_rowid(db_);
    code = insertHours(dayId, day.hours);
    if (code == SQLITE_OK) code = insertTrafficRows(dayId, day.traffic);
    if (code == SQLITE_OK) code = insertSessionEnds(dayId, day.sessionEnds);
    if (code == SQLITE_OK) code = insertLinkRows(dayId, day.links);
    written = code == SQLITE_OK;
    return code;
  }

  Statement findDay, deleteHours, deleteTraffic, deleteSessionEnds, deleteLinks,
      deleteLinkEndings, deleteDay, insertDay, insertHour, insertTraffic, insertSessionEnd,
      insertLink, insertLinkEnding;

 private:
  // The id is parameter 20 though it stands first in the table, so that 1 to 19 can follow the
  // order of the other columns.
  int insertDayRow(const DayData& day, const std::string& key, std::int64_t storedId) {
    const DayWindow& window = day.window;
    const DayActivity& activity = day.activity;
    Statement& s = insertDay;
    if (storedId >= 0) {
      s.bind(20, storedId);
    } else {
      // NULL leaves the choice of an id to SQLite for a day not stored before.
      sqlite3_bind_null(s.get(), 20);
    }
    s.bindText(1, key);
    s.bind(2, window.startTime);
    s.bind(3, window.endTime);
    s.bind(4, window.startHour);
    s.bind(5, window.repeatedHour);
    // The length is bounded, so a field without a terminator is not read past its end, and the
    // text still fits dateText when it is loaded.
    s.bindText(6, std::string_view(window.startDateText, strnlen(window.startDateText,
                                                                  kDateTextSize - 1)));
    s.bindText(7, std::string_view(window.endDateText, strnlen(window.endDateText,
                                                                kDateTextSize - 1)));
    s.bind(8, day.found ? 1 : 0);
    s.bind(9, day.partial ? 1 : 0);
    s.bind(10, activity.outgoingCalls);
    s.bind(11, activity.incomingSessions);
    s.bind(12, activity.outgoingSessions);
    s.bind(13, activity.bytesReceived);
    s.bind(14, activity.bytesSent);
    s.bind(15, activity.onlineSeconds);
    s.bind(16, day.traffic.totalBytes);
    s.bind(17, day.traffic.averageEfficiency);
    s.bindText(18, decimalText(day.traffic.efficiencyMean.weightedSum()));
    s.bindText(19, decimalText(day.traffic.efficiencyMean.byteSum()));
    return run(s);
  }

  // Writes a row for each slot, even one that holds only zeros, because readHours takes a missing
  // hour as damage.
  int insertHours(std::int64_t dayId, const HourTable& hours) {
    for (std::size_t hour = 0; hour < hours.slots.size(); ++hour) {
      const HourSlot& slot = hours.slots[hour];
      insertHour.bind(1, dayId);
      insertHour.bind(2, static_cast<std::int64_t>(hour));
      insertHour.bind(3, slot.outgoingCall);
      insertHour.bind(4, slot.outgoingSession);
      insertHour.bind(5, slot.incomingSession);
      insertHour.bind(6, slot.spawn);
      insertHour.bind(7, slot.offline);
      const int code = run(insertHour);
      if (code != SQLITE_OK) return code;
    }
    return SQLITE_OK;
  }

  // The position counts up from 0 without gaps, which readTraffic demands, and keeps the order of
  // the records.
  int insertTrafficRows(std::int64_t dayId, const TrafficRecordList& traffic) {
    for (std::size_t position = 0; position < traffic.records.size(); ++position) {
      const TrafficRecord& record = traffic.records[position];
      Statement& s = insertTraffic;
      s.bind(1, dayId);
      s.bind(2, static_cast<std::int64_t>(position));
      s.bind(3, record.address.zone);
      s.bind(4, record.address.net);
      s.bind(5, record.address.node);
      s.bind(6, record.address.point);
      s.bind(7, record.bytesReceived);
      s.bind(8, record.bytesSent);
      s.bind(9, record.transferSeconds);
      s.bind(10, record.onlineSeconds);
      s.bind(11, record.maxSpeed);
      s.bind(12, record.sessions);
      s.bind(13, record.efficiency);
      s.bindText(14, decimalText(record.efficiencyMean.weightedSum()));
      s.bindText(15, decimalText(record.efficiencyMean.byteSum()));
      s.bindText(16, mailerText(record.mailer.name));
      s.bindText(17, mailerText(record.mailer.version));
      s.bindText(18, mailerText(record.mailer.info));
      const int code = run(s);
      if (code != SQLITE_OK) return code;
    }
    return SQLITE_OK;
  }

  // The position is more than an order: link_endings refers to a message of the day by it, so it
  // has to be the index in the day's list.
  int insertSessionEnds(std::int64_t dayId, const std::vector<SessionEndMessage>& ends) {
    for (std::size_t position = 0; position < ends.size(); ++position) {
      insertSessionEnd.bind(1, dayId);
      insertSessionEnd.bind(2, static_cast<std::int64_t>(position));
      insertSessionEnd.bind(3, ends[position].messageId);
      insertSessionEnd.bindText(4, ends[position].wording);
      const int code = run(insertSessionEnd);
      if (code != SQLITE_OK) return code;
    }
    return SQLITE_OK;
  }

  // Writes each link and, right after it, its counts by session end, which carry the link's
  // position. The position rises once per record written, in the order in which forEach visits
  // them.
  int insertLinkRows(std::int64_t dayId, const LinkRecordList& links) {
    int code = SQLITE_OK;
    std::int64_t position = 0;
    links.forEach([&](const LinkRecord& record) {
      // The callback returns nothing that could end the walk, so after a failure it passes over
      // the remaining records and the first error is kept.
      if (code != SQLITE_OK) return;
      Statement& s = insertLink;
      s.bind(1, dayId);
      s.bind(2, position);
      s.bind(3, record.address.zone);
      s.bind(4, record.address.net);
      s.bind(5, record.address.node);
      s.bind(6, record.address.point);
      s.bind(7, record.calls);
      s.bind(8, record.answeredCalls);
      s.bind(9, record.incomingSessions);
      s.bind(10, record.outgoingSessions);
      s.bind(11, record.abandonedSessions);
      s.bind(12, record.lastSessionTime);
      s.bind(13, record.lastFailedCallTime);
      s.bind(14, record.failureStreak);
      code = run(s);
      // The index into endings is stored as the position of a message in the day's session ends.
      // readLinks refuses an index beyond that list, so endings must not be longer than it. Zero
      // counts are written too.
      for (std::size_t end = 0; code == SQLITE_OK && end < record.endings.size(); ++end) {
        insertLinkEnding.bind(1, dayId);
        insertLinkEnding.bind(2, position);
        insertLinkEnding.bind(3, static_cast<std::int64_t>(end));
        insertLinkEnding.bind(4, record.endings[end]);
        code = run(insertLinkEnding);
      }
      ++position;
    });
    return code;
  }

  sqlite3* db_;
  const Store::StepHook& hook_;
  std::uint64_t steps_ = 0;
};

}  // namespace

// What a save under way needs: its prepared statements and its tally. It exists from beginSave
// until the save is finished or abandoned, and its presence is what tells the other calls that a
// save has begun.
struct Store::OpenSave {
  OpenSave(sqlite3* db, const StepHook& hook) : writer(db, hook) {}
  DayWriter writer;
  SaveSummary counts;
};

// Defined here, after OpenSave, because the owning pointer in Store needs the complete type to
// destroy it.
Store::Store() = default;
Store::~Store() { close(); }

// Ends a save that went wrong. The message is made first, while the connection still holds the
// error that the ROLLBACK would replace.
StoreResult Store::failSave(int resultCode) {
  StoreResult result = failure(resultCode, "cannot write");
  abandonSave();
  return result;
}

// Starts a save on an open store; one still under way is rolled back first, with the days it had
// written. On failure no save is left open, so the caller has nothing to clean up.
StoreResult Store::beginSave() {
  if (db_ == nullptr) return StoreResult{StoreFailure::failed, "cannot write store: not open"};
  abandonSave();
  save_ = std::make_unique<OpenSave>(db_, stepHook_);
  // The pages of a long save would fill SQLite's cache of 2 MiB; beyond a
  // smaller one they are written out early, and the journal keeps the
  // store as it was until the commit.
  int code = execute(db_, "PRAGMA cache_size = -256");
  if (code == SQLITE_OK) code = save_->writer.prepare();
  // Takes the write lock now and not at the first insert, so another run's lock makes the save
  // fail before any day is written. SQLite waits for that lock up to the busy timeout.
  if (code == SQLITE_OK) code = save_->writer.runSql("BEGIN IMMEDIATE");
  return code == SQLITE_OK ? StoreResult{} : failSave(code);
}

// Adds one day to the save begun before. Any failure ends the whole save: the days already written
// are rolled back, and further calls report that no save is begun.
StoreResult Store::saveDay(const DayData& day) {
  if (!save_) return StoreResult{StoreFailure::failed, "cannot write store: no save begun"};
  // Storage goes by calendar date, and DayReader marks every loaded day as one, so a window over
  // the last hours has no key of its own.
  if (!day.window.explicitDate) {
    abandonSave();
    return StoreResult{StoreFailure::failed,
                       "cannot write store " + path_ +
                           ": only calendar days are kept, not the last 24 hours"};
  }
  bool written = false;
  const int code = save_->writer.writeDay(day, written);
  if (code != SQLITE_OK) return failSave(code);
  // The conditional picks which of the two counters is raised, so each successful call adds one to
  // exactly one of them.
  ++(written ? save_->counts.written : save_->counts.keptStored);
  return {};
}

// Makes all the days of the save permanent at once. Until COMMIT succeeds nothing is certain, so
// the summary is filled in only after it, and a failed COMMIT rolls the days back.
StoreResult Store::finishSave(SaveSummary* summary) {
  if (!save_) return StoreResult{StoreFailure::failed, "cannot write store: no save begun"};
  const int code = save_->writer.runSql("COMMIT");
  if (code != SQLITE_OK) return failSave(code);
  if (summary != nullptr) *summary = save_->counts;
  // The transaction has ended, so only the statements are left to free. Without this a later call
  // of saveDay would write outside any transaction.
  save_.reset();
  return {};
}

// Can be called at any time, and does nothing when no save is under way. That is why close,
// beginSave and failSave call it without asking.
void Store::abandonSave() {
  if (!save_) return;
  // Finalises the save's statements before the ROLLBACK, so that none of them is still active in
  // the transaction.
  save_.reset();
  // Some failures end the transaction themselves.
  if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) execute(db_, "ROLLBACK");
}

// Saves all the days or none. The dates are checked before the transaction starts, so an
// unsuitable day at the end of the list costs no writing. When two days share a date, the later
// one is compared with the earlier one already written, by the same rule as for a stored day.
StoreResult Store::saveDays(std::span<const DayData> days, SaveSummary* summary) {
  if (db_ == nullptr) return StoreResult{StoreFailure::failed, "cannot write store: not open"};
  for (const DayData& day : days) {
    if (!day.window.explicitDate) {
      return StoreResult{StoreFailure::failed,
                         "cannot write store " + path_ +
                             ": only calendar days are kept, not the last 24 hours"};
    }
  }
  StoreResult result = beginSave();
  // A failed saveDay has already rolled back, so the loop only has to stop. An empty list still
  // runs through begin and commit, and gives a summary in which nothing was counted.
  for (const DayData& day : days) {
    if (!result.ok()) break;
    result = saveDay(day);
  }
  if (result.ok()) result = finishSave(summary);
  return result;
}

namespace {

// Reads a day's rows, each value checked to be one a save writes.
class DayReader {
 public:
  explicit DayReader(sqlite3* db) : db_(db) {}

  // Column numbers in the read functions follow these lists from 0, while the writer's parameters
  // count from 1. A column added or moved here has to be moved there as well.
  int prepare() {
    const std::pair<Statement*, const char*> statements[] = {
        {&findDay,
         "SELECT id, start_time, end_time, start_hour, repeated_hour, start_date_text,"
         " end_date_text, found, partial, outgoing_calls, incoming_sessions, outgoing_sessions,"
         " bytes_received, bytes_sent, online_seconds, total_bytes, average_efficiency,"
         " efficiency_weighted_sum, efficiency_bytes FROM days WHERE day = ?1"},
        {&selectHours,
         "SELECT hour, outgoing_call, outgoing_session, incoming_session, spawn, offline"
         " FROM hours WHERE day_id = ?1 ORDER BY hour"},
        {&selectTraffic,
         "SELECT position, zone, net, node, point, bytes_received, bytes_sent,"
         " transfer_seconds, online_seconds, max_speed, sessions, efficiency,"
         " efficiency_weighted_sum, efficiency_bytes, mailer_name, mailer_version, mailer_info"
         " FROM traffic WHERE day_id = ?1 ORDER BY position"},
        {&selectSessionEnds,
         "SELECT position, message_number, wording FROM session_ends WHERE day_id = ?1"
         " ORDER BY position"},
        {&selectLinks,
         "SELECT position, zone, net, node, point, calls, answered_calls, incoming_sessions,"
         " outgoing_sessions, abandoned_sessions, last_session_time, last_failed_call_time,"
         " failure_streak FROM links WHERE day_id = ?1 ORDER BY position"},
        {&selectLinkEndings,
         "SELECT link_position, session_end, sessions FROM link_endings WHERE day_id = ?1"
         " ORDER BY link_position, session_end"},
    };
    for (const auto& [statement, sql] : statements) {
      const int code = statement->prepare(db_, sql);
      if (code != SQLITE_OK) return code;
    }
    return SQLITE_OK;
  }

  // Reads the day stored under the window's date into loaded; the mapping
  // takes the day's session-end messages into the period's list.
  int readDay(const DayWindow& window, LoadedDay& loaded,
              std::vector<SessionEndMessage>& periodEnds) {
    loaded = LoadedDay();
    loaded.day.window = window;
    findDay.bindText(1, storeDayKey(window));
    int code = sqlite3_step(findDay.get());
    if (code == SQLITE_DONE) {
      // A day that is not stored is no error: the day keeps the window that was asked for, and
      // missing keeps the value a new LoadedDay has.
      findDay.reset();
      return SQLITE_OK;
    }
    if (code != SQLITE_ROW) {
      findDay.reset();
      return code;
    }
    loaded.missing = false;
    DayData& day = loaded.day;
    // The whole int64 range is allowed, so this fails only on a value that is not an integer.
    const std::int64_t dayId = integer(findDay, 0, kInt64);
    readDayRow(day);
    // Has to wait until readDayRow is done, as the texts it reads are gone after a reset. It also
    // readies the statement for the next day's key.
    findDay.reset();
    if (damage_.what != nullptr) return SQLITE_CORRUPT;
    code = readHours(dayId, day.hours);
    std::vector<std::size_t> endIndex;
    if (code == SQLITE_OK) code = readTraffic(dayId, day.traffic);
    if (code == SQLITE_OK) code = readSessionEnds(dayId, day.sessionEnds);
    // Stands between the messages and the links, since readLinks needs the finished index to place
    // its counts in the period's list.
    if (code == SQLITE_OK) endIndex = mapSessionEnds(day.sessionEnds, periodEnds);
    if (code == SQLITE_OK) code = readLinks(dayId, endIndex, day.links);
    return code;
  }

  const char* damage() const { return damage_.what; }

 private:
  // Both ends are allowed values.
  struct Range {
    std::int64_t lowest;
    std::int64_t highest;
  };
  static constexpr Range kInt64{std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::int64_t>::max()};
  static constexpr Range kInt32{std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max()};
  static constexpr Range kInt16{std::numeric_limits<std::int16_t>::min(),
                                std::numeric_limits<std::int16_t>::max()};
  static constexpr Range kFlag{0, 1};

  void damaged(const char* what) {
    // The first finding is kept, so the message names the cause and not what followed from it. The
    // mark is not cleared again, which makes the reader of no further use once damage is found.
    if (damage_.what == nullptr) damage_.what = what;
  }

  // An integer column within its range; 0 and the store marked damaged
  // otherwise.
  std::int64_t integer(Statement& statement, int column, Range range) {
    // SQLite would turn a text or a fraction into an integer without complaint, so the stored type
    // is checked before the value is read.
    if (sqlite3_column_type(statement.get(), column) != SQLITE_INTEGER) {
      damaged("a figure that is not an integer");
      return 0;
    }
    const std::int64_t value = sqlite3_column_int64(statement.get(), column);
    if (value < range.lowest || value > range.highest) {
      damaged("a figure out of its range");
      return 0;
    }
    return value;
  }

  // The text of a column; empty, but never without its bytes, when it is
  // not one a save writes.
  std::string_view text(Statement& statement, int column, std::size_t longest) {
    // Built on a literal and not left default, so that data() is a valid pointer even at length 0,
    // as memcpy in dateText requires.
    constexpr std::string_view kNone("");
    if (sqlite3_column_type(statement.get(), column) != SQLITE_TEXT) {
      damaged("a text that is not text");
      return kNone;
    }
    // The text is asked for before its size, so that the size belongs to the form returned. The
    // view points into SQLite's memory and ends with the next step or reset of the statement, so
    // callers have to copy it before then.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), column));
    if (bytes == nullptr || size > longest || std::memchr(bytes, '\0', size) != nullptr) {
      damaged("a text too long or with a NUL byte");
      return kNone;
    }
    return std::string_view(bytes, size);
  }

  // Allows 40 bytes, a sign and 39 digits. A column that text has already refused comes back empty
  // and fails here too, but the first finding is the one kept. The result is then built from zeros
  // and dropped with the day.
  EfficiencyMean mean(Statement& statement, int sumColumn, int bytesColumn) {
    UnsignedInt128 weightedSum = 0;
    UnsignedInt128 byteSum = 0;
    if (!readDecimal(text(statement, sumColumn, 40), weightedSum) ||
        !readDecimal(text(statement, bytesColumn, 40), byteSum)) {
      damaged("an efficiency sum that is not a number");
    }
    return EfficiencyMean::fromSums(weightedSum, byteSum);
  }

  template <std::size_t kSize>
  void dateText(Statement& statement, int column, char (&field)[kSize]) {
    const std::string_view value = text(statement, column, kSize - 1);
    // Clears the whole field, so nothing of the earlier text remains. The value is at most kSize -
    // 1 bytes, which leaves a terminating zero after it.
    std::memset(field, 0, kSize);
    std::memcpy(field, value.data(), value.size());
  }

  static FtnAddress address(std::int64_t zone, std::int64_t net, std::int64_t node,
                            std::int64_t point) {
    return FtnAddress{static_cast<std::int16_t>(zone), static_cast<std::int16_t>(net),
                      static_cast<std::int16_t>(node), static_cast<std::int16_t>(point)};
  }

  // The casts lose nothing, because each range given to integer fits the type of the field. The
  // stored window replaces the one asked for, apart from the key by which the day was found.
  void readDayRow(DayData& day) {
    Statement& s = findDay;
    DayWindow& window = day.window;
    window.startTime = integer(s, 1, kInt64);
    window.endTime = integer(s, 2, kInt64);
    window.startHour = static_cast<int>(integer(s, 3, Range{0, 23}));
    // -1 is accepted here beside the hours 0 to 23, unlike for the start hour.
    window.repeatedHour = static_cast<int>(integer(s, 4, Range{-1, 23}));
    dateText(s, 5, window.startDateText);
    dateText(s, 6, window.endDateText);
    window.explicitDate = true;
    day.found = integer(s, 7, kFlag) != 0;
    day.partial = integer(s, 8, kFlag) != 0;
    DayActivity& activity = day.activity;
    activity.outgoingCalls = static_cast<std::int32_t>(integer(s, 9, kInt32));
    activity.incomingSessions = static_cast<std::int32_t>(integer(s, 10, kInt32));
    activity.outgoingSessions = static_cast<std::int32_t>(integer(s, 11, kInt32));
    activity.bytesReceived = integer(s, 12, kInt64);
    activity.bytesSent = integer(s, 13, kInt64);
    activity.onlineSeconds = static_cast<std::int32_t>(integer(s, 14, kInt32));
    day.traffic.oneDay = true;
    day.traffic.totalBytes = integer(s, 15, kInt64);
    day.traffic.averageEfficiency = static_cast<std::int16_t>(integer(s, 16, kInt16));
    day.traffic.efficiencyMean = mean(s, 17, 18);
  }

  // Runs through the rows of a statement bound to the day.
  template <typename Row>
  int forEachRow(Statement& statement, std::int64_t dayId, Row row) {
    statement.bind(1, dayId);
    int code = SQLITE_OK;
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
      row();
      // The row has already been found bad, so nothing after it is read.
      if (damage_.what != nullptr) break;
    }
    // Done on every way out of the loop, so that the statement can be bound to the next day.
    statement.reset();
    // Damage found in a row comes before the code of the step, which would be SQLITE_ROW after the
    // break above.
    if (damage_.what != nullptr) return SQLITE_CORRUPT;
    return code == SQLITE_DONE ? SQLITE_OK : code;
  }

  int readHours(std::int64_t dayId, HourTable& hours) {
    std::size_t count = 0;
    const int code = forEachRow(selectHours, dayId, [&] {
      Statement& s = selectHours;
      // The rows come in order of the hour, so the hour has to equal the number read so far. Hours
      // 0, 1, 3 fail at the third row, where 2 is due, and 0, 1, 1 fail there as well.
      if (integer(s, 0, Range{0, 23}) != static_cast<std::int64_t>(count)) {
        damaged("an hour table without each hour once");
        return;
      }
      HourSlot& slot = hours.slots[count++];
      slot.outgoingCall = static_cast<std::int16_t>(integer(s, 1, kInt16));
      slot.outgoingSession = static_cast<std::int16_t>(integer(s, 2, kInt16));
      slot.incomingSession = static_cast<std::int16_t>(integer(s, 3, kInt16));
      slot.spawn = static_cast<std::int16_t>(integer(s, 4, kInt16));
      slot.offline = static_cast<std::int16_t>(integer(s, 5, kInt16));
    });
    // Catches a table that ends early: its rows were all in order, but the last hours are missing.
    if (code == SQLITE_OK && count != hours.slots.size()) {
      damaged("an hour table without each hour once");
      return SQLITE_CORRUPT;
    }
    return code;
  }

  int readTraffic(std::int64_t dayId, TrafficRecordList& traffic) {
    return forEachRow(selectTraffic, dayId, [&] {
      Statement& s = selectTraffic;
      // The limit is tested before the record is added, so a damaged file cannot make the list
      // grow without end. The position has to equal the number already read, which rules out gaps
      // and repeats.
      if (traffic.records.size() >= TrafficRecordList::kMaxRecords ||
          integer(s, 0, kInt64) != static_cast<std::int64_t>(traffic.records.size())) {
        damaged("traffic records out of order or too many");
        return;
      }
      TrafficRecord record;
      record.address = address(integer(s, 1, kInt16), integer(s, 2, kInt16),
                               integer(s, 3, kInt16), integer(s, 4, kInt16));
      record.bytesReceived = integer(s, 5, kInt64);
      record.bytesSent = integer(s, 6, kInt64);
      record.transferSeconds = static_cast<std::int32_t>(integer(s, 7, kInt32));
      record.onlineSeconds = static_cast<std::int32_t>(integer(s, 8, kInt32));
      record.maxSpeed = static_cast<std::int32_t>(integer(s, 9, kInt32));
      record.sessions = static_cast<std::int32_t>(integer(s, 10, kInt32));
      record.efficiency = static_cast<std::int16_t>(integer(s, 11, kInt16));
      record.efficiencyMean = mean(s, 12, 13);
      setMailerString(record.mailer.name, text(s, 14, kMailerStringSize - 1));
      setMailerString(record.mailer.version, text(s, 15, kMailerStringSize - 1));
      setMailerString(record.mailer.info, text(s, 16, kMailerStringSize - 1));
      // Each address may appear once in a day. The lookup runs before the record is added, or it
      // would find the record itself.
      if (traffic.findTrafficRecord(record.address) >= 0) {
        damaged("two traffic records of one address");
        return;
      }
      traffic.records.push_back(record);
    });
  }

  int readSessionEnds(std::int64_t dayId, std::vector<SessionEndMessage>& ends) {
    return forEachRow(selectSessionEnds, dayId, [&] {
      Statement& s = selectSessionEnds;
      if (static_cast<std::int64_t>(ends.size()) >= kMostSessionEnds ||
          integer(s, 0, kInt64) != static_cast<std::int64_t>(ends.size())) {
        damaged("session-end messages out of order or too many");
        return;
      }
      SessionEndMessage message;
      // The range matches the 16-bit field exactly, so a larger number is refused and not cut down
      // to another message's.
      message.messageId = static_cast<std::uint16_t>(integer(s, 1, Range{0, 65535}));
      message.wording = text(s, 2, kLongestWording);
      // The message is still added below, but the mark ends the reading after this row and the day
      // is dropped.
      if (message.wording.empty()) damaged("a session-end message without its wording");
      ends.push_back(std::move(message));
    });
  }

  // Where each of the day's session-end messages stands in the period's
  // list, which gains those it lacks. The n-th of equal messages of a day
  // is the n-th of the period, so that no two of a day's share a place.
  static std::vector<std::size_t> mapSessionEnds(const std::vector<SessionEndMessage>& dayEnds,
                                                 std::vector<SessionEndMessage>& periodEnds) {
    using Key = std::pair<std::uint16_t, std::string_view>;
    // Collects, for each number and wording, all the places in the period's list in rising order,
    // since equal messages may occur more than once.
    std::map<Key, std::vector<std::size_t>> places;
    for (std::size_t at = 0; at < periodEnds.size(); ++at) {
      places[Key(periodEnds[at].messageId, periodEnds[at].wording)].push_back(at);
    }
    std::map<Key, std::size_t> seen;
    std::vector<std::size_t> index(dayEnds.size());
    std::vector<SessionEndMessage> added;
    for (std::size_t position = 0; position < dayEnds.size(); ++position) {
      const Key key(dayEnds[position].messageId, dayEnds[position].wording);
      // How many equal messages the day has had before this one; the count then goes up for the
      // next.
      const std::size_t earlier = seen[key]++;
      const std::vector<std::size_t>& taken = places[key];
      if (earlier < taken.size()) {
        index[position] = taken[earlier];
      } else {
        // Places after the end of the period's list are given out in advance. With A, B in the
        // period and A, A, C in the day, the first A gets 0, the second 2 and C gets 3; the list
        // then becomes A, B, A, C.
        index[position] = periodEnds.size() + added.size();
        added.push_back(dayEnds[position]);
      }
    }
    // Added only now: the keys above view the texts of both lists.
    periodEnds.insert(periodEnds.end(), added.begin(), added.end());
    return index;
  }

  // Reads the links first and then their counts by session end, gathering both in a local list.
  // Only when everything has been read without error do the records move into links.
  int readLinks(std::int64_t dayId, const std::vector<std::size_t>& endIndex,
                LinkRecordList& links) {
    std::vector<LinkRecord> records;
    int code = forEachRow(selectLinks, dayId, [&] {
      Statement& s = selectLinks;
      if (records.size() >= LinkRecordList::kMaxRecords ||
          integer(s, 0, kInt64) != static_cast<std::int64_t>(records.size())) {
        damaged("link records out of order or too many");
        return;
      }
      LinkRecord& record = records.emplace_back();
      record.address = address(integer(s, 1, kInt16), integer(s, 2, kInt16),
                               integer(s, 3, kInt16), integer(s, 4, kInt16));
      record.calls = static_cast<std::int32_t>(integer(s, 5, kInt32));
      record.answeredCalls = static_cast<std::int32_t>(integer(s, 6, kInt32));
      record.incomingSessions = static_cast<std::int32_t>(integer(s, 7, kInt32));
      record.outgoingSessions = static_cast<std::int32_t>(integer(s, 8, kInt32));
      record.abandonedSessions = static_cast<std::int32_t>(integer(s, 9, kInt32));
      record.lastSessionTime = integer(s, 10, kInt64);
      record.lastFailedCallTime = integer(s, 11, kInt64);
      record.failureStreak = static_cast<std::int32_t>(integer(s, 12, kInt32));
    });
    if (code == SQLITE_OK) {
      code = forEachRow(selectLinkEndings, dayId, [&] {
        Statement& s = selectLinkEndings;
        const std::int64_t position = integer(s, 0, kInt64);
        const std::int64_t sessionEnd = integer(s, 1, kInt64);
        const auto sessions = static_cast<std::int32_t>(integer(s, 2, kInt32));
        // Both numbers are used as indexes below, so they are checked against what this day really
        // holds: the links just read and its own session-end messages.
        if (position < 0 || position >= static_cast<std::int64_t>(records.size()) ||
            sessionEnd < 0 || sessionEnd >= static_cast<std::int64_t>(endIndex.size())) {
          damaged("a count of sessions by an end message the day lacks");
          return;
        }
        std::vector<std::int32_t>& endings = records[static_cast<std::size_t>(position)].endings;
        // Changes the day's own numbering into the period's, so that the same index means the same
        // message on every loaded day.
        const std::size_t at = endIndex[static_cast<std::size_t>(sessionEnd)];
        // Grows only as far as needed and fills the gap with zeros. With places 0, 2, 3 for the
        // day's messages, a count for message 1 makes the list 3 long and goes to index 2.
        if (endings.size() <= at) endings.resize(at + 1);
        endings[at] = sessions;
      });
    }
    if (code != SQLITE_OK) return code;
    for (LinkRecord& record : records) {
      // recordFor gives back a record already there for an address it knows. A count that did not
      // rise therefore shows that the address came twice, and moving the second record in would
      // overwrite the first.
      const std::size_t before = links.count();
      LinkRecord* stored = links.recordFor(record.address);
      if (stored == nullptr || links.count() == before) {
        damaged("two link records of one address");
        return SQLITE_CORRUPT;
      }
      *stored = std::move(record);
    }
    return SQLITE_OK;
  }

  sqlite3* db_;
  Damage damage_;

 public:
  Statement findDay, selectHours, selectTraffic, selectSessionEnds, selectLinks,
      selectLinkEndings;
};

}  // namespace

// Loads the days in the order of the windows, with one shared list of session-end messages. The
// caller gets the full period or, on any failure, an empty one; a day that is not stored is no
// failure.
StoreResult Store::loadDays(std::span<const DayWindow> windows, LoadedPeriod& period) {
  period = LoadedPeriod();
  if (db_ == nullptr) return StoreResult{StoreFailure::failed, "cannot read store: not open"};
  try {
    DayReader reader(db_);
    int code = reader.prepare();
    // One read transaction: no save of another run comes between the days.
    if (code == SQLITE_OK) code = execute(db_, "BEGIN");
    // Sized in one go, so that each day is read straight into its place.
    period.days.resize(windows.size());
    for (std::size_t index = 0; code == SQLITE_OK && index < windows.size(); ++index) {
      code = reader.readDay(windows[index], period.days[index], period.sessionEnds);
    }
    // The transaction has only read, so COMMIT simply ends it, after an error as well. The check
    // of autocommit covers the case where BEGIN was not reached or failed.
    if (sqlite3_get_autocommit(db_) == 0) execute(db_, "COMMIT");
    // Asked before the code, which is just SQLITE_CORRUPT for damage found in the rows, while the
    // reader can name what was wrong.
    if (reader.damage() != nullptr) {
      period = LoadedPeriod();
      return StoreResult{StoreFailure::damaged, "cannot read store " + path_ +
                                                    ": the database is damaged (" +
                                                    reader.damage() + ")"};
    }
    if (code != SQLITE_OK) {
      period = LoadedPeriod();
      return failure(code, "cannot read");
    }
  } catch (const std::bad_alloc&) {
    period = LoadedPeriod();
    // The reader has been destroyed by now and its statements are finalised, but the transaction
    // is still open and would hold up other runs.
    if (sqlite3_get_autocommit(db_) == 0) execute(db_, "ROLLBACK");
    return StoreResult{StoreFailure::failed, "cannot read store " + path_ + ": " +
                                                 std::strerror(ENOMEM)};
  }
  return {};
}

// Replaces the wait set by prepareSchema until the store is opened anew. Without an open store the
// value is not kept. SQLite takes zero or less as no waiting at all.
void Store::setBusyWait(int milliseconds) {
  if (db_ != nullptr) sqlite3_busy_timeout(db_, milliseconds);
}

// Gives the keys of all stored days, earliest first, as text order is date order for them. On
// failure the list is empty and not cut short.
StoreResult Store::storedDayKeys(std::vector<std::string>& keys) {
  keys.clear();
  if (db_ == nullptr) return StoreResult{StoreFailure::failed, "cannot read store: not open"};
  Statement select;
  int code = select.prepare(db_, "SELECT day FROM days ORDER BY day");
  // The code is set back to SQLITE_OK after each row, so the loop ends only at SQLITE_DONE or an
  // error. A statement that could not be prepared skips the loop with its own code.
  while (code == SQLITE_OK && (code = sqlite3_step(select.get())) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
    const int size = sqlite3_column_bytes(select.get(), 0);
    keys.emplace_back(key != nullptr ? key : "", static_cast<std::size_t>(size));
    code = SQLITE_OK;
  }
  if (code != SQLITE_DONE) {
    keys.clear();
    return failure(code, "cannot read");
  }
  return {};
}

// Gathers one record for each address from all stored days up to and including lastDayKey. The
// rows come by day and then by position, so each contact is folded from the earliest day to the
// latest. contacts is emptied first and is empty again after a failure.
StoreResult Store::lastContacts(const std::string& lastDayKey, LinkRecordList& contacts) {
  contacts = LinkRecordList();
  if (db_ == nullptr) return StoreResult{StoreFailure::failed, "cannot read store: not open"};
  Statement select;
  int code = select.prepare(
      db_,
      "SELECT zone, net, node, point, links.incoming_sessions + links.outgoing_sessions,"
      " last_session_time,"
      " last_failed_call_time, failure_streak FROM links JOIN days ON days.id = links.day_id"
      " WHERE days.day <= ?1 ORDER BY days.day, links.position");
  if (code == SQLITE_OK) code = select.bindText(1, lastDayKey);
  try {
    while (code == SQLITE_OK && (code = sqlite3_step(select.get())) == SQLITE_ROW) {
      sqlite3_stmt* row = select.get();
      const auto field = [row](int column) {
        return static_cast<std::int16_t>(sqlite3_column_int(row, column));
      };
      LinkRecord day;
      day.address = FtnAddress{field(0), field(1), field(2), field(3)};
      // The query has already added incoming and outgoing sessions, and the sum is put in this one
      // field. The split between the two is not kept here.
      day.incomingSessions = static_cast<std::int32_t>(sqlite3_column_int64(row, 4));
      day.lastSessionTime = sqlite3_column_int64(row, 5);
      day.lastFailedCallTime = sqlite3_column_int64(row, 6);
      day.failureStreak = static_cast<std::int32_t>(sqlite3_column_int64(row, 7));
      LinkRecord* contact = contacts.recordFor(day.address);
      // Leaving the loop with this code makes the check below report an error, as if memory had
      // run out.
      if (contact == nullptr) {
        code = SQLITE_NOMEM;
        break;
      }
      foldLastContact(*contact, day);
      code = SQLITE_OK;
    }
  } catch (const std::bad_alloc&) {
    // Turned into a result code so that running out of memory takes the same way out as a failed
    // step, with contacts emptied.
    code = SQLITE_NOMEM;
  }
  // Only SQLITE_DONE shows that every row was read. Anything else would leave a partial result
  // that looks complete.
  if (code != SQLITE_DONE) {
    contacts = LinkRecordList();
    return failure(code, "cannot read");
  }
  return {};
}

}  // namespace quillmet
