#pragma once
// Small file helpers for the package cache. Thread-safe; failures come back as text. Whole
// reads and atomic writes are the engine's common ones (engine/core/file_io.h).
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/file_io.h"

namespace engine {

// The first line of a small text file without surrounding white space; nullopt when the
// file cannot be read.
std::optional<std::string> ReadFirstLine(const std::string& path, std::string* error);

}  // namespace engine
