#pragma once
// Whole-file reads, crash-safe writes and keeping unreadable files aside: the one place the
// app's stores do this. Thread-safe; failures come back as text.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The whole file; nullopt with `error` = "cannot read <path>: <reason>" (a missing file too).
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error = nullptr);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk, renames it over
// `path` and flushes the folder, so after a crash readers see the old content or the new,
// never a part. Missing folders are created. False with `error` set on failure (the
// temporary file is removed and `path` is untouched). `mode` is the new file's permission
// bits (0600 for a file only this app may read).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                         unsigned mode = 0644);

// The two halves of WriteFileAtomically, for a caller that names its own temporary file or
// writes it by other means (a download streamed to disk):
// Writes `bytes` to `tempPath` (replacing it) and flushes it to disk; on failure the file is
// removed and `error` says why. The folder must exist.
bool WriteFileDurably(const std::string& tempPath, std::string_view bytes, std::string* error = nullptr,
                      unsigned mode = 0644);
// Renames `from` over `to` and flushes the folder, so the new name survives a crash. On
// failure `from` is removed, `to` is untouched and `error` says why.
bool ReplaceFile(const std::string& from, const std::string& to, std::string* error = nullptr);

// Flushes a folder's entries (a rename or a new file in it) to disk.
bool SyncFolder(const std::string& folder);

// Renames an unreadable file to "<path><suffix>" ("<path><suffix>.1", ".2", ... when taken),
// so it is kept for support and the next write cannot overwrite it. Returns the new path, or
// "" (with `error`) when the file could not be moved.
std::string MoveFileAside(const std::string& path, std::string_view suffix = ".unreadable",
                          std::string* error = nullptr);

}  // namespace engine
