#pragma once
// Owns the player's record tree and stores it as one JSON document under the preference key
// "LocalData_Chatting". Every save writes the whole tree and flushes the store.
//
// The tree is static: every manager reads and writes it through LocalData() directly, and a
// change is stored with the next save. The component lives in the boot scene so that its
// pause and quit notifications save the tree; its Init resets the tree, so it must register
// before LoadLocalData runs.
//
// A stored document that cannot be read is never silently replaced: its text is kept under
// "LocalData_Chatting_Unreadable" and in a file in the data folder, the app starts from
// defaults, and TakeRecoveryNotice() returns the message start-up shows the player.
#include <optional>
#include <string>

#include "client/core/singleton.h"
#include "client/data/user_local_data.h"

namespace solvane {

class UserDataManager : public SingletonComponent<UserDataManager> {
 public:
  static constexpr const char* UserDataSaveKey = "LocalData_Chatting";

  static UserLocalData& LocalData() { return _localData; }

  // Reads the stored document. False when nothing is stored (defaults stay in memory).
  // Otherwise the parsed tree replaces the current one and is saved again at once.
  static bool LoadLocalData();
  static void CheckSave() { ForceStorageSave(); }
  static void ForceStorageSave();
  static std::string LoadUserSerializeData();
  static void SaveUserSerializeData(const std::string& userInfoStr);
  // The notice for the player after an unreadable document was set aside (once).
  static std::optional<std::string> TakeRecoveryNotice();

  void Init() override;

 protected:
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  static UserLocalData _localData;
  static std::optional<std::string> _recoveryNotice;
};

}  // namespace solvane
