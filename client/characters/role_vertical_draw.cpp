/*
 * Answers which standing picture belongs to an intimacy level or to a list position, from two
 * views of the same data: a map keyed by level and a list sorted by level.
 * SetVerticalDrawingStructList copies the map into the list, so it must run before the index
 * look-ups and LevelToIndex can find anything. MaxLevelIndex and LevelToVerticalDrawingName read
 * the map directly.
 */
#include "client/characters/role_vertical_draw.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

namespace solvane {

int RoleVerticalDraw::MaxLevelIndex() const {
  return RoleVerticalDrawDic.empty() ? 0 : RoleVerticalDrawDic.rbegin()->first;
}

void RoleVerticalDraw::SetVerticalDrawingStructList() {
  // Appends without clearing, so call it once per record, when the dictionary is complete.
  for (const auto& [level, name] : RoleVerticalDrawDic) RoleVerticalDrawingStructList.push_back({level, name});
  std::stable_sort(RoleVerticalDrawingStructList.begin(), RoleVerticalDrawingStructList.end(),
                   [](const auto& a, const auto& b) { return a.VerticalDrawingToLevel < b.VerticalDrawingToLevel; });
}

const std::string& RoleVerticalDraw::IndexToVerticalDrawingName(int index) const {
  if (index < 0 || index >= static_cast<int>(RoleVerticalDrawingStructList.size()))
    throw std::out_of_range(fmt::format("{}: no standing picture at index {}", RoleName, index));
  return RoleVerticalDrawingStructList[index].VerticalDrawingName;
}

int RoleVerticalDraw::IndexToLevel(int index) const {
  if (index < 0 || index >= static_cast<int>(RoleVerticalDrawingStructList.size()))
    throw std::out_of_range(fmt::format("{}: no standing picture at index {}", RoleName, index));
  return RoleVerticalDrawingStructList[index].VerticalDrawingToLevel;
}

const std::string& RoleVerticalDraw::LevelToVerticalDrawingName(int level) const {
  auto it = RoleVerticalDrawDic.find(level);
  if (it == RoleVerticalDrawDic.end())
    throw std::out_of_range(fmt::format("{}: no standing picture for level {}", RoleName, level));
  return it->second;
}

// Levels may have gaps: with pictures at 1, 3 and 7, level 3 gives 1 and level 2 gives -1. Test
// for -1 before using the result as an index, since the index look-ups throw on it.
int RoleVerticalDraw::LevelToIndex(int level) const {
  for (size_t i = 0; i < RoleVerticalDrawingStructList.size(); ++i)
    if (RoleVerticalDrawingStructList[i].VerticalDrawingToLevel == level) return static_cast<int>(i);
  return -1;
}

}  // namespace solvane
