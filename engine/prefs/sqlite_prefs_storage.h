#pragma once
// Preferences kept in one SQLite database (WAL journal, full sync): every Commit is one
// transaction, so a save is atomic and a killed process never leaves a half-written store.
#include <memory>
#include <string>

#include "engine/prefs/prefs_storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqlitePrefsStorage final : public PrefsStorage {
 public:
  // Opens (or creates) DIR/prefs.db. A file that is not a readable database of ours is
  // renamed to "prefs.db.corrupt-YYYYMMDD-HHMMSS" (its -wal/-shm companions alongside), an
  // error naming both paths is logged, and a fresh database is started. Returns nullptr,
  // with the error logged, when no database can be opened at all (folder not writable,
  // database locked by another process).
  static std::unique_ptr<SqlitePrefsStorage> OpenInFolder(const std::string& dir);
  static constexpr const char* kFileName = "prefs.db";
  // What the player is told once when the database could not be read and was kept aside.
  static constexpr const char* kDamagedPrefsNotice =
      "Your saved progress and settings could not be read, so the app started fresh. A copy was kept aside.";

  ~SqlitePrefsStorage() override;
  std::map<std::string, PrefValue, std::less<>> Load() override;
  bool Commit(bool clearFirst, const std::vector<Change>& changes) override;
  std::string Describe() const override { return path_; }

 private:
  SqlitePrefsStorage(std::string path, sqlite3* db);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
};

}  // namespace engine
