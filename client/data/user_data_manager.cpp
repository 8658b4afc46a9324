#include "client/data/user_data_manager.h"

#include <fmt/format.h>

#include "client/core/debug_util.h"
#include "client/core/util.h"
#include "client/data/pref_keys.h"
#include "engine/core/file_io.h"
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
  // No key: a first launch. A key holding nothing (or blanks) is a document the device lost.
  if (!engine::Prefs::Instance().HasKey(UserDataSaveKey)) return false;
  std::string text = LoadUserSerializeData();
  std::string error = "the stored document is empty";
  if (text.find_first_not_of(" \t\r\n") != std::string::npos) {
    if (auto parsed = ParseUserLocalData(text, &error)) {
      _localData = std::move(*parsed);
      CheckSave();
      return true;
    }
  }
  // Keep the unreadable text twice over: a preference key a save never touches, and a file
  // named by the moment it was set aside, so repeated failures never overwrite each other.
  auto now = engine::WallClock::UtcDateTime();
  std::string base = engine::DataFolder::File(fmt::format("LocalData_Chatting.unreadable-{:04}{:02}{:02}-{:02}{:02}{:02}",
                                                          now.year, now.month, now.day, now.hour, now.minute, now.second));
  std::string file = base + ".json";
  for (int n = 1; engine::ReadWholeFile(file); ++n) file = fmt::format("{}-{}.json", base, n);
  Util::WriteJson(file, text);
  auto& prefs = engine::Prefs::Instance();
  prefs.SetString(PrefKeys::LocalDataChattingUnreadable, text);
  engine::Log::Error("the stored user document cannot be read ({}); kept in {} and starting from defaults", error, file);
  _localData = UserLocalData{};
  CheckSave();
  _recoveryNotice = "Your saved progress could not be read. A copy was kept and the app started fresh.";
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
