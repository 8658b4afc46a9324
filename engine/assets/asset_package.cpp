// AssetPackage: loads by address and the small queries.
#include "engine/assets/asset_package.h"

#include <fmt/format.h>

#include "engine/assets/asset_workers.h"
#include "engine/assets/package_downloader.h"
#include "engine/assets/package_files.h"
#include "engine/assets/package_names.h"
#include "engine/assets/package_state.h"
#include "engine/core/log.h"

namespace engine {
using detail::PackageContents;
using detail::PackageState;

namespace {

// Reads an asset's plain bytes on a worker; nullopt with `error` set.
using ReadJob = std::function<std::optional<std::string>(std::string* error)>;

// Reads the entry for `address` from `contents`; nullopt when it has none or it fails.
std::optional<std::string> ReadFrom(const PackageContents& contents, BundleReader& reader, const std::string& address,
                                    std::string* error) {
  auto it = contents.byAddress.find(address);
  if (it == contents.byAddress.end()) {
    *error = fmt::format("version {} has no asset '{}'", contents.manifest.version, address);
    return std::nullopt;
  }
  // The index entry holds a bundle number and the entry inside that bundle. The number is used for
  // both bundlePaths and manifest.bundles, so these two lists must keep the same order.
  size_t bundle = it->second.first;
  return reader.ReadEntry(contents.bundlePaths[bundle], contents.manifest.bundles[bundle], it->second.second, error);
}

// The job that reads `address`, or an empty job with `error` set when the package cannot
// have it. Runs on the main thread; the job only holds immutable pieces of the state.
ReadJob ReaderFor(const PackageState& s, const std::string& address, std::string* error) {
  if (!s.initialized) {
    *error = fmt::format("package {}: cannot load '{}' before the package is initialised", s.name, address);
    return {};
  }
  if (s.settings.mode == PackageMode::Simulated) {
    auto it = s.sourceFiles->find(address);
    if (it == s.sourceFiles->end()) {
      *error = fmt::format("package {}: no asset '{}' in {}", s.name, address, s.settings.sourceFolder);
      return {};
    }
    std::string path = it->second;
    // The path is captured by value, so the worker does not look into the package state.
    return [path](std::string* e) { return ReadWholeFile(path, e); };
  }
  // The job gets its own copies of these pointers and reads the versions chosen now, even if the
  // package has moved on to another by the time it runs.
  auto active = s.active;
  auto complete = s.complete;
  if (!active || !active->byAddress.count(address)) {
    if (!complete || !complete->byAddress.count(address)) {
      *error = active ? fmt::format("package {}: no asset '{}' in version {}", s.name, address, active->manifest.version)
                      : fmt::format("package {}: no asset '{}' (no version on this device yet)", s.name, address);
      return {};
    }
    // From here the complete version stands in as the active one. The job sees that both are equal
    // and does not repeat a failed read on the same version.
    active = complete;
  }
  auto reader = s.reader;
  std::string name = s.name;
  return [name, address, active, complete, reader](std::string* e) -> std::optional<std::string> {
    auto bytes = ReadFrom(*active, *reader, address, e);
    // Ends here on success, or on failure when there is no different complete version to try.
    if (bytes || !complete || complete == active) return bytes;
    // The second error is kept apart so that the first is still there to explain the warning when
    // the fallback works. If both reads fail, the caller gets the two joined by "; ".
    std::string second;
    bytes = ReadFrom(*complete, *reader, address, &second);
    if (bytes) {
      Log::Warning("package {}: '{}' read from version {} instead: {}", name, address, complete->manifest.version, *e);
    } else {
      *e += "; " + second;
    }
    return bytes;
  };
}

template <class T>
AssetLoad<T> Failed(std::string error) {
  Log::Error("{}", error);
  AssetLoad<T> out;
  out.error = std::move(error);
  return out;
}

// Reads on a worker and turns the bytes into a T there with `convert` (which may fail by
// returning an error text).
template <class T>
Task<AssetLoad<T>> Load(std::shared_ptr<PackageState> s, std::string address,
                        std::function<std::string(std::string&, T&)> convert) {
  std::string error;
  // The address is resolved here, before anything goes to a worker, so an unknown address or an
  // uninitialised package fails without queuing a job.
  ReadJob read = ReaderFor(*s, address, &error);
  if (!read) co_return Failed<T>(std::move(error));
  std::string package = s->name;
  // The job captures values only, and the coroutine's own `s` keeps the state alive if the
  // AssetPackage is destroyed in the meantime.
  std::function<AssetLoad<T>()> job = [read, convert, package, address]() {
    AssetLoad<T> out;
    std::string why;
    // A failed read and a failed conversion both end up in out.error, which is what ok() tests. A
    // converter must therefore return non-empty text for a failure and an empty string for
    // success.
    auto bytes = read(&why);
    if (!bytes) {
      out.error = fmt::format("package {}: cannot load '{}': {}", package, address, why);
    } else if (std::string bad = convert(*bytes, out.value); !bad.empty()) {
      out.error = fmt::format("package {}: cannot load '{}': {}", package, address, bad);
    }
    if (!out.ok()) Log::Error("{}", out.error);
    return out;
  };
  co_return co_await OnAssetWorker<AssetLoad<T>>(std::move(job));
}

}  // namespace

// The state is shared, not owned alone, because each load passes a reference to it into its
// coroutine.
AssetPackage::AssetPackage(std::string name) : state_(std::make_shared<PackageState>()) { state_->name = std::move(name); }

AssetPackage::~AssetPackage() = default;

const std::string& AssetPackage::Name() const { return state_->name; }
bool AssetPackage::IsInitialized() const { return state_->initialized; }
PackageMode AssetPackage::Mode() const { return state_->settings.mode; }

// With version 5 active but lacking bundles and version 4 complete, "4" is written. If no version
// is complete yet, the active one is recorded even though it lacks bundles. A failed write is only
// logged, so the caller does not learn of it.
void AssetPackage::RecordStarted() {
  if (!state_->initialized || state_->settings.mode != PackageMode::Remote || !state_->active) return;
  // A version still lacking bundles is not one to go back to: the complete one is.
  const auto& whole = state_->lacking.empty() || !state_->complete ? state_->active : state_->complete;
  std::string error;
  if (!WriteFileAtomically(state_->locator->CachePath(detail::StartedVersionFile(state_->name)),
                           whole->manifest.version + "\n", &error))
    Log::Error("package {}: cannot record the started version: {}", state_->name, error);
}

std::string AssetPackage::StartedVersion() const {
  if (!state_->initialized) return {};
  if (state_->settings.mode != PackageMode::Remote) return ActiveVersion();
  auto line = ReadFirstLine(state_->locator->CachePath(detail::StartedVersionFile(state_->name)));
  // The text comes from a file on disk, so it is checked before it is used as a version name. A
  // missing file and an unsuitable line both read as nothing recorded.
  return line && IsValidPackageVersion(state_->name, *line) ? *line : std::string();
}

std::string AssetPackage::CompleteVersion() const {
  if (!state_->initialized) return {};
  if (state_->settings.mode == PackageMode::Simulated) return "simulated";
  // The offline build has a single version, so the active one is also the complete one.
  if (state_->settings.mode == PackageMode::Offline) return ActiveVersion();
  return state_->complete ? state_->complete->manifest.version : std::string();
}

std::string AssetPackage::ActiveVersion() const {
  if (!state_->initialized) return {};
  if (state_->settings.mode == PackageMode::Simulated) return "simulated";
  return state_->active ? state_->active->manifest.version : std::string();
}

// Follows the same choice as ReaderFor, so an asset that only the complete version has counts too.
// It consults the address index and not the bundle files, which means a load can still fail after
// this returned true.
bool AssetPackage::Contains(const std::string& address) const {
  const auto& s = *state_;
  if (!s.initialized) return false;
  if (s.settings.mode == PackageMode::Simulated) return s.sourceFiles->count(address) > 0;
  return (s.active && s.active->byAddress.count(address)) || (s.complete && s.complete->byAddress.count(address));
}

Task<AssetLoad<std::string>> AssetPackage::LoadText(std::string address) {
  // The bytes are moved, not copied; the job in Load does not use them after the conversion.
  std::function<std::string(std::string&, std::string&)> convert = [](std::string& bytes, std::string& out) {
    out = std::move(bytes);
    return std::string();
  };
  return Load<std::string>(state_, std::move(address), std::move(convert));
}

Task<AssetLoad<AssetBytes>> AssetPackage::LoadBytes(std::string address) {
  std::function<std::string(std::string&, AssetBytes&)> convert = [](std::string& bytes, AssetBytes& out) {
    out.assign(bytes.begin(), bytes.end());
    return std::string();
  };
  return Load<AssetBytes>(state_, std::move(address), std::move(convert));
}

Task<AssetLoad<TexturePtr>> AssetPackage::LoadPicture(std::string address, float svgScale) {
  // Names the texture by package and address, so "icons/a" in package "main" becomes
  // "main:icons/a". The lambda keeps its own copy because it runs later on a worker.
  std::string name = state_->name + ":" + address;
  std::function<std::string(std::string&, TexturePtr&)> convert = [name, svgScale](std::string& bytes, TexturePtr& out) {
    out = LoadTextureMemory(bytes.data(), bytes.size(), name, svgScale);
    // A null texture becomes an error text here, and Load puts the package and address in front of
    // it.
    return out ? std::string() : std::string("not a picture that can be decoded");
  };
  return Load<TexturePtr>(state_, std::move(address), std::move(convert));
}

}  // namespace engine
