#pragma once
// A preview's reload on save: once a second (real time) the preview's package source folder
// is looked at, and every saved file is taken up while the app runs:
//  - a chapter: read again; the character's runner takes the new version and goes on from
//    the same message, or from the start of the current entry when that entry changed;
//  - the character, AI character, date or emoji configuration: read again by its manager;
// A file that no longer reads shows the reader's problem as a hint and the old version stays
// in use. Only a preview runs it (a player's app reads a packed package). Main thread.
#include <string>

namespace solvane {

// Starts watching `sourceDir` (what is there now counts as read). Again: starts over.
void StartPreviewReload(const std::string& sourceDir);

}  // namespace solvane
