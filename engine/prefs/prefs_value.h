#pragma once
// One stored preference: an int, a float or a string. Storing another type under a key
// replaces the old value; a getter asked for the wrong type returns its default.
#include <string>
#include <variant>

namespace engine {

using PrefValue = std::variant<int, float, std::string>;

}  // namespace engine
