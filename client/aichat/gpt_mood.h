#pragma once
// The mood of an AI reply. The values are part of the intimacy rules (points per mood).
#include <string_view>

namespace solvane {

enum class GPTMood : int {
  Happy = 0,
  Sad = 1,
  Angry = 2,
  Awkward = 3,
  Afraid = 4,
  Anxious = 5,
  Disappointed = 6,
  Desperate = 7,
  Surprised = 8,
  Confused = 9,
  Grateful = 10,
  Relaxed = 11,
  Curious = 12,
  Thirsty = 13,
  Excited = 14,
  Orgasm = 15,
  Neutral = 16,
  Others = 17,
};

inline constexpr int kGPTMoodCount = 18;

// The enumeration name ("Happy"); "Others" for a value outside the table.
const char* GPTMoodName(GPTMood mood);
// The mood whose name equals `text` without regard to letter case ("happy", "HAPPY" →
// Happy); Others when no mood has that name.
GPTMood ParseGPTMood(std::string_view text);

}  // namespace solvane
