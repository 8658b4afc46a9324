#pragma once
// Intimacy points and levels. One boundary scheme serves the level computation, the value a
// refused rise falls back to and the progress bar: level L starts at 15·(L−1)·L points
// (0, 30, 90, 180, 300, 450, 630, 840, 1080, 1350 for levels 1 to 10).
#include "client/aichat/gpt_mood.h"

namespace solvane {

inline constexpr int kIntimacyMaxLevel = 10;

// The first point of `level` (level 1: 0, level 2: 30, …; also defined past the last level).
int IntimacyLevelStart(int level);
// The level whose band holds `points`, between 1 and maxLevel.
int IntimacyLevelForPoints(int points, int maxLevel = kIntimacyMaxLevel);
// The gems a character's reaching `level` pays: 5 for level 2, 10 for every higher level.
inline constexpr int IntimacyLevelGift(int level) { return level == 2 ? 5 : 10; }
// Points a reply of this mood adds (0 for a value outside the table).
int IntimacyPointsForMood(GPTMood mood);
// Whether a reply of this mood may take the character to a new level.
bool MoodMayRaiseLevel(GPTMood mood);
// The progress bar's fill: 0.11 at the first point of the level, growing linearly to 0.88 at
// the first point of the next, held at 0.88 at the top level (and never below 0.11).
float IntimacyProgressFill(int level, int points);

}  // namespace solvane
