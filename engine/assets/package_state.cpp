/*
 * Decides where each bundle of a package version is read from, and clears out cached files once a
 * version is complete. BundleLocator turns a parsed manifest into a PackageContents, asking Locate
 * about each bundle, and that table then travels by shared pointer between worker jobs and the
 * main thread. RecordComplete deletes files, so it must run only when every bundle of the given
 * contents is on the device.
 */
#include "engine/assets/package_state.h"

#include <filesystem>
#include <set>

#include "engine/assets/manifest.h"
#include "engine/assets/package_files.h"
#include "engine/assets/package_names.h"
#include "engine/core/log.h"
#include "engine/net/http_client.h"

namespace engine::detail {
namespace fs = std::filesystem;

std::string ActiveVersionFile(const std::string& package) { return VersionFileName(package); }
std::string CompleteVersionFile(const std::string& package) { return package + ".complete"; }
std::string StartedVersionFile(const std::string& package) { return package + ".started"; }

std::string BundleLocator::CachePath(const std::string& file) const { return (fs::path(cacheFolder) / file).string(); }

std::string BundleLocator::CacheBundlePath(const std::string& file) const {
  return (fs::path(cacheFolder) / "bundles" / file).string();
}

// The second value is true only for the cache path, which marks the bundle as one a downloader may
// fetch. A delivery file wins over a built-in one, and a missing or throwing query service falls
// through to the cache, so the bundle can still be downloaded.
std::pair<std::string, bool> BundleLocator::Locate(const ManifestBundle& bundle) const {
  if (mode == PackageMode::Offline) return {(fs::path(builtinFolder) / bundle.file).string(), false};
  if (query) {
    try {
      if (query->IsDeliveryFile(package, bundle.file)) return {query->DeliveryFilePath(package, bundle.file), false};
      if (query->IsBuiltinFile(package, bundle.file)) return {(fs::path(builtinFolder) / bundle.file).string(), false};
    } catch (const std::exception& e) {
      Log::Error("package {}: the query service failed for {}: {}", package, bundle.file, e.what());
    }
  }
  return {CacheBundlePath(bundle.file), true};
}

std::shared_ptr<const PackageContents> BundleLocator::MakeContents(PackageManifest manifest) const {
  auto c = std::make_shared<PackageContents>();
  for (size_t i = 0; i < manifest.bundles.size(); ++i) {
    auto [path, inCache] = Locate(manifest.bundles[i]);
    c->bundlePaths.push_back(std::move(path));
    c->inCache.push_back(inCache);
    // emplace keeps the first entry when two give the same address, so the order of bundles in the
    // manifest decides.
    for (const auto& entry : manifest.bundles[i].assets) c->byAddress.emplace(AddressOf(entry), std::make_pair(i, entry));
  }
  // The move comes last because the loop above still reads the bundles. Index i means the same
  // bundle in bundlePaths, inCache and manifest.bundles.
  c->manifest = std::move(manifest);
  return c;
}

HttpClient& PackageState::Http() const { return settings.http ? *settings.http : HttpClient::Instance(); }

void RecordComplete(const BundleLocator& where, const PackageContents& contents) {
  std::string error;
  const std::string& version = contents.manifest.version;
  // The record is written before anything is deleted; if that fails, the function returns with the
  // older version's files untouched.
  if (!WriteFileAtomically(where.CachePath(CompleteVersionFile(where.package)), version + "\n", &error)) {
    Log::Error("package {}: {}", where.package, error);
    return;
  }
  std::set<std::string> keep;
  for (const auto& b : contents.manifest.bundles) keep.insert(b.file);
  // The version the app last started on stays whole beside the new one.
  std::string started = ReadFirstLine(where.CachePath(StartedVersionFile(where.package))).value_or("");
  std::string startedManifest = started.empty() ? std::string() : ManifestFileName(where.package, started);
  if (!started.empty() && started != version) {
    if (auto text = ReadWholeFile(where.CachePath(startedManifest)); text) {
      if (ManifestRead read = ParseManifest(*text); read.manifest)
        for (const auto& b : read.manifest->bundles) keep.insert(b.file);
    }
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(where.cacheFolder) / "bundles", ec)) {
    std::string name = e.path().filename().string();
    if (e.is_regular_file(ec) && !keep.count(name)) fs::remove(e.path(), ec);
  }
  const std::string manifestPrefix = where.package + "_";
  const std::string current = ManifestFileName(where.package, version);
  for (const auto& e : fs::directory_iterator(where.cacheFolder, ec)) {
    std::string name = e.path().filename().string();
    const bool manifest = name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0;
    const bool hash = name.size() > 12 && name.compare(name.size() - 12, 12, ".json.sha256") == 0;
    const bool kept = name == current || name == current + ".sha256" ||
                      (!startedManifest.empty() && (name == startedManifest || name == startedManifest + ".sha256"));
    // Bookkeeping files such as "P.complete" lack the "P_" prefix and so survive this sweep.
    if (e.is_regular_file(ec) && name.rfind(manifestPrefix, 0) == 0 && (manifest || hash) && !kept) {
      fs::remove(e.path(), ec);
    }
  }
}

}  // namespace engine::detail
