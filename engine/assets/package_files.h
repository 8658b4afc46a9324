#pragma once
// Small file helpers for the package cache. Thread-safe; failures come back as text.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The whole file; nullopt with `error` = "cannot read <path>: <reason>".
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over
// `path`, so readers see the old content or the new, never a part. Missing folders are
// created. False with `error` set on failure (the temporary file is removed).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

// The first line of a small text file without surrounding white space; nullopt when the
// file cannot be read.
std::optional<std::string> ReadFirstLine(const std::string& path, std::string* error);

}  // namespace engine
