#pragma once
// Gives every problem of a report its line and column: the field it names, found in the
// file's JSON text (json_positions.h); a JSON syntax error where the text stops being JSON;
// a problem about a token inside a value (a misspelt placeholder) where the token is
// written; a problem of a whole file its first line. Files that do not exist keep none.
#include "tools/story/lint_report.h"
#include "tools/story/package_files.h"

namespace solvane::story {

void AttachPositions(LintReport& report, const PackageFiles& files);

}  // namespace solvane::story
