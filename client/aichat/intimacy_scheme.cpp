/*
 * Turns moods into points, and points into levels and a bar fill. The mood lookups read one table,
 * while level and fill both derive from IntimacyLevelStart, so changing that formula moves them
 * together.
 */
#include "client/aichat/intimacy_scheme.h"

#include <algorithm>
#include <array>

namespace solvane {
namespace {
struct MoodRule {
  int points;
  bool mayRaise;
};
// Rows are found by enumerator value, so their order must follow GPTMood.
constexpr std::array<MoodRule, kGPTMoodCount> kMoodRules = {{
    {3, true},   // Happy
    {1, false},  // Sad
    {1, false},  // Angry
    {1, false},  // Awkward
    {0, false},  // Afraid
    {0, false},  // Anxious
    {0, false},  // Disappointed
    {0, false},  // Desperate
    {2, true},   // Surprised
    {1, false},  // Confused
    {2, true},   // Grateful
    {2, true},   // Relaxed
    {2, true},   // Curious
    {3, true},   // Thirsty
    {3, true},   // Excited
    {5, true},   // Orgasm
    {1, false},  // Neutral
    {1, true},   // Others
}};
}  // namespace

int IntimacyLevelStart(int level) { return 15 * (level - 1) * level; }

int IntimacyLevelForPoints(int points, int maxLevel) {
  // With 95 points the starts 30 and 90 are reached but 180 is not, giving level 3; negative
  // points give level 1.
  int level = 1;
  while (level < maxLevel && points >= IntimacyLevelStart(level + 1)) ++level;
  return level;
}

int IntimacyPointsForMood(GPTMood mood) {
  int v = static_cast<int>(mood);
  return v >= 0 && v < kGPTMoodCount ? kMoodRules[static_cast<size_t>(v)].points : 0;
}

bool MoodMayRaiseLevel(GPTMood mood) {
  int v = static_cast<int>(mood);
  return v >= 0 && v < kGPTMoodCount && kMoodRules[static_cast<size_t>(v)].mayRaise;
}

float IntimacyProgressFill(int level, int points) {
  int start = IntimacyLevelStart(level);
  int next = IntimacyLevelStart(level + 1);
  // At level 2 with 60 points, (60 - 30) / (90 - 30) is 0.5, and 0.5 * 0.77 + 0.11 gives 0.495.
  float fill = static_cast<float>(points - start) / static_cast<float>(next - start) * 0.77f + 0.11f;
  return std::clamp(fill, 0.11f, 0.88f);
}

}  // namespace solvane
