#pragma once
// What `solvane-story lint` finds: one problem per line, "FILE:LINE:COLUMN: WHERE: MESSAGE", e.g.
//   chapters/Rin.Chapter1.json:41:9: entries[4].variants[1].phraseId: 'rin_c1_v3' is also used at entries[2]...
// FILE is relative to the package folder; WHERE is the field path inside it (empty for a
// problem of the whole file). LINE and COLUMN are found from WHERE once every check has run
// (lint_positions.h); a file that does not exist has none.
#include <string>
#include <vector>

namespace solvane::story {

struct LintProblem {
  std::string file;
  std::string where;
  std::string message;
  std::string token;  // text inside the field's value the problem is about ("[usrname]"); may be empty
  int line = 0;       // 0: no position
  int column = 0;

  std::string Line() const {
    std::string head = line > 0 ? file + ":" + std::to_string(line) + ":" + std::to_string(column) : file;
    return where.empty() ? head + ": " + message : head + ": " + where + ": " + message;
  }
};

class LintReport {
 public:
  void Add(std::string file, std::string where, std::string message, std::string token = {}) {
    _problems.push_back({std::move(file), std::move(where), std::move(message), std::move(token)});
  }
  const std::vector<LintProblem>& Problems() const { return _problems; }
  std::vector<LintProblem>& Problems() { return _problems; }
  bool Clean() const { return _problems.empty(); }

  int chaptersChecked = 0;
  int charactersChecked = 0;
  int figuresChecked = 0;

 private:
  std::vector<LintProblem> _problems;
};

// A reader's error names the document first ("chapters/X.json.entries[2].type: expected a
// string" or "chapters/X.json: not valid JSON (...)"); this splits off the document so the
// problem reads like every other one. `document` is the name the reader was given.
inline LintProblem ReaderProblem(const std::string& file, const std::string& document, const std::string& error) {
  std::string rest = error;
  if (rest.rfind(document, 0) == 0) {
    rest = rest.substr(document.size());
    if (!rest.empty() && rest.front() == '.') rest.erase(0, 1);
    else if (rest.rfind(": ", 0) == 0) rest.erase(0, 2);
  }
  // "entries[2].type: expected a string" → where "entries[2].type", message "expected a string"
  size_t colon = rest.find(": ");
  if (colon != std::string::npos && rest.find(' ') > colon && colon > 0) return {file, rest.substr(0, colon), rest.substr(colon + 2), {}};
  return {file, "", rest, {}};
}

}  // namespace solvane::story
