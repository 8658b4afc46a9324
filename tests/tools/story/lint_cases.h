/*
 * Reads the table of broken lint fixtures into rows for a parameterized test and turns fixture
 * file names into test names.
 */
#pragma once
// The rows of fixtures/lint_cases.tsv.
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "story_tool.h"

namespace story_tool {

inline const std::string kLintFixtures = std::string(SOLVANE_SOURCE_ROOT) + "/tests/tools/story/fixtures";

struct LintCase {
  std::string fixture, packagePath, reader, expected;
};

inline std::vector<LintCase> LintCases() {
  std::vector<LintCase> cases;
  std::ifstream in(kLintFixtures + "/lint_cases.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    size_t start = 0;
    // Splits at the first three tabs only, so the expected report line may itself contain tabs.
    // Rows with fewer than four columns are dropped below.
    for (int k = 0; k < 3; ++k) {
      size_t tab = line.find('\t', start);
      if (tab == std::string::npos) break;
      cols.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    cols.push_back(line.substr(start));
    if (cols.size() == 4) cases.push_back({cols[0], cols[1], cols[2], cols[3]});
  }
  return cases;
}

// "chapter_syntax_error.json" → "chapter_syntax_error".
inline std::string TestName(const std::string& fixture) {
  std::string name;
  // GoogleTest accepts only letters, digits and underscores in parameter names.
  for (char c : fixture.substr(0, fixture.rfind('.'))) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace story_tool
