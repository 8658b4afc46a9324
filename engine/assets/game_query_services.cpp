// Reading the built-in file list ("BuildinFileManifest").
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/package_services.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"

namespace engine {

GameQueryServices::GameQueryServices(std::string manifestPath) : manifestPath_(std::move(manifestPath)) {}

void GameQueryServices::Load() const {
  auto text = ReadWholeFile(manifestPath_);
  if (!text) {
    Log::Error("built-in file list {} cannot be read; no package file counts as built in", manifestPath_);
    return;
  }
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Log::Error("built-in file list {}: not a JSON object; no package file counts as built in", manifestPath_);
    return;
  }
  auto it = doc.find("BuildinFiles");
  if (it == doc.end() || !it->is_array()) {
    Log::Error("built-in file list {}: BuildinFiles: missing or not an array", manifestPath_);
    return;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    const auto& name = (*it)[i];
    if (name.is_string()) {
      files_.insert(name.get<std::string>());
    } else {
      Log::Warning("built-in file list {}: BuildinFiles[{}]: not a string, skipped", manifestPath_, i);
    }
  }
}

}  // namespace engine
