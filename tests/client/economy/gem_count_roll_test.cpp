/*
 * Checks the 20 figures shown while a gem count rolls up, down or stands still.
 */
#include <gtest/gtest.h>

#include "client/economy/gem_count_roll.h"

using namespace solvane;

TEST(GemCountRoll, FiguresShownWhileRolling) {
  struct Case {
    int shown, target;
    std::vector<int> figures;
  };
  // Figure i, from 0, is the floor of shown + (target - shown) * i / 19; from 10 to 17, i = 3
  // gives 11.1, so 11.
  const Case cases[] = {
      {10, 17, {10, 10, 10, 11, 11, 11, 12, 12, 12, 13, 13, 14, 14, 14, 15, 15, 15, 16, 16, 17}},
      // Spending rolls down; the floor of a falling figure is below it.
      {10, 3, {10, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3}},
      {5, 5, std::vector<int>(20, 5)},
      {0, 19, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GemCountRoll(c.shown, c.target), c.figures) << c.shown << " → " << c.target;
  }
}
