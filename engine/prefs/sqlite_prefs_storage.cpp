/*
 * Keeps preferences in one SQLite table, one row per key with a kind number and a value.
 * OpenInFolder makes the folder, opens and checks the database, and when the file is unusable
 * renames it and tries once more with a fresh one; it hands out a storage only when the connection
 * and both prepared statements are ready. Load then reads the table into a map, and Commit writes
 * a batch of changes in one transaction through those two statements. The storage owns the
 * connection until its destructor closes it.
 */
#include "engine/prefs/sqlite_prefs_storage.h"

#include <sqlite3.h>

#include <filesystem>
#include <limits>

#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/store_notices.h"
#include "engine/core/time.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// These numbers are stored in the kind column, so renumbering them would make existing rows read
// back as the wrong type.
enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

// The value column has no declared type, so SQLite keeps each value in the form it was bound:
// integer, real or blob.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";
constexpr const char* kSelectAll = "SELECT key, kind, value FROM prefs";
// Updates kind together with value, so a key that changes from int to string is not read back
// under its old type.
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kErase = "DELETE FROM prefs WHERE key = ?1";

// How an attempt to open the database ended.
enum class Outcome {
  Ok,
  Unreadable,   // the file is not a usable database of ours: move it aside
  Unavailable,  // nothing wrong with the file that moving it would mend (locked, no memory)
};

// Masks off the extended part of a result code, so 517 (SQLITE_BUSY_SNAPSHOT) becomes 5
// (SQLITE_BUSY) and counts as Unavailable. Codes not listed count as Unreadable, which lets
// OpenInFolder rename the file.
Outcome Classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
      return Outcome::Unavailable;
    default:
      return Outcome::Unreadable;
  }
}

struct OpenAttempt {
  sqlite3* db = nullptr;
  Outcome outcome = Outcome::Ok;
  std::string error;
};

// Runs one statement and returns the first column of its first row (empty when none).
int QueryText(sqlite3* db, const char* sql, std::string* firstColumn) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    if (firstColumn) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      *firstColumn = text ? reinterpret_cast<const char*>(text) : "";
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

