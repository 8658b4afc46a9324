/*
 * Changes one piece of text in a file below a folder set beforehand. The folder sits in one
 * function-local string shared by all calls, empty until SetEditableFolder fills it. EditFile
 * checks the path, reads the file, replaces the text in memory, writes a temporary file and
 * renames it over the target.
 */
#include "engine/automation/file_edits.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace engine::automation {

namespace {
std::string& Folder() {
  static std::string folder;
  return folder;
}
}  // namespace

void SetEditableFolder(const std::string& folder) { Folder() = folder; }
const std::string& EditableFolder() { return Folder(); }

bool EditFile(const std::string& path, const std::string& old, const std::string& replacement, std::string& why) {
  if (Folder().empty()) {
    why = "edit-file: this run has no folder scenarios may edit (only a preview's source folder is)";
    return false;
  }
  const fs::path relative(path);
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(Folder(), ec);
  const fs::path target = fs::weakly_canonical(root / relative, ec);
  // Compared part by part: for root /a/b the target /a/b/c.txt passes, while "../x" resolves to
  // /a/x and differs at b, and /a/bc does not pass as below /a/b.
  auto [rootEnd, targetIt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  if (relative.is_absolute() || ec || rootEnd != root.end() || target == root) {
    why = "edit-file: '" + path + "' is not a file below " + Folder();
    return false;
  }
  std::ifstream in(target, std::ios::binary);
  if (!in) {
    why = "edit-file: " + target.string() + " does not read";
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  const size_t at = text.find(old);
  if (at == std::string::npos) {
    why = "edit-file: '" + old + "' is not in " + path;
    return false;
  }
  text.replace(at, old.size(), replacement);
  const fs::path temporary = target.string() + ".edit";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushed before the rename, so a failed write leaves the target as it was.
    if (!out.flush()) {
      why = "edit-file: " + temporary.string() + " cannot be written";
      return false;
    }
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    why = "edit-file: " + target.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace engine::automation
