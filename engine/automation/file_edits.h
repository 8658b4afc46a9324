#pragma once
// The folder a scenario's `edit-file PATH "OLD" "NEW"` may change, set by the app when it
// has one (a preview's package source folder, copied for the test). PATH is relative to it;
// an absolute path or one that leaves the folder is refused, and with no folder set every
// edit is refused. Main thread.
#include <string>

namespace engine::automation {

// Empty: no edits allowed.
void SetEditableFolder(const std::string& folder);
const std::string& EditableFolder();

// Replaces the first `old` in the file by `replacement` and writes it back (through a
// temporary file, so the app never reads half a file). False with `why` when the path is
// refused, the file does not read or write, or `old` is not in it.
bool EditFile(const std::string& path, const std::string& old, const std::string& replacement, std::string& why);

}  // namespace engine::automation
