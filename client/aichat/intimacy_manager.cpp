/*
 * Holds the characters' intimacy states in memory and writes changes through to the preferences
 * store. Start-up fills the map from the store, then waits for the picture sets and raises the
 * initialized flag last. The changing methods look the state up by name, alter it and save that
 * one character; without a state they do nothing, while the getters return fixed defaults. A level
 * rise also pays gems through UserInfoManager, and there the order of writes matters.
 */
#include "client/aichat/intimacy_manager.h"

#include "client/characters/role_manager.h"
#include "client/core/debug_util.h"
#include "client/core/load_manager.h"
#include "client/data/pref_keys.h"
#include "client/services/user_info_manager.h"
#include "engine/prefs/prefs.h"
#include "engine/task/tasks.h"

namespace solvane {

std::string IntimacyManager::CurrentRoleName;

namespace {
// One key per character, so unreadable text costs that character's progress alone.
std::string KeyFor(const std::string& name) { return std::string(PrefKeys::AllRoleIntimacyPrefix) + name; }
}  // namespace

engine::Task<void> IntimacyManager::InitAsync() {
  auto& prefs = engine::Prefs::Instance();
  auto& roles = RoleManager::Instance();
  std::vector<std::string> names;
  for (const auto& model : roles.RoleModels().InOrder()) names.push_back(model->Name);
  for (const std::string& name : names) {
    std::string text = prefs.GetString(KeyFor(name), "");
    // An empty entry counts as a first run: it gets a new state without an error line.
    if (!text.empty()) {
      std::string error;
      if (auto state = IntimacyFromJson(text, name, &error)) {
        RoleIntimacyes[name] = {{name, *state}};
        continue;
      }
      // The old text must be copied aside here, because the fresh state written below goes to the
      // original key.
      prefs.SetString(kUnreadablePrefix + name, text);
      DebugUtil::LogError("intimacy of " + name + " (" + KeyFor(name) + ") is unreadable: " + error + "; kept under " +
                          kUnreadablePrefix + name + ", starting afresh");
    }
    RoleIntimacyes[name] = {{name, IntimacyClass::New()}};
    prefs.SetString(KeyFor(name), IntimacyToJson(name, IntimacyClass::New()));
  }
  // The new states (and any set aside) in one transaction.
  prefs.Save();

  // The intimacy states are already in memory and saved before this wait, so they do not depend on
  // the picture configuration.
  RoleVerticalDrawingSerialize loaded =
      co_await LoadManager::Instance().LoadDataModelFromJson<RoleVerticalDrawingSerialize>("RoleVerticalDrawingConfig");
  // Cleared after the load, so running InitAsync again replaces the sets instead of doubling them.
  RoleVerticalDrawingSerialize_.AllRoleVerticalDrawingList.clear();
  for (RoleVerticalDraw& draw : loaded.AllRoleVerticalDrawingList) {
    if (!roles.GetRoleModel(draw.RoleName)) {
      DebugUtil::LogError("RoleVerticalDrawingConfig: \"" + draw.RoleName + "\" is not a character; its pictures are left out");
      continue;
    }
    if (draw.RoleVerticalDrawDic.count(1)) {
      DebugUtil::LogError("RoleVerticalDrawingConfig: \"" + draw.RoleName +
                          "\" lists level 1, which is the card picture; its pictures are left out");
      continue;
    }
    // Level 1 goes in before SetVerticalDrawingStructList runs, so the dictionary is complete by
    // then. The check above guarantees that no configured picture is overwritten.
    draw.RoleVerticalDrawDic[1] = roles.FormatRoleAvatarSprite(draw.RoleName);
    draw.RoleVerticalDrawingStructList.clear();
    draw.SetVerticalDrawingStructList();
    RoleVerticalDrawingSerialize_.AllRoleVerticalDrawingList.push_back(std::move(draw));
  }
  _initialized = true;
}

void IntimacyManager::Init() { engine::Spawn(InitAsync(), "IntimacyManager.Init"); }

// The name is looked up twice because the outer and inner maps use the same key. The pointer leads
// into the map; InitAsync reassigns a character's inner map, so do not keep the pointer across it.
IntimacyClass* IntimacyManager::State(const std::string& name) {
  auto outer = RoleIntimacyes.find(name);
  if (outer == RoleIntimacyes.end()) return nullptr;
  auto inner = outer->second.find(name);
  return inner == outer->second.end() ? nullptr : &inner->second;
}

const IntimacyClass* IntimacyManager::State(const std::string& name) const {
  // Casting const away is sound here because the other overload only searches and changes nothing.
  return const_cast<IntimacyManager*>(this)->State(name);
}

void IntimacyManager::IntimacyChange(const std::string& roleName, GPTMood gptMood, std::function<void()> action) {
  IntimacyClass* state = State(roleName);
  if (!state) return;
  // Set before AddMood, so a listener to the level-up message can already read which character it
  // concerns.
  CurrentRoleName = roleName;
  const int before = state->IntimacyLevel;
  if (state->AddMood(gptMood, roleName)) {
    // The level's gift is paid as the level is reached. The new state is written first and
    // committed by the gift's own save, so the level and its gift are stored together: a
    // quit at any moment neither loses the gift nor pays it twice.
    engine::Prefs::Instance().SetString(KeyFor(roleName), IntimacyToJson(roleName, *state));
    // Pays for each level crossed, not just the last: going from 1 to 3 pays 5 for level 2 and 10
    // for level 3, 15 gems in all.
    for (int level = before + 1; level <= state->IntimacyLevel; ++level)
      UserInfoManager::Instance().GetGem(IntimacyLevelGift(level), "LevelUp", true);
  }
  // Runs once the level is settled and its gift paid, but before the final save, so changes the
  // callback makes to this state are stored too. It is not called for a character without a state.
  if (action) action();
  DebugUtil::Log(roleName + " intimacy " + std::to_string(state->Intimacy) + " level " + std::to_string(state->IntimacyLevel) +
                 " mood " + GPTMoodName(gptMood));
  // Needed even without a rise, since the points may have changed.
  Save(roleName);
}

// The level is taken as given, without comparing it with the character's level or MaxLevel, so
// keeping it in range is the caller's part.
void IntimacyManager::UnlockVerticalDrawing(const std::string& roleName, int levelIndex) {
  IntimacyClass* state = State(roleName);
  if (!state) return;
  state->VerticalDrawingToLevelDic[levelIndex] = true;
  state->CurrentVerticalDrawingIndex = levelIndex;
  Save(roleName);
}

void IntimacyManager::SetVerticalDrawingIndex(const std::string& roleName, int levelIndex) {
  IntimacyClass* state = State(roleName);
  if (!state) return;
  state->CurrentVerticalDrawingIndex = levelIndex;
  Save(roleName);
}

void IntimacyManager::Save(const std::string& roleName) {
  const IntimacyClass* state = State(roleName);
  if (!state) return;
  auto& prefs = engine::Prefs::Instance();
  prefs.SetString(KeyFor(roleName), IntimacyToJson(roleName, *state));
  prefs.Save();
}

int IntimacyManager::GetIntimacy(const std::string& name) const {
  const IntimacyClass* s = State(name);
  return s ? s->Intimacy : 0;
}
int IntimacyManager::GetLevel(const std::string& name) const {
  const IntimacyClass* s = State(name);
  return s ? s->IntimacyLevel : 1;
}
int IntimacyManager::GetCurrentVerticalDrawingIndex(const std::string& name) const {
  const IntimacyClass* s = State(name);
  return s ? s->CurrentVerticalDrawingIndex : 0;
}
bool IntimacyManager::GetVerticalDrawingIsUnlock(const std::string& name, int level) const {
  const IntimacyClass* s = State(name);
  if (!s) return false;
  // Uses find because operator[] would insert an entry and is not available on a const map. A
  // missing entry reads as locked, like a stored false.
  auto it = s->VerticalDrawingToLevelDic.find(level);
  return it != s->VerticalDrawingToLevelDic.end() && it->second;
}

// The pointer leads into the list's own storage, so it holds only until the list changes, as when
// InitAsync refills it.
const RoleVerticalDraw* IntimacyManager::FindVerticalDraw(const std::string& roleName) const {
  for (const RoleVerticalDraw& d : RoleVerticalDrawingSerialize_.AllRoleVerticalDrawingList)
    if (d.RoleName == roleName) return &d;
  return nullptr;
}

}  // namespace solvane
