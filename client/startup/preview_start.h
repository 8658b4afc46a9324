#pragma once
// `solvane --open CHARACTER[:CHAPTER[:ENTRY]]`: the app as an author's preview. It runs on a
// data folder of its own (never the player's), emptied at each start, with a fresh device id;
// reads the content straight from the package source folder (simulated package mode); and
// starts in the character's chat, matched and onboarded with a preview player, at the point
// asked for: a story chapter and entry, a date (its window opens), or the AI chat.
//
// main() calls, in this order: PreviewDataFolder (before the folder is locked),
// EmptyPreviewFolder (once it is; not when a scenario goes on in a new process), then PreparePreview (after the configuration is read);
// BootApp calls InstallPreviewSteps. Main thread.
#include <optional>
#include <string>

#include "client/data/user_local_data.h"
#include "engine/app/options.h"

namespace solvane {

// The character and the point of its story the preview opens, checked against the content.
struct PreviewSession {
  std::string roleName;
  bool isAI = false;
  bool isDate = false;                // the start chapter is a date: its window opens
  std::optional<StoryRecorde> start;  // scripted characters: the saved position to start from
  std::string entryLabel;
  std::string sourceDir;  // the package source folder read (and watched)
  bool resumed = false;   // a scenario's new process going on with the same player
};

// The preview's data folder: `given` (--data) or "solvane-preview" beside the player's
// default data folder.
std::string PreviewDataFolder(const std::string& given);
// Empties the folder for a fresh preview player, keeping the lock file. A folder given by
// --data is emptied only when it is empty or was a preview's before (it holds the marker
// ".solvane-preview"); otherwise false with `why`, so a player's folder is never wiped.
bool EmptyPreviewFolder(const std::string& folder, bool given, std::string& why);

// The package source folder: PackageSourceDir of the configuration, or the project's
// content/package.
std::string PreviewSourceFolder();

// Checks the target against the source folder's characters and chapters. std::nullopt with
// `why` listing what exists for an unknown character, chapter or entry.
std::optional<PreviewSession> ResolvePreview(const engine::OpenTarget& target, const std::string& sourceDir,
                                             std::string& why);

// Everything main() does for --open after the configuration is read: switches the package to
// simulated mode on the source folder, checks the target, picks a fresh device id (unless
// --device-id gave one) and asks the local server to grant the preview's gems. Returns 0 to
// go on, or the exit status after printing why (to stderr).
int PreparePreview(const engine::AppOptions& options);

// The preview being run; nullptr when the app runs for a player.
const PreviewSession* ActivePreview();

// Wraps the start-up hooks: the preview player is onboarded before the managers start, the
// character is matched and its story placed once they have, and the chat opens instead of
// the main screen.
void InstallPreviewSteps();

// The gems an author's preview player is granted on the local server.
inline constexpr int kPreviewGems = 1000;

}  // namespace solvane
