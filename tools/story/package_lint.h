#pragma once
// `solvane-story lint`: every check of a package source folder (content/package).
//  - files: addresses unique across the package, no placeholder picture left;
//  - characters ("RoleConfig", "GPTRoleConfig", read with the app's readers): names and ids
//    unique, card pictures present, every chapter named exists and belongs to one character,
//    figures load with all their pictures and have the idle loop "animation";
//  - every chapter (chapter_lint.h), chapter ids unique across the cast;
//  - dates ("DateConfig"): backgrounds for every date chapter, the "dating_" portrait;
//  - standing pictures ("RoleVerticalDrawingConfig"): present, level 1 left to the card.
#include <string>

#include "tools/story/lint_report.h"

namespace solvane::story {

LintReport LintPackage(const std::string& packageDir);

}  // namespace solvane::story
