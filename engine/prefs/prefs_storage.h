#pragma once
// Where a Prefs store keeps its values between runs. The store calls Load once when it
// attaches the storage and Commit on every Save; both run on the caller's thread.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/prefs/prefs_value.h"

namespace engine {

class PrefsStorage {
 public:
  // A key with a value is written; a key with none (nullptr) is deleted. The pointers are
  // owned by the store and valid for the duration of the Commit call.
  using Change = std::pair<std::string_view, const PrefValue*>;

  virtual ~PrefsStorage() = default;
  // Every stored value. Rows that cannot be read are skipped with a logged warning.
  virtual std::map<std::string, PrefValue, std::less<>> Load() = 0;
  // Applies the changes atomically: all of them or none. `clearFirst` wipes the stored
  // values before the changes are applied. Returns false (and logs) when nothing was written.
  virtual bool Commit(bool clearFirst, const std::vector<Change>& changes) = 0;
  // A human-readable location for log lines ("/data/prefs.db").
  virtual std::string Describe() const = 0;
};

}  // namespace engine
