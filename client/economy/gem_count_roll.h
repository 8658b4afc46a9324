#pragma once
// The figures a gem counter shows while it rolls from the figure on screen to a new
// balance: 20 steps of 0.015 s (0.3 s in all). After each of the first 19 waits it shows
// ⌊shown + i·step⌋ for i = 0..18 with step = (target − shown) / 19 in single precision,
// after the last the target itself.
//   GemCountRoll(10, 17) → 10 10 10 11 11 11 12 12 12 13 13 14 14 14 15 15 15 16 16 17
#include <vector>

namespace solvane {

inline constexpr int kGemCountRollSteps = 20;
inline constexpr float kGemCountRollStepSeconds = 0.015f;

std::vector<int> GemCountRoll(int shown, int target);

}  // namespace solvane
