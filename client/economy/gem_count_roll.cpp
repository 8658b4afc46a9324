/*
 * Spaces figures evenly between two balances, rounds each down and ends on the exact target.
 */
#include "client/economy/gem_count_roll.h"

#include <cmath>

namespace solvane {

std::vector<int> GemCountRoll(int shown, int target) {
  std::vector<int> figures;
  figures.reserve(kGemCountRollSteps);
  // Negative when the balance falls: 17 to 10 gives about -0.37, so the figures begin 17, 16, 16,
  // 15.
  const float step = static_cast<float>(target - shown) / 19.0f;
  for (int i = 0; i < kGemCountRollSteps - 1; ++i) {
    figures.push_back(static_cast<int>(std::floor(static_cast<float>(shown) + static_cast<float>(i) * step)));
  }
  // Appended as the integer itself, so float rounding cannot leave the counter beside the real
  // balance.
  figures.push_back(target);
  return figures;
}

}  // namespace solvane
