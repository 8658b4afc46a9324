/*
 * Finds installed files relative to the running program: ProgramFolder asks SDL, SharedDataFolder
 * steps from there to the data folder, and Find and IconFile look below that. An empty program
 * folder passes through as an empty or absent result.
 */
#include "engine/platform/install_layout.h"

#include <SDL.h>

#include <filesystem>

#ifndef SOLVANE_BIN_TO_DATA
#define SOLVANE_BIN_TO_DATA "../share"
#endif

namespace engine {
namespace fs = std::filesystem;

std::string InstallLayout::ProgramFolder() {
  // Asked of SDL once; later calls return the stored text, even an empty one.
  static const std::string folder = [] {
    char* base = SDL_GetBasePath();
    if (!base) return std::string();
    std::string s = base;
    SDL_free(base);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }();
  return folder;
}

std::string InstallLayout::SharedDataFolder() {
  std::string program = ProgramFolder();
  if (program.empty()) return {};
  // Removes the ".." by text alone: "/opt/app/bin" with "../share" gives "/opt/app/share".
  return (fs::path(program) / SOLVANE_BIN_TO_DATA).lexically_normal().string();
}

std::optional<std::string> InstallLayout::Find(const std::string& relative) {
  std::string data = SharedDataFolder();
  if (data.empty()) return std::nullopt;
  fs::path p = fs::path(data) / relative;
  std::error_code ec;
  if (!fs::exists(p, ec)) return std::nullopt;
  return p.string();
}

std::optional<std::string> InstallLayout::IconFile(const std::string& iconName, int size) {
  std::string dim = std::to_string(size);
  return Find("icons/hicolor/" + dim + "x" + dim + "/apps/" + iconName + ".png");
}

}  // namespace engine
