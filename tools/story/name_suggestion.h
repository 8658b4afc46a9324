#pragma once
// "Did you mean …": the known name closest to a name that was not found.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane::story {

// Edits (insert, delete, replace, swap two neighbours) that turn `a` into `b`; a change of
// letter case counts as an edit.
size_t EditDistance(std::string_view a, std::string_view b);

// The candidate closest to `name`, when it is close enough to be a slip of the keyboard (one
// edit for short names, up to a quarter of the name's length, at most three) and no other
// candidate is as close. `name` itself is never suggested.
std::optional<std::string> ClosestName(std::string_view name, const std::vector<std::string>& candidates);

// "; did you mean 'X'?" for the closest candidate, or "" (appended to a problem).
std::string DidYouMean(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace solvane::story
