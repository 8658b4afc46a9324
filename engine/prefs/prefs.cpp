/*
 * Holds all values in a map that getters read and setters change, and records which keys changed.
 * Save turns those records into one Commit on the storage; with no storage it just drops them.
 * Attach swaps the storage and reloads the map, and Open and Close use it on the process-wide
 * store. One mutex guards the values, the records and the storage pointer.
 */
#include "engine/prefs/prefs.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/sqlite_prefs_storage.h"

namespace engine {

Prefs::Prefs() = default;

Prefs::Prefs(std::unique_ptr<PrefsStorage> storage) { Attach(std::move(storage)); }

Prefs::~Prefs() = default;

// A null storage gives an empty in-memory store. The change records belong to the previous
// contents, so they are cleared along with them.
void Prefs::Attach(std::unique_ptr<PrefsStorage> storage) {
  std::lock_guard lock(mutex_);
  storage_ = std::move(storage);
  values_ = storage_ ? storage_->Load() : decltype(values_){};
  dirty_.clear();
  clearPending_ = false;
}

std::unique_ptr<Prefs> Prefs::OpenFolder(const std::string& dir) {
  return std::make_unique<Prefs>(SqlitePrefsStorage::OpenInFolder(dir));
}

Prefs& Prefs::Instance() {
  static Prefs instance;
  return instance;
}

bool Prefs::Open(const std::string& dir) {
  auto storage = SqlitePrefsStorage::OpenInFolder(dir);
  bool persistent = storage != nullptr;
  if (!persistent) Log::Error("prefs: keeping preferences in memory only; nothing will be saved");
  Instance().Attach(std::move(storage));
  return persistent;
}

void Prefs::Close() { Instance().Attach(nullptr); }

int Prefs::GetInt(std::string_view key, int defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  // No conversion between types: an int 3 read through GetFloat yields the caller's default.
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(defaultValue);
}

void Prefs::SetInt(std::string_view key, int value) { Set(key, value); }
void Prefs::SetFloat(std::string_view key, float value) { Set(key, value); }
void Prefs::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

void Prefs::Set(std::string_view key, PrefValue value) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else {
    it->second = std::move(value);
  }
  // The key is marked even when the new value equals the old one.
  dirty_.emplace(key);
}

bool Prefs::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

void Prefs::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  // A missing key needs no new mark: it was never stored, or an earlier delete or DeleteAll is
  // already recorded.
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_.emplace(key);
}

void Prefs::DeleteAll() {
  std::lock_guard lock(mutex_);
  values_.clear();
  // The pending wipe covers earlier changes. Later Sets mark their keys again and are written
  // after it: Set a, DeleteAll, Set b commits a wipe plus b alone.
  dirty_.clear();
  clearPending_ = true;
}

bool Prefs::Save() {
  std::lock_guard lock(mutex_);
  if (!clearPending_ && dirty_.empty()) return true;
  if (storage_) {
    std::vector<PrefsStorage::Change> changes;
    changes.reserve(dirty_.size());
    // The changes borrow keys from dirty_ and values from values_ without copying, so the lock
    // must stay held until Commit returns.
    for (const auto& key : dirty_) {
      auto it = values_.find(key);
      changes.emplace_back(key, it == values_.end() ? nullptr : &it->second);
    }
    // Returning before the records are cleared is what lets a later Save retry the same changes.
    if (!storage_->Commit(clearPending_, changes)) return false;
  }
  dirty_.clear();
  clearPending_ = false;
  return true;
}

bool Prefs::HasUnsavedChanges() const {
  std::lock_guard lock(mutex_);
  return clearPending_ || !dirty_.empty();
}

bool Prefs::IsPersistent() const {
  std::lock_guard lock(mutex_);
  return storage_ != nullptr;
}

}  // namespace engine
