#pragma once
// Checks a character's skeletal figure the way the app loads it: the skeleton text read by
// the engine's loader, every attachment's picture resolved by address in the package, and
// the idle loop the screens start ("animation").
#include <string>

#include "tools/story/lint_report.h"
#include "tools/story/package_files.h"

namespace solvane::story {

inline constexpr const char* kFigureAnimation = "animation";

// Adds the problems of the figure at `address` to `report`; the caller has checked that a
// .json file holds that address.
void LintFigure(LintReport& report, const PackageFiles& files, const std::string& address);

}  // namespace solvane::story
