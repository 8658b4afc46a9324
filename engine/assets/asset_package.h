#pragma once
// A named asset package: the downloadable content of the app (configuration texts,
// pictures, animation data), loaded asynchronously by address.
//
// Modes:
//   Simulated (0)  reads the package's source folder (content/package) file by file;
//                  nothing is versioned or downloaded.
//   Offline (1)    reads only what ships with the app: a built-in copy of a release folder
//                  (version file, manifest, bundles).
//   Remote (2)     asks the content server for the newest version and its manifest, keeps
//                  the bundles in a local cache, downloads what the cache lacks, and reads
//                  built-in files from the app where the query service says they ship.
//
// The usual remote start:
//   co_await package.Initialize(settings);
//   VersionStatus v = co_await package.FetchVersion();        // 15 s, no time-stamp
//   PackageStatus m = co_await package.FetchManifest(v.version);
//   auto downloader = package.MakeDownloader(5, 1, 60);
//   ... set its callbacks, downloader->Begin(); co_await downloader->WaitDone();
//   AssetLoad<std::string> text = co_await package.LoadText("RoleConfig");
//
// Failures never throw out of these calls: each result carries `ok` and a readable
// `error`, and the same text is logged. A failed version or manifest request, or a failed
// download, leaves the previously cached version in use. Everything here is main-thread
// only; file work runs on the asset workers and results arrive on the main thread. Tasks
// may outlive the package object (they keep what they need alive).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/package_services.h"
#include "engine/render/texture.h"
#include "engine/task/task.h"

namespace engine {

class HttpClient;
class PackageDownloader;
namespace detail {
struct PackageState;
}

enum class PackageMode { Simulated = 0, Offline = 1, Remote = 2 };

struct PackageSettings {
  PackageMode mode = PackageMode::Remote;
  // Simulated: the package's source folder.
  std::string sourceFolder{};
  // Offline: the built-in copy of a release folder. Remote: where files the query service
  // calls built-in are read from.
  std::string builtinFolder{};
  // Remote: the local cache; empty means <data folder>/Packages/<package name>.
  std::string cacheFolder{};
  // Remote: which files ship with the app; none means none do.
  std::shared_ptr<const BuiltinFileQuery> query{};
  // Offline and Remote: how bundles are unscrambled; none means they are stored plain.
  std::shared_ptr<const BundleScrambling> decryption{};
  // Remote (required): the content server's URLs of release files.
  std::shared_ptr<const HostLocator> remote{};
  // The web client; none means HttpClient::Instance().
  HttpClient* http = nullptr;
};

struct PackageStatus {
  bool ok = false;
  std::string error;  // empty when ok
  explicit operator bool() const { return ok; }
};

struct VersionStatus : PackageStatus {
  std::string version;  // the newest version's name when ok
};

// The outcome of a load: `value` when ok, otherwise `error` names the address and the cause.
template <class T>
struct AssetLoad {
  T value{};
  std::string error;
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
};

using AssetBytes = std::vector<uint8_t>;

class AssetPackage {
 public:
  explicit AssetPackage(std::string name);
  ~AssetPackage();
  AssetPackage(const AssetPackage&) = delete;
  AssetPackage& operator=(const AssetPackage&) = delete;

  const std::string& Name() const;

  // Sets the package up in its mode. Simulated: lists the source folder. Offline: reads the
  // built-in version file and manifest. Remote: requires `remote`; takes up the cached
  // manifest of the last update, if any, so loads work before (or without) a new update.
  // A second call fails and changes nothing.
  Task<PackageStatus> Initialize(PackageSettings settings);
  bool IsInitialized() const;
  PackageMode Mode() const;

  // The newest version's name. Remote: GET <host>/<name>.version (the fallback host is
  // tried when the default one fails); `appendTimestamp` adds "?t=<unix ms>" against
  // caches on the way. Offline: the built-in version. Simulated: "simulated".
  Task<VersionStatus> FetchVersion(bool appendTimestamp = false, double timeoutSeconds = 15);

  // Makes `version` the one loads use. Remote: its manifest comes from the cache when
  // present, otherwise GET <host>/<name>_<version>.json; it is checked (engine/assets/
  // manifest.h — a file name with a folder part or ".." is refused) and saved in the cache
  // together with the version, and the cached bundles it names are verified (size and
  // SHA-256) to find what a downloader must fetch. On any failure the previous version
  // stays in use. Offline: succeeds for the built-in version only. Simulated: succeeds.
  Task<PackageStatus> FetchManifest(std::string version, double timeoutSeconds = 15);

  // The version loads use; empty before any (Simulated: "simulated").
  std::string ActiveVersion() const;
  // The last version whose every bundle is on the device; empty when none is yet (Simulated:
  // "simulated"; Offline: the built-in version).
  std::string CompleteVersion() const;
  // Remote: records the active version (the last complete one while the active one still
  // lacks bundles) as the one the app started on ("<name>.started" in the
  // cache); its manifest and bundles then stay in the cache when a newer version completes,
  // so FetchManifest(StartedVersion()) can go back to it without a download. Other modes:
  // nothing to record.
  void RecordStarted();
  // The version last recorded by RecordStarted(); empty when none (other modes: the active one).
  std::string StartedVersion() const;

  // A downloader for the bundles of the active version that the cache lacks or holds
  // damaged, as found by the last FetchManifest. Empty (nothing to fetch) outside Remote
  // mode. `maxInFlight` files at once, `retries` more attempts per failed file (the
  // fallback URL), `timeoutSeconds` per attempt.
  std::unique_ptr<PackageDownloader> MakeDownloader(int maxInFlight = 5, int retries = 1, double timeoutSeconds = 60);

  // Whether the active version (Simulated: the source folder) has an asset at `address`.
  bool Contains(const std::string& address) const;

  // Loads by address. A bundle that fails verification is never read; when the active
  // version's bundle is missing or damaged, the copy of the last fully downloaded version
  // is used if it has the asset.
  Task<AssetLoad<std::string>> LoadText(std::string address);
  // Decoded on a worker (PNG, JPEG, WEBP, SVG rasterised at `svgScale`).
  Task<AssetLoad<TexturePtr>> LoadPicture(std::string address, float svgScale = 1.0f);
  Task<AssetLoad<AssetBytes>> LoadBytes(std::string address);

 private:
  std::shared_ptr<detail::PackageState> state_;
};

}  // namespace engine
