#pragma once
// What an AssetPackage, its tasks and its downloaders share. Internal to engine/assets.
//
// The state object itself is main-thread only. Worker jobs receive the immutable pieces
// they need (contents, reader, settings' services) by shared pointer, never the state.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/asset_package.h"
#include "engine/assets/bundle_reader.h"
#include "engine/assets/manifest.h"

namespace engine {
class HttpClient;
}

namespace engine::detail {

// One version of the package as it lies on this device.
struct PackageContents {
  PackageManifest manifest;
  std::vector<std::string> bundlePaths;  // where each bundle is read from
  std::vector<bool> inCache;             // lives in the cache, so a downloader may fetch it
  std::map<std::string, std::pair<size_t, std::string>> byAddress;  // address -> (bundle, entry)
};

// Where the bundles of one package lie on this device. Immutable once made, so worker jobs
// may use it.
struct BundleLocator {
  std::string package;
  PackageMode mode = PackageMode::Remote;
  std::string builtinFolder;
  std::string cacheFolder;  // Remote
  std::shared_ptr<const BuiltinFileQuery> query;

  std::string CachePath(const std::string& file) const;        // <cache>/<file>
  std::string CacheBundlePath(const std::string& file) const;  // <cache>/bundles/<file>
  // Where a bundle is read from, and whether that is the cache.
  std::pair<std::string, bool> Locate(const ManifestBundle& bundle) const;
  // The contents of `manifest` (file locations and the address table).
  std::shared_ptr<const PackageContents> MakeContents(PackageManifest manifest) const;
};

struct PackageState {
  std::string name;
  bool initializing = false;
  bool initialized = false;
  PackageSettings settings;
  std::shared_ptr<const BundleLocator> locator;
  std::shared_ptr<BundleReader> reader;

  std::shared_ptr<const PackageContents> active;    // what loads use
  std::shared_ptr<const PackageContents> complete;  // the last version fully on the device
  std::vector<size_t> lacking;                      // bundles of `active` a downloader must fetch

  // Simulated: address -> file path.
  std::shared_ptr<const std::map<std::string, std::string>> sourceFiles;

  HttpClient& Http() const;
};

// Worker: records in the cache that `contents` is fully on the device ("<package>.complete")
// and removes cached bundles and manifests of other versions, which are no longer needed —
// except those of the last version the app started on ("<package>.started"), kept so the app
// can go back to it when a newer version fails to start.
void RecordComplete(const BundleLocator& where, const PackageContents& contents);

// Names of the cache's bookkeeping files.
std::string ActiveVersionFile(const std::string& package);    // "<package>.version"
std::string CompleteVersionFile(const std::string& package);  // "<package>.complete"
std::string StartedVersionFile(const std::string& package);   // "<package>.started"

}  // namespace engine::detail
