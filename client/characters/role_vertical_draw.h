#pragma once
// "RoleVerticalDrawingConfig": the standing pictures each character unlocks by intimacy level.
// The file lists levels 2 and up; the intimacy loader adds level 1 (the card picture) and then
// calls SetVerticalDrawingStructList.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

struct RoleVerticalDrawingStruct {
  int VerticalDrawingToLevel = 0;
  std::string VerticalDrawingName;
};

// One character's standing pictures. The look-ups by list index and by level throw
// std::out_of_range outside the list or for a level without a picture.
struct RoleVerticalDraw {
  std::string RoleName;
  std::map<int, std::string> RoleVerticalDrawDic;  // intimacy level → sprite name
  // Filled at run time from the dictionary, sorted by level ascending.
  std::vector<RoleVerticalDrawingStruct> RoleVerticalDrawingStructList;

  // The largest level in the dictionary, 0 when it is empty.
  int MaxLevelIndex() const;
  // Appends one pair per dictionary entry and sorts the list by level.
  void SetVerticalDrawingStructList();
  const std::string& IndexToVerticalDrawingName(int index) const;
  int IndexToLevel(int index) const;
  const std::string& LevelToVerticalDrawingName(int level) const;
  // Position of the first list element with that level, -1 when there is none.
  int LevelToIndex(int level) const;
};

// The file's root record.
struct RoleVerticalDrawingSerialize {
  std::vector<RoleVerticalDraw> AllRoleVerticalDrawingList;
};

// Reader (found by LoadManager::LoadDataModelFromJson). Level keys must be whole numbers.
bool ReadJson(std::string_view text, RoleVerticalDrawingSerialize& out, std::string& error);

}  // namespace solvane
