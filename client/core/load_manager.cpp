/*
 * Fetches text and textures by address through whichever source is installed, either the folder
 * readers made here or loaders set from elsewhere. Each load is a coroutine that counts itself in
 * flight, awaits the source's loader and passes the result on. A missing loader or asset is logged
 * and gives an empty result, so callers must test what they get.
 */
#include "client/core/load_manager.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/package_names.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"

namespace solvane {
namespace fs = std::filesystem;

namespace {
// Process-wide, so a load cancelled after the manager was replaced (a restart) still counts
// itself out.
int gLoadsInFlight = 0;

// Counts one load for as long as it lives (also when its task is cancelled). Main thread.
struct InFlight {
  InFlight() { ++gLoadsInFlight; }
  ~InFlight() { --gLoadsInFlight; }
  // A copy would count out twice after counting in once.
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
};

// The first file in `folder` (searched recursively) whose name without extension is `address`.
std::optional<fs::path> FindByAddress(const std::string& folder, const std::string& address) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return std::nullopt;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Ends the search at a folder that can't be read; the address then counts as not found.
    if (ec) break;
    if (it->is_regular_file() && engine::AddressOf(it->path().filename().string()) == address) return it->path();
  }
  return std::nullopt;
}
}  // namespace

int LoadManager::LoadsInFlight() { return gLoadsInFlight; }

void LoadManager::UseFolder(const std::string& folder) {
  _folder = folder;
  Source s;
  // The captured folder lives in this closure, not in the coroutine's frame, so the closure must
  // outlive the running task.
  s.loadText = [folder](std::string address) -> engine::Task<std::optional<std::string>> {
    auto path = FindByAddress(folder, address);
    if (!path) co_return std::nullopt;
    co_return engine::ReadWholeFile(path->string());
  };
  s.loadPicture = [folder](std::string address) -> engine::Task<engine::TexturePtr> {
    auto path = FindByAddress(folder, address);
    if (!path) co_return nullptr;
    co_return engine::LoadTextureFile(path->string());
  };
  _source = std::move(s);
}

// Both strings are taken by value because the log line after the await still needs them.
engine::Task<std::optional<std::string>> LoadManager::LoadTextAsync(std::string address, std::string package) {
  InFlight counted;
  if (!_source.loadText) {
    engine::Log::Error("no asset source for package {} (loading {})", package, address);
    co_return std::nullopt;
  }
  auto text = co_await _source.loadText(address);
  // Tests the optional and not the text, so an empty asset counts as found.
  if (!text) engine::Log::Error("asset '{}' not found in package {}", address, package);
  co_return text;
}

engine::Task<engine::TexturePtr> LoadManager::LoadPictureAsync(std::string address, std::string package) {
  InFlight counted;
  if (!_source.loadPicture) {
    engine::Log::Error("no asset source for package {} (loading {})", package, address);
    co_return nullptr;
  }
  auto tex = co_await _source.loadPicture(address);
  if (!tex) engine::Log::Error("picture '{}' not found in package {}", address, package);
  co_return tex;
}

}  // namespace solvane
