#pragma once
// Small file helpers for the package cache. Thread-safe; failures come back as text. Whole
// reads and atomic writes are the engine's common ones (engine/core/file_io.h).
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/expected.h"
#include "engine/core/file_io.h"

namespace engine {

// The first line of a small text file without surrounding white space, or why the file
// cannot be read.
Expected<std::string> ReadFirstLine(const std::string& path);

}  // namespace engine
