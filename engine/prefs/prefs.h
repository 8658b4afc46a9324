#pragma once
// The key-value preferences store: int, float and string values by key.
//
// A Set is visible to every Get at once (values live in memory) and becomes durable at the
// next Save(), which writes every change since the previous Save in one transaction: a
// process killed at any instant loses at most the changes not yet saved. Nothing is saved
// implicitly — not even on destruction — so whoever owns the app's lifetime calls Save()
// when the app pauses or quits.
//
// The process-wide store (Instance) lives in memory until Open(dir) attaches it to
// DIR/prefs.db; a `Prefs` built with the default constructor is an in-memory twin for unit
// tests. All members are safe to call from any thread.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "engine/prefs/prefs_storage.h"
#include "engine/prefs/prefs_value.h"

namespace engine {

class Prefs {
 public:
  // An empty store kept in memory only; Save() succeeds and writes nothing.
  Prefs();
  // A store over `storage`, loaded from it now.
  explicit Prefs(std::unique_ptr<PrefsStorage> storage);
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // A store backed by DIR/prefs.db (the folder is created when missing). A corrupt or
  // unreadable database is moved aside and a fresh one started; when no database can be
  // opened at all the store falls back to memory and the error is logged.
  static std::unique_ptr<Prefs> OpenFolder(const std::string& dir);

  // The store the app uses. In memory until Open() is called.
  static Prefs& Instance();
  // Attaches the process-wide store to DIR/prefs.db and loads it; unsaved values held
  // before are dropped. Returns false when it had to fall back to memory.
  static bool Open(const std::string& dir);
  // Detaches the process-wide store (unsaved values are dropped) and leaves it empty in memory.
  static void Close();

  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes every change since the last Save atomically. On failure the changes stay
  // pending (a later Save retries them) and false is returned with the error logged.
  bool Save();
  // True when there are changes Save() has not written yet.
  bool HasUnsavedChanges() const;
  // True when values survive the process (backed by a file).
  bool IsPersistent() const;

 private:
  void Set(std::string_view key, PrefValue value);
  void Attach(std::unique_ptr<PrefsStorage> storage);

  mutable std::mutex mutex_;
  std::unique_ptr<PrefsStorage> storage_;
  std::map<std::string, PrefValue, std::less<>> values_;
  std::set<std::string, std::less<>> dirty_;  // keys set or deleted since the last Save
  bool clearPending_ = false;                 // DeleteAll since the last Save
};

}  // namespace engine
