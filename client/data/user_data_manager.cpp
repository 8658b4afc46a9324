/*
 * Keeps one static record tree in memory and moves it whole to and from a single preference text.
 * Loading parses the text and stores the result back at once; pausing or quitting serializes the
 * tree and flushes it. When parsing fails, the old text is set aside first and only then do saved
 * defaults take its place.
 */
#include "client/data/user_data_manager.h"

#include <fmt/format.h>

#include "client/core/debug_util.h"
#include "client/core/util.h"
#include "client/data/pref_keys.h"
#include "engine/core/log.h"
#include "engine/platform/data_folder.h"
#include "engine/prefs/prefs.h"

namespace solvane {

UserLocalData UserDataManager::_localData;
std::optional<std::string> UserDataManager::_recoveryNotice;

// If this ran after LoadLocalData it would discard the loaded progress, and the next save would
// store defaults over it.
void UserDataManager::Init() { _localData = UserLocalData{}; }

std::string UserDataManager::LoadUserSerializeData() {
  return engine::Prefs::Instance().GetString(UserDataSaveKey, "");
}

void UserDataManager::SaveUserSerializeData(const std::string& text) {
  auto& prefs = engine::Prefs::Instance();
  prefs.SetString(UserDataSaveKey, text);
  prefs.Save();
}

void UserDataManager::ForceStorageSave() { SaveUserSerializeData(SerializeUserLocalData(_localData)); }

bool UserDataManager::LoadLocalData() {
  std::string text = LoadUserSerializeData();
  if (text.empty()) return false;
  std::string error;
  if (auto parsed = ParseUserLocalData(text, &error)) {
    _localData = std::move(*parsed);
    // Rewrites the document in its current shape, with defaults filled in for members it lacked.
    CheckSave();
    return true;
  }
  // Keep the unreadable text twice over: a preference key a save never touches, and a file
  // named by the moment it was set aside, so repeated failures never overwrite each other.
  auto now = engine::WallClock::UtcDateTime();
  std::string file = engine::DataFolder::File(fmt::format("LocalData_Chatting.unreadable-{:04}{:02}{:02}-{:02}{:02}{:02}.json",
                                                          now.year, now.month, now.day, now.hour, now.minute, now.second));
  Util::WriteJson(file, text);
  auto& prefs = engine::Prefs::Instance();
  // Needs no Save of its own because CheckSave below flushes the store. It has to come before that
  // call, which replaces the text under the main key.
  prefs.SetString(PrefKeys::LocalDataChattingUnreadable, text);
  engine::Log::Error("the stored user document cannot be read ({}); kept in {} and starting from defaults", error, file);
  _localData = UserLocalData{};
  CheckSave();
  _recoveryNotice = "Your saved progress could not be read. A copy was kept and the app started fresh.";
  // True here as well, so a caller can tell this case from a normal load only through
  // TakeRecoveryNotice.
  return true;
}

std::optional<std::string> UserDataManager::TakeRecoveryNotice() {
  auto n = std::move(_recoveryNotice);
  // Moving from an optional leaves it engaged; without the reset the next call would return a
  // second, emptied notice.
  _recoveryNotice.reset();
  return n;
}

void UserDataManager::OnApplicationPause(bool paused) {
  if (paused) ForceStorageSave();
}

void UserDataManager::OnApplicationQuit() { ForceStorageSave(); }

}  // namespace solvane
