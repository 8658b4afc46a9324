/*
 * Builds a library of character lines from a folder of JSON files and looks characters up by name.
 * Load parses the files in path order and passes the good ones to Add; a file that fails is logged
 * and skipped without stopping the rest. Find serves later lookups as well as Load's own check for
 * duplicates.
 */
#include "server/ai/offline/voice_lines.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "server/ai/ai_json.h"
#include "server/ai/offline/text_tools.h"

namespace server::ai::offline {

namespace fs = std::filesystem;

VoiceLineLibrary VoiceLineLibrary::Load(const std::string& folder) {
  VoiceLineLibrary library;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    engine::Log::Info("voice lines: no folder {}; characters speak from their prompts", folder);
    return library;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the same file win on every run when two name the
  // same character.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
      engine::Log::Error("voice lines {}: cannot be read; left out", file.string());
      continue;
    }
    auto parsed = ParseVoiceLines(text.str());
    if (!parsed.value) {
      engine::Log::Error("voice lines {}: {}; left out", file.string(), parsed.error);
      continue;
    }
    // Find also ignores case, so "celeste" counts as a second file for "Celeste".
    if (library.Find(parsed.value->name)) {
      engine::Log::Error("voice lines {}: a second file for \"{}\"; left out", file.string(), parsed.value->name);
      continue;
    }
    library.Add(std::move(*parsed.value));
  }
  engine::Log::Info("voice lines: {} character(s) from {}", library.size(), folder);
  return library;
}

void VoiceLineLibrary::Add(CharacterLines lines) {
  // The key is copied first because `lines` is moved from in the next statement.
  std::string name = lines.name;
  by_name_[name] = std::make_shared<const CharacterLines>(std::move(lines));
}

const CharacterLines* VoiceLineLibrary::Find(std::string_view name) const {
  // The exact lookup comes first, so the scan over all keys runs only when the case differs.
  if (auto it = by_name_.find(std::string(name)); it != by_name_.end()) return it->second.get();
  std::string lower = ToLower(name);
  for (const auto& [key, lines] : by_name_) {
    if (ToLower(key) == lower) return lines.get();
  }
  return nullptr;
}

std::optional<std::string> UnknownPlaceholder(std::string_view line) {
  for (size_t open = line.find('{'); open != std::string_view::npos; open = line.find('{', open + 1)) {
    // Without a closing brace the rest of the line is returned: "Hi {name" gives "{name".
    size_t close = line.find('}', open);
    if (close == std::string_view::npos) return std::string(line.substr(open));
    std::string_view key = line.substr(open, close - open + 1);
    if (key != "{name}" && key != "{echo}" && key != "{fact}") return std::string(key);
  }
  return std::nullopt;
}

}  // namespace server::ai::offline