OpenAttempt OpenDatabase(const std::string& path) {
  OpenAttempt a;
  int rc = sqlite3_open_v2(path.c_str(), &a.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite usually hands back a connection even when opening fails, so it is closed here, after
  // its error text has been read. Without one the text comes from the code alone.
  auto fail = [&](int code, std::string what) {
    a.outcome = Classify(code);
    a.error = fmt::format("{}: {}", what, a.db ? sqlite3_errmsg(a.db) : sqlite3_errstr(code));
    sqlite3_close(a.db);
    a.db = nullptr;
    return a;
  };
  if (rc != SQLITE_OK) return fail(rc, "open");
  sqlite3_extended_result_codes(a.db, 1);
  sqlite3_busy_timeout(a.db, 2000);

  // Checks first, writes after: a file found not to be ours is moved aside unchanged.
  std::string check;
  if ((rc = QueryText(a.db, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc, "integrity check");
  if (check != "ok") {
    a.outcome = Outcome::Unreadable;
    a.error = "integrity check: " + check;
    sqlite3_close(a.db);
    a.db = nullptr;
    return a;
  }
  if ((rc = QueryText(a.db, kSchema, nullptr)) != SQLITE_OK) return fail(rc, "schema");
  // A table of the same name but another shape is not ours either.
  sqlite3_stmt* probe = nullptr;
  rc = sqlite3_prepare_v2(a.db, kSelectAll, -1, &probe, nullptr);
  sqlite3_finalize(probe);
  if (rc != SQLITE_OK) return fail(rc, "schema");

  std::string mode;
  if ((rc = QueryText(a.db, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fail(rc, "journal mode");
  if (mode != "wal") Log::Warning("prefs: {} cannot use a write-ahead log (journal mode {})", path, mode);
  // With a write-ahead log, FULL syncs the log at each commit, so a finished save also survives a
  // power cut.
  if ((rc = QueryText(a.db, "PRAGMA synchronous=FULL", nullptr)) != SQLITE_OK) return fail(rc, "synchronous");
  return a;
}

std::string Timestamp() {
  DateTime d = WallClock::UtcDateTime();
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", d.year, d.month, d.day, d.hour, d.minute, d.second);
}

// Renames the database and its journal companions to a free "….corrupt-STAMP" name.
// Returns the new path of the database, or empty when it could not be moved.
std::string MoveAside(const std::string& path) {
  std::string error;
  std::string target = MoveFileAside(path, ".corrupt-" + Timestamp(), &error);
  if (target.empty()) {
    Log::Error("prefs: {}", error);
    return {};
  }
  // The companions take the database's new name, to keep the old log with its data and away from
  // the fresh store. A failed rename here is ignored.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ignored;
    if (fs::exists(path + suffix, ignored)) fs::rename(path + suffix, target + suffix, ignored);
  }
  return target;
}

}  // namespace

std::unique_ptr<SqlitePrefsStorage> SqlitePrefsStorage::OpenInFolder(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    Log::Error("prefs: cannot create the data folder {}: {}", dir, ec.message());
    return nullptr;
  }
  std::string path = (fs::path(dir) / kFileName).string();
  // An empty file reads as an empty database, but a store is never left empty once made
  // (its table is written at once): it is a store the device lost, not a first launch.
  bool empty = fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec;
  OpenAttempt a = empty ? OpenAttempt{nullptr, Outcome::Unreadable, "the file is empty"} : OpenDatabase(path);
  if (a.outcome == Outcome::Unreadable && fs::exists(fs::symlink_status(path, ec))) {
    std::string aside = MoveAside(path);
    if (!aside.empty()) {
      Log::Error("prefs: {} is corrupt or unreadable ({}); kept it as {} and started a fresh store",
                 path, a.error, aside);
      StoreNotices::Add(SqlitePrefsStorage::kDamagedPrefsNotice);
      a = OpenDatabase(path);
    }
  }
  if (!a.db) {
    Log::Error("prefs: cannot open {}: {}", path, a.error);
    return nullptr;
  }
  // The storage owns the connection from here, so the early return below closes it through the
  // destructor.
  auto storage = std::unique_ptr<SqlitePrefsStorage>(new SqlitePrefsStorage(path, a.db));
  if (!storage->upsert_ || !storage->erase_) {
    Log::Error("prefs: cannot prepare statements for {}: {}", path, sqlite3_errmsg(a.db));
    return nullptr;
  }
  return storage;
}

// A failed prepare leaves a null statement, which OpenInFolder checks before handing the storage
// out.
SqlitePrefsStorage::SqlitePrefsStorage(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {
  sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
  sqlite3_prepare_v3(db_, kErase, -1, SQLITE_PREPARE_PERSISTENT, &erase_, nullptr);
}

// Statements go first, because sqlite3_close refuses a connection that still has some. Finalizing
// a null one does nothing.
SqlitePrefsStorage::~SqlitePrefsStorage() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(erase_);
  sqlite3_close(db_);
}

std::map<std::string, PrefValue, std::less<>> SqlitePrefsStorage::Load() {
  std::map<std::string, PrefValue, std::less<>> values;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, kSelectAll, -1, &stmt, nullptr) != SQLITE_OK) {
    Log::Error("prefs: cannot read {}: {}", path_, sqlite3_errmsg(db_));
    return values;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const char* k = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // Taking the length from SQLite, after the text was fetched, keeps a key with an embedded zero
    // byte whole.
    std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    switch (sqlite3_column_int(stmt, 1)) {
      case kInt: {
        sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
          Log::Warning("prefs: {}: integer value of key \"{}\" out of range; skipped", path_, key);
          // Goes on to the next row of the outer loop; the skipped row stays in the table.
          continue;
        }
        values.emplace(std::move(key), static_cast<int>(v));
        break;
      }
      case kFloat:
        values.emplace(std::move(key), static_cast<float>(sqlite3_column_double(stmt, 2)));
        break;
      case kString: {
        const void* blob = sqlite3_column_blob(stmt, 2);
        int size = sqlite3_column_bytes(stmt, 2);
        values.emplace(std::move(key), blob ? std::string(static_cast<const char*>(blob), size) : std::string());
        break;
      }
      default:
        Log::Warning("prefs: {}: key \"{}\" has an unknown value kind; skipped", path_, key);
    }
  }
  // Rows read before the error are still returned.
  if (rc != SQLITE_DONE) Log::Error("prefs: reading {} stopped early: {}", path_, sqlite3_errmsg(db_));
  sqlite3_finalize(stmt);
  return values;
}

bool SqlitePrefsStorage::Commit(bool clearFirst, const std::vector<Change>& changes) {
  auto exec = [&](const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
  auto fail = [&](const char* what) {
    Log::Error("prefs: saving {} failed ({}): {}", path_, what, sqlite3_errmsg(db_));
    // Runs after the log line, since ROLLBACK would replace the error message. Autocommit is on
    // when no transaction is open, as after a failed BEGIN, and then there is nothing to roll
    // back.
    if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
    return false;
  };
  // Takes the write lock at once, so waiting for another writer happens here and not midway
  // through the changes.
  if (!exec("BEGIN IMMEDIATE")) return fail("begin");
  if (clearFirst && !exec("DELETE FROM prefs")) return fail("clear");
  for (const auto& [key, value] : changes) {
    sqlite3_stmt* stmt = value ? upsert_ : erase_;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // SQLITE_STATIC makes SQLite read the caller's bytes without copying them; they stay valid
    // because the statement is stepped before Commit returns.
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) {
      if (const int* i = std::get_if<int>(value)) {
        sqlite3_bind_int(stmt, 2, kInt);
        sqlite3_bind_int64(stmt, 3, *i);
      } else if (const float* f = std::get_if<float>(value)) {
        sqlite3_bind_int(stmt, 2, kFloat);
        // Widening to double is exact, so 0.1f comes back from Load as the same float.
        sqlite3_bind_double(stmt, 3, *f);
      } else {
        const std::string& s = std::get<std::string>(*value);
        sqlite3_bind_int(stmt, 2, kString);
        // Stored as a blob so any bytes (not only valid UTF-8) come back unchanged.
        sqlite3_bind_blob64(stmt, 3, s.data(), s.size(), SQLITE_STATIC);
      }
    }
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) return fail("write");
  }
  if (!exec("COMMIT")) return fail("commit");
  return true;
}

}  // namespace engine
