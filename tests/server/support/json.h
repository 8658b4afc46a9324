#pragma once
// JSON reading for the tests (nlohmann kept out of most test files).
#include <string>

#include <nlohmann/json.hpp>

namespace server_test {

// Parses a reply body; fails the calling test (returns null) when it is not JSON.
nlohmann::json ParseJson(const std::string& text);

}  // namespace server_test
