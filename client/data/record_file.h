#pragma once
// The chat record files are the only durable copy of photo unlocks, choices and emoji picks,
// so they are written atomically and never silently thrown away:
//  - a write goes to "<file>.tmp", is flushed to the disk, then renamed over the file, so a
//    crash at any instant leaves either the old or the new file, never a torn or empty one;
//  - a file that does not parse is moved aside to "<file>.unreadable" (".unreadable.1", ...
//    when that exists) before anything new is written in its place.
// Character names become file names through RecordFileName, which keeps them inside their
// folder. Synchronous, main thread.
#include <optional>
#include <string>
#include <string_view>

namespace solvane {

// The file name (without extension) for a character name. Ordinary names stay as they are;
// a name that is empty or holds "/", "\\", "..", a NUL or "%" is percent-encoded ("/" →
// "%2F", "." → "%2E", ...), so no name can reach outside its folder and no two names share a
// file (an unencoded name never contains "%").
std::string RecordFileName(std::string_view roleName);

// Writes and flushes `text` to "<path>.tmp", creating the folder when missing. Returns the
// temporary file's path, or std::nullopt with `error` set (the temporary file is removed).
std::optional<std::string> StageRecordFile(const std::string& path, std::string_view text, std::string& error);
// Renames the staged file over `path` and flushes the folder entry.
bool CommitRecordFile(const std::string& stagedPath, const std::string& path, std::string& error);
// Stage + commit.
bool WriteRecordFile(const std::string& path, std::string_view text, std::string& error);

struct RecordFileText {
  enum class State { Missing, Empty, Text, Unreadable };
  State state = State::Missing;
  std::string text;
};
// The file's whole text.
RecordFileText ReadRecordFile(const std::string& path);

// Moves an unreadable file aside; returns the new path, or "" when it could not be moved.
std::string SetRecordFileAside(const std::string& path);

// Deletes the file when it exists. False with `error` set when it exists and cannot be removed.
bool DeleteRecordFile(const std::string& path, std::string& error);

}  // namespace solvane
