// Reader of "EmojisName".
#include "client/core/json_read.h"
#include "client/story/emoji_manager.h"

namespace solvane {

// Parses a JSON object into named string lists, skipping null members. The result is built in a
// local config and moved into `out` only on success; a failure fills `error` and leaves `out`
// untouched.
bool ReadJson(std::string_view text, EmojisNameConfig& out, std::string& error) {
  using namespace json_read;
  const std::string name = "EmojisName";
  try {
    Json j = Parse(text, name);
    RequireObject(j, name);
    EmojisNameConfig config;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it->is_null()) continue;
      Value(it.value(), config.lists[it.key()], At(name, it.key()));
    }
    out = std::move(config);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace solvane
