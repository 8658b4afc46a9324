// "RoleVerticalDrawingConfig": standing pictures by intimacy level, and the look-ups the AI
// chat makes on them.
#include <stdexcept>

#include "client/characters/role_vertical_draw.h"
#include "fuzz/fuzz_support.h"

// Reads the configuration, builds each role's list of levels and checks that look-ups by level and
// by index agree with that list and with each other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  solvane::RoleVerticalDrawingSerialize config;
  std::string error;
  if (!solvane::ReadJson(fuzzing::Text(data, size), config, error)) {
    FUZZ_CHECK(!error.empty(), "an unreadable configuration must say why");
    return 0;
  }
  for (auto& draw : config.AllRoleVerticalDrawingList) {
    draw.SetVerticalDrawingStructList();
    const auto& list = draw.RoleVerticalDrawingStructList;
    FUZZ_CHECK(list.size() == draw.RoleVerticalDrawDic.size(), "one list entry per level");
    for (size_t i = 0; i < list.size(); ++i) {
      const int index = static_cast<int>(i);
      // Strictly ascending, so a repeated level fails too. The test for index 0 comes first and
      // keeps list[i - 1] in range.
      FUZZ_CHECK(i == 0 || list[i - 1].VerticalDrawingToLevel < list[i].VerticalDrawingToLevel, "levels ascend");
      FUZZ_CHECK(draw.LevelToIndex(draw.IndexToLevel(index)) == index, "level and index look-ups disagree");
      FUZZ_CHECK(draw.LevelToVerticalDrawingName(list[i].VerticalDrawingToLevel) == draw.IndexToVerticalDrawingName(index),
                 "the picture by level differs from the picture by index");
    }
    // The expected value is a level, not a position: levels 1, 5 and 10 require 10, not 2.
    if (!list.empty()) FUZZ_CHECK(draw.MaxLevelIndex() == list.back().VerticalDrawingToLevel, "wrong largest level");
    try {
      (void)draw.IndexToVerticalDrawingName(static_cast<int>(list.size()));
      // Reached only when the look-up did not throw. For an empty list the index tried is 0, which
      // must throw as well.
      FUZZ_CHECK(false, "an index past the list must throw");
    } catch (const std::out_of_range&) {
    }
  }
  return 0;
}
