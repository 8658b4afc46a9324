/*
 * Goes over a finished report and fills in the line and column of each problem whose file can be
 * read, leaving the others at 0. JSON files are scanned once and looked up by field path; other
 * files are searched for the problem's token.
 */
#include "tools/story/lint_positions.h"

#include <map>
#include <memory>
#include <regex>

#include "tools/story/json_positions.h"

namespace solvane::story {

namespace {
bool IsJsonFile(const std::string& path) { return path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0; }

}  // namespace

void AttachPositions(LintReport& report, const PackageFiles& files) {
  std::map<std::string, std::unique_ptr<JsonPositions>> scanned;
  for (LintProblem& p : report.Problems()) {
    std::optional<std::string> text = files.ReadRelative(p.file);
    if (!text) continue;
    TextPosition at;
    if (IsJsonFile(p.file)) {
      auto& positions = scanned[p.file];
      // Many problems can share a file; the scan is kept for the length of the call.
      if (!positions) positions = std::make_unique<JsonPositions>(JsonPositions::Scan(*text));
      std::optional<TextPosition> broken = positions->SyntaxError();
      if (p.where.empty() && broken) {
        at = *broken;
        // The JSON library's own position counts differently; the line's position is ours.
        static const std::regex kLibraryPosition(R"(\[json\.exception\.[a-z_]+\.[0-9]+\] parse error at line [0-9]+, column [0-9]+: )");
        p.message = std::regex_replace(p.message, kLibraryPosition, "");
      }
      else at = positions->FindInValue(p.where, p.token);
    } else if (!p.token.empty()) {
      size_t found = text->find(p.token);
      if (found != std::string::npos) at = PositionInText(*text, found);
    }
    p.line = at.line;
    p.column = at.column;
  }
}

}  // namespace solvane::story
