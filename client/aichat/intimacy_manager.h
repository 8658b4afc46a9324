#pragma once
// Intimacy of every character, kept in the preferences store under
// "KeyName_AllRoleIntimacy_" + name, and the standing-picture sets unlocked by it
// ("RoleVerticalDrawingConfig" of the content package, with level 1 = the card picture).
//
// Init (start-up, after the main scene loads) gives every catalogue character its stored
// state or a new one (saved at once). A stored state that cannot be read is set aside under
// "KeyName_UnreadableRoleIntimacy_" + name with an error line, and that character starts
// afresh; the other characters and the picture sets load as usual. A picture set that
// already holds level 1 or names a character missing from the catalogue is left out (logged).
// Characters without a state read as 0 points, level 1, picture 1, nothing unlocked.
// Plain singleton, main thread.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/aichat/intimacy_class.h"
#include "client/characters/role_vertical_draw.h"
#include "client/core/singleton.h"
#include "client/data/pref_keys.h"
#include "engine/task/task.h"

namespace solvane {

class IntimacyManager : public SingletonClass<IntimacyManager> {
 public:
  static constexpr const char* kUnreadablePrefix = PrefKeys::RoleIntimacyUnreadablePrefix;
  // The character of the last change.
  static std::string CurrentRoleName;

  // name → {name → state} (the inner map holds the one character, as stored).
  std::map<std::string, std::map<std::string, IntimacyClass>> RoleIntimacyes;
  RoleVerticalDrawingSerialize RoleVerticalDrawingSerialize_;

  // Loads every state and the picture sets (above). Init() starts it without waiting.
  engine::Task<void> InitAsync();
  void Init() override;
  // Applies a reply's mood (see IntimacyClass::AddMood), then calls `action`, logs and saves.
  // A new level pays its gift (IntimacyLevelGift, GainGem from "LevelUp", reported to the
  // server) in the same save that stores the level. Nothing happens for a character without
  // a state.
  void IntimacyChange(const std::string& roleName, GPTMood gptMood, std::function<void()> action = {});
  // Marks the level's picture unlocked and in use; saves.
  void UnlockVerticalDrawing(const std::string& roleName, int levelIndex);
  // Makes the level's picture the one in use; saves.
  void SetVerticalDrawingIndex(const std::string& roleName, int levelIndex);
  void Save(const std::string& roleName);

  int GetIntimacy(const std::string& name) const;
  int GetLevel(const std::string& name) const;
  int GetCurrentVerticalDrawingIndex(const std::string& name) const;
  bool GetVerticalDrawingIsUnlock(const std::string& name, int level) const;
  // The character's state, or nullptr.
  IntimacyClass* State(const std::string& name);
  const IntimacyClass* State(const std::string& name) const;

  std::vector<RoleVerticalDraw>& RoleVerticalDrawList() { return RoleVerticalDrawingSerialize_.AllRoleVerticalDrawingList; }
  // The set whose RoleName is `roleName`, or nullptr.
  const RoleVerticalDraw* FindVerticalDraw(const std::string& roleName) const;
  // Whether InitAsync has finished.
  bool Initialized() const { return _initialized; }

 private:
  friend class SingletonClass<IntimacyManager>;
  IntimacyManager() = default;
  bool _initialized = false;
};

}  // namespace solvane
