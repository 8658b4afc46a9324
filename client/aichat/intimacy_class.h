#pragma once
// One AI character's intimacy: points from the moods of its replies, the level they reach,
// and which standing pictures are unlocked and in use.
#include <map>
#include <optional>
#include <string>

#include "client/aichat/gpt_mood.h"
#include "client/aichat/intimacy_scheme.h"

namespace solvane {

class IntimacyClass {
 public:
  int Intimacy = 0;                      // points, from 0 up
  int IntimacyLevel = 1;                 // 1 to MaxLevel
  int CurrentVerticalDrawingIndex = 1;   // the level whose standing picture the AI chat shows
  std::map<int, bool> VerticalDrawingToLevelDic;  // level → its standing picture is unlocked
  int MaxLevel = kIntimacyMaxLevel;      // not stored

  // A new player's state: 0 points, level 1, picture 1, level 1 unlocked and 2–10 locked.
  static IntimacyClass New();

  // Adds the mood's points and settles the level. A rise by a mood that may raise the level
  // publishes RoleIntimacyLevelUp then CloseAIChatSettingShow, unlocks the new level's
  // picture and logs IntimacyLevelUp {"roleName", "level"} (for `roleName`); a rise by any
  // other mood is refused: the level stays and the points become one below the new level's
  // start. Returns true when the level rose.
  bool AddMood(GPTMood mood, const std::string& roleName);
  GPTMood CurrentMood() const { return _currentGptMood; }

 private:
  GPTMood _currentGptMood = GPTMood::Others;
};

// The stored form of one character: {"<name>": {"Intimacy", "IntimacyLevel",
// "CurrentVerticalDrawingIndex", "VerticalDrawingToLevelDic": {"1": true, …}}}.
std::string IntimacyToJson(const std::string& roleName, const IntimacyClass& state);
// nullopt with `error` set when the text is not that form or lacks the character's own key.
std::optional<IntimacyClass> IntimacyFromJson(const std::string& text, const std::string& roleName, std::string* error);

}  // namespace solvane
