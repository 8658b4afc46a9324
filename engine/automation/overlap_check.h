#pragma once
// Layout checks for scenarios (commands registered with the script parser as "checks"):
//   allow-overlap WINDOW/A WINDOW/B REASON   a designed overlay: texts or buttons at or below
//                                           a node named A may overlap those at or below B
//   expect-no-overlap WINDOW                 fails when two visible texts or buttons of the
//                                           shown window overlap, or one reaches into the
//                                           screen's cut-outs (safe-area insets), listing all
// A text's rectangle is the part of its node's rectangle its lines fill (as aligned); a
// button's is its node's rectangle. Both are taken in root-canvas space with scale and
// rotation applied (for an unrotated, unscaled node exactly the rectangle `dump` reports),
// cut by every mask above them and by the screen. Texts and buttons that are inactive,
// disabled, empty, fully transparent or scaled to nothing do not count, and neither does a
// pair in which one node is inside the other (a button and its label).
#include <optional>
#include <string>
#include <string_view>

#include "engine/automation/host.h"

namespace engine::automation {

// True when `name` is one of the check commands above.
bool IsCheckCommand(std::string_view name);
// Parse-time reading of a check's arguments: an error message, or nothing when valid. A
// designed overlay is recorded here, so it holds for the whole script wherever it stands
// (and again in a process that parses the script anew).
std::optional<std::string> ParseCheck(std::string_view name, std::string_view args);
// Runs a check; false with `why` filled when it fails.
bool RunCheck(AutomationHost& host, std::string_view name, std::string_view args, std::string& why);
// Forgets the designed overlays recorded so far (tests that parse several scripts).
void ResetChecks();

}  // namespace engine::automation
