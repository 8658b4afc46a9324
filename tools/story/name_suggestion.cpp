/*
 * Finds a likely intended name for an unknown one: DidYouMean words the result of ClosestName,
 * which ranks the candidates by EditDistance.
 */
#include "tools/story/name_suggestion.h"

#include <algorithm>

namespace solvane::story {

size_t EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment: three rows of the distance table.
  std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // Two swapped neighbours cost one edit, counted from the row two back: "teh" to "the" is 1,
      // not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        current[j] = std::min(current[j], before[j - 2] + 1);
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  // The last swap moved the finished row into `previous`; for an empty `a` it is still the first
  // row, giving b's length.
  return previous[b.size()];
}

std::optional<std::string> ClosestName(std::string_view name, const std::vector<std::string>& candidates) {
  const size_t limit = std::clamp<size_t>(name.size() / 4, 1, 3);
  std::optional<std::string> best;
  // Starting one above the limit rejects anything farther: 8 letters allow 2 edits, so only a
  // distance below 3 is taken.
  size_t bestDistance = limit + 1;
  bool tie = false;
  for (const auto& c : candidates) {
    if (c == name) continue;
    const size_t d = EditDistance(name, c);
    if (d < bestDistance) {
      best = c;
      bestDistance = d;
      // A closer candidate outdoes the earlier ones, so their tie no longer matters.
      tie = false;
    } else if (d == bestDistance && best && *best != c) {
      tie = true;
    }
  }
  if (!best || tie) return std::nullopt;
  return best;
}

std::string DidYouMean(std::string_view name, const std::vector<std::string>& candidates) {
  std::optional<std::string> best = ClosestName(name, candidates);
  return best ? "; did you mean '" + *best + "'?" : std::string();
}

}  // namespace solvane::story
