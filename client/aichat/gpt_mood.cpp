/*
 * Converts between moods and their names through one table, which parsing scans without regard to
 * letter case.
 */
#include "client/aichat/gpt_mood.h"

#include <array>
#include <cctype>

namespace solvane {
namespace {
// Indexed by enumerator value, so the order must match GPTMood; a name left out would leave a null
// pointer at the end.
constexpr std::array<const char*, kGPTMoodCount> kNames = {
    "Happy",   "Sad",      "Angry",   "Awkward",  "Afraid",  "Anxious", "Disappointed", "Desperate", "Surprised",
    "Confused", "Grateful", "Relaxed", "Curious", "Thirsty", "Excited", "Orgasm",       "Neutral",   "Others"};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts are needed because std::tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}
}  // namespace

const char* GPTMoodName(GPTMood mood) {
  int v = static_cast<int>(mood);
  return v >= 0 && v < kGPTMoodCount ? kNames[static_cast<size_t>(v)] : "Others";
}

// The whole text must match, so "Happy!" gives Others.
GPTMood ParseGPTMood(std::string_view text) {
  for (int i = 0; i < kGPTMoodCount; ++i) {
    if (SameIgnoringCase(text, kNames[static_cast<size_t>(i)])) return static_cast<GPTMood>(i);
  }
  return GPTMood::Others;
}

}  // namespace solvane
