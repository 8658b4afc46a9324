// AssetPackage: set-up and the update steps (version and manifest requests).
#include <chrono>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "engine/assets/asset_package.h"
#include "engine/assets/asset_workers.h"
#include "engine/assets/package_files.h"
#include "engine/assets/sha256.h"
#include "engine/assets/package_names.h"
#include "engine/assets/package_scan.h"
#include "engine/assets/package_state.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/net/http_client.h"
#include "engine/platform/data_folder.h"
#include "engine/task/completion.h"

namespace engine {
using detail::BundleLocator;
using detail::PackageContents;
using detail::PackageState;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSimulatedVersion = "simulated";

// Logs the error and hands it back as a failed status, so a caller can write co_return Fail(...)
// and needs no logging of its own.
PackageStatus Fail(const PackageState& s, std::string error) {
  Log::Error("package {}: {}", s.name, error);
  return PackageStatus{false, std::move(error)};
}

VersionStatus FailVersion(const PackageState& s, std::string error) {
  VersionStatus v;
  // Assigning through the base reference fills the status part and leaves `version` at its
  // default.
  static_cast<PackageStatus&>(v) = Fail(s, std::move(error));
  return v;
}

// Bridges the callback-based client to a coroutine: the callback given to Send resolves the
// promise, and the await below picks the response up. A broken promise comes back as a response
// with `error` filled, so callers need not handle an exception as well.
Task<HttpResponse> Get(HttpClient& http, std::string url, double timeoutSeconds) {
  Promise<HttpResponse> promise;
  Completion<HttpResponse> reply = promise.GetCompletion();
  HttpRequest request;
  request.url = std::move(url);
  request.timeoutSeconds = timeoutSeconds;
  http.Send(std::move(request), [promise](HttpResponse r) { promise.Resolve(std::move(r)); });
  HttpResponse response;
  try {
    response = co_await reply;
  } catch (const BrokenPromise&) {
    response.error = "the request was abandoned (web client shut down)";
  }
  co_return response;
}

// GET of a release file from the default host, then from the fallback host when that is a
// different address and the first attempt failed. `error` collects both failures.
Task<HttpResponse> GetReleaseFile(std::shared_ptr<PackageState> s, std::string file, std::string query,
                                  double timeoutSeconds) {
  std::string main = s->settings.remote->MainUrl(file) + query;
  HttpResponse first = co_await Get(s->Http(), main, timeoutSeconds);
  if (first.success) co_return first;
  std::string fallback = s->settings.remote->FallbackUrl(file) + query;
  // Both addresses carry the same query, so they are equal exactly when the service gave the same
  // URL twice; a second request to it is then skipped.
  if (fallback == main) {
    first.error = fmt::format("GET {}: {}", main, first.error);
    co_return first;
  }
  Log::Warning("package {}: GET {} failed ({}); trying {}", s->name, main, first.error, fallback);
  HttpResponse second = co_await Get(s->Http(), fallback, timeoutSeconds);
  if (!second.success) second.error = fmt::format("GET {}: {}; GET {}: {}", main, first.error, fallback, second.error);
  co_return second;
}

// A manifest read from disk; nullopt (with the reason logged as a warning) when it is
// missing, unreadable or not the version expected.
std::optional<PackageManifest> ReadManifestFile(const std::string& package, const std::string& path,
                                                const std::string& version, std::string* error) {
  auto text = ReadWholeFile(path, error);
  if (!text) return std::nullopt;
  // A cached manifest carries the hash of the text that arrived ("<manifest>.sha256"): a
  // changed byte may still parse and name assets that do not exist. A mismatch is kept
  // aside, so the manifest is fetched again. (Caches from before the hash read as they are.)
  if (auto recorded = ReadFirstLine(path + ".sha256"); recorded && *recorded != Sha256Hex(*text)) {
    std::string aside = MoveFileAside(path, ".unreadable");
    std::error_code ec;
    // The hash goes away with the manifest it belongs to, so that it is not compared with some
    // other text later.
    fs::remove(path + ".sha256", ec);
    *error = fmt::format("{}: does not match the hash recorded when it arrived; {}", path,
                         aside.empty() ? std::string("it could not be moved aside") : "kept as " + aside);
    return std::nullopt;
  }
  ManifestRead read = ParseManifest(*text);
  if (!read.manifest) {
    *error = fmt::format("{}: {}", path, read.error);
    return std::nullopt;
  }
  // The file name does not prove the content: a manifest stored under another version's name
  // parses well and is refused only here.
  if (read.manifest->package != package || read.manifest->version != version) {
    *error = fmt::format("{}: names package {} version {}, expected {} version {}", path, read.manifest->package,
                         read.manifest->version, package, version);
    return std::nullopt;
  }
  return read.manifest;
}

struct CachedVersions {
  std::shared_ptr<const PackageContents> active, complete;
};

// The versions recorded in the cache ("<package>.version" and "<package>.complete").
CachedVersions ReadCache(const BundleLocator& where) {
  CachedVersions out;
  std::error_code ec;
  // Made up front so that later writes of records and bundles find their folders. A failure is
  // logged and the set-up goes on.
  fs::create_directories(fs::path(where.cacheFolder) / "bundles", ec);
  if (ec) Log::Error("package {}: cannot create cache folder {}: {}", where.package, where.cacheFolder, ec.message());
  // Follows one record to its contents: record file, version name, manifest file, PackageContents.
  // A missing record gives null silently, as that is the normal state of a fresh cache, while a
  // record that exists but leads to no usable manifest is logged.
  auto load = [&](const std::string& recordFile) -> std::shared_ptr<const PackageContents> {
    std::string recordPath = where.CachePath(recordFile);
    if (!fs::exists(recordPath, ec)) return nullptr;
    std::string error;
    auto version = ReadFirstLine(recordPath);
    if (!version) error = version.error();
    else if (!IsValidPackageVersion(where.package, *version)) error = fmt::format("{}: '{}' is not a version name", recordPath, *version);
    std::optional<PackageManifest> manifest;
    // The name must have passed the check above before it becomes part of a file path.
    if (version && error.empty()) {
      manifest = ReadManifestFile(where.package, where.CachePath(ManifestFileName(where.package, *version)), *version, &error);
    }
    if (!manifest) {
      Log::Warning("package {}: cached version not usable: {}", where.package, error);
      return nullptr;
    }
    return where.MakeContents(std::move(*manifest));
  };
  out.active = load(detail::ActiveVersionFile(where.package));
  out.complete = load(detail::CompleteVersionFile(where.package));
  // Equal versions share one object, so the address table is held once and the two pointers
  // compare equal.
  if (out.complete && out.active && out.complete->manifest.version == out.active->manifest.version) out.complete = out.active;
  // When the active version cannot be used, the complete one takes its place. Both stay null when
  // neither loads.
  if (!out.active) out.active = out.complete;
  return out;
}

// Clears `initializing` however the set-up task ends (also when it is stopped).
struct InitializingFlag {
  std::shared_ptr<PackageState> s;
  ~InitializingFlag() { s->initializing = false; }
};

// Runs in three steps: describe the locations in a locator, do the file work on an asset worker,
// then store the results in the state after the await. `initialized` is set last, so a failure on
// the way leaves the package uninitialised and the call can be repeated with other settings.
Task<PackageStatus> InitializeTask(std::shared_ptr<PackageState> s, PackageSettings settings) {
  // This test must come before the flag object below. Its destructor clears `initializing`, so a
  // second call that got that far would wipe the mark of the one still running.
  if (s->initialized || s->initializing) co_return Fail(*s, "already initialised");
  s->initializing = true;
  InitializingFlag flag{s};
  auto locator = std::make_shared<BundleLocator>();
  locator->package = s->name;
  locator->mode = settings.mode;
  locator->builtinFolder = settings.builtinFolder;
  locator->query = settings.query;
  if (settings.mode == PackageMode::Remote) {
    if (!settings.remote) co_return Fail(*s, "remote mode needs the remote service (host URLs)");
    locator->cacheFolder = settings.cacheFolder.empty() ? DataFolder::File("Packages/" + s->name) : settings.cacheFolder;
  }
  // From here on the parameter is moved from, so the code below reads s->settings instead.
  s->settings = std::move(settings);
  s->locator = locator;
  s->reader = std::make_shared<BundleReader>(s->settings.decryption);

  switch (s->settings.mode) {
    case PackageMode::Simulated: {
      std::string folder = s->settings.sourceFolder;
      std::function<PackageScan()> scanJob = [folder] { return ScanPackageFolder(folder); };
      PackageScan scan = co_await OnAssetWorker<PackageScan>(std::move(scanJob));
      // Scan errors are fatal only when no asset was found: a folder with 10 assets and one
      // duplicate address starts with a logged error, and an empty folder without errors starts
      // with 0 assets.
      if (scan.assets.empty() && !scan.errors.empty()) co_return Fail(*s, scan.errors.front());
      for (const auto& e : scan.errors) Log::Error("package {}: {}", s->name, e);
      auto files = std::make_shared<std::map<std::string, std::string>>();
      for (const auto& a : scan.assets) files->emplace(a.address, (fs::path(folder) / a.path).string());
      s->sourceFiles = files;
      Log::Info("package {}: simulated from {} ({} assets)", s->name, folder, files->size());
      break;
    }
    case PackageMode::Offline: {
      struct Loaded {
        std::shared_ptr<const PackageContents> contents;
        std::string error;
      };
      // The job captures the immutable locator and not the state, which belongs to the main
      // thread. Each failure returns null contents together with the reason.
      std::function<Loaded()> job = [locator]() -> Loaded {
        std::string versionPath = (fs::path(locator->builtinFolder) / VersionFileName(locator->package)).string();
        std::string error;
        auto text = ReadWholeFile(versionPath, &error);
        if (!text) return {nullptr, error};
        const std::string version = VersionFromVersionFile(*text, PackageManifest::kFormat);
        if (!IsValidPackageVersion(locator->package, version)) return {nullptr, fmt::format("{}: '{}' is not a version name", versionPath, version)};
        std::string manifestPath = (fs::path(locator->builtinFolder) / ManifestFileName(locator->package, version)).string();
        auto manifest = ReadManifestFile(locator->package, manifestPath, version, &error);
        if (!manifest) return {nullptr, error};
        return {locator->MakeContents(std::move(*manifest)), {}};
      };
      Loaded loaded = co_await OnAssetWorker<Loaded>(std::move(job));
      if (!loaded.contents) co_return Fail(*s, "no built-in package: " + loaded.error);
      // In offline mode Locate marks no bundle as cached, so no bundle can be lacking and the
      // active version is also the complete one.
      s->active = s->complete = loaded.contents;
      Log::Info("package {}: offline, built-in version {}", s->name, loaded.contents->manifest.version);
      break;
    }
    case PackageMode::Remote: {
      // Only records and manifests are read here; cached bundles are first verified when
      // FetchManifestTask runs PrepareVersion. An empty cache is no failure, so after a remote
      // set-up `active` may be null.
      std::function<CachedVersions()> job = [locator] { return ReadCache(*locator); };
      CachedVersions cached = co_await OnAssetWorker<CachedVersions>(std::move(job));
      s->active = cached.active;
      s->complete = cached.complete;
      Log::Info("package {}: remote, cache {} holds {}", s->name, locator->cacheFolder,
                cached.active ? "version " + cached.active->manifest.version : std::string("no version yet"));
      break;
    }
  }
  s->initialized = true;
  co_return PackageStatus{true, {}};
}

Task<VersionStatus> FetchVersionTask(std::shared_ptr<PackageState> s, bool appendTimestamp, double timeoutSeconds) {
  if (!s->initialized) co_return FailVersion(*s, "version request before the package was initialised");
  VersionStatus out;
  switch (s->settings.mode) {
    case PackageMode::Simulated:
      out.ok = true;
      out.version = kSimulatedVersion;
      co_return out;
    case PackageMode::Offline:
      out.ok = true;
      // `active` cannot be null here, because offline set-up stores the built-in contents before
      // it sets `initialized`.
      out.version = s->active->manifest.version;
      co_return out;
    case PackageMode::Remote:
      break;
  }
  std::string query;
  // The time makes the URL differ from earlier ones, so an HTTP cache on the way does not answer
  // with an old version file.
  if (appendTimestamp) query = fmt::format("?t={}", ToUnixSeconds(WallClock::UtcNow()) * 1000);
  HttpResponse r = co_await GetReleaseFile(s, VersionFileName(s->name), query, timeoutSeconds);
  if (!r.success) co_return FailVersion(*s, "version request failed: " + r.error);
  std::string body = VersionFromVersionFile(r.body, PackageManifest::kFormat);
  // A successful reply can still hold something else, such as an HTML page, so the text must look
  // like a version name before it is passed on.
  if (!IsValidPackageVersion(s->name, body)) co_return FailVersion(*s, fmt::format("version request: '{}' is not a version name", body));
  out.ok = true;
  out.version = body;
  co_return out;
}

struct Prepared {
  std::shared_ptr<const PackageContents> contents;
  std::vector<size_t> lacking;
  std::string error;
};

// Worker: saves a manifest that just arrived (when `save`), records it as the active
// version and checks which of its cached bundles are missing or damaged.
Prepared PrepareVersion(const BundleLocator& where, BundleReader& reader, PackageManifest manifest, bool save,
                        const std::string& text) {
  Prepared out;
  std::string error;
  const std::string version = manifest.version;
  const std::string manifestPath = where.CachePath(ManifestFileName(where.package, version));
  // The hash is written first. If the app stops between the two writes, the new hash lies beside
  // no manifest or beside an older text that fails the comparison in ReadManifestFile, and either
  // way the manifest is fetched again. In the other order, a new manifest could be left without
  // its hash.
  if (save && (!WriteFileAtomically(manifestPath + ".sha256", Sha256Hex(text) + "\n", &error) ||
               !WriteFileAtomically(manifestPath, text, &error))) {
    out.error = "cannot save the manifest: " + error;
    return out;
  }
  // Written after the manifest, so the record does not name a version whose manifest failed to
  // save.
  if (!WriteFileAtomically(where.CachePath(detail::ActiveVersionFile(where.package)), version + "\n", &error)) {
    out.error = "cannot save the version: " + error;
    return out;
  }
  out.contents = where.MakeContents(std::move(manifest));
  const auto& c = *out.contents;
  for (size_t i = 0; i < c.manifest.bundles.size(); ++i) {
    // Bundles outside the cache are not verified here, since a downloader could not replace them.
    if (!c.inCache[i]) continue;
    std::string why;
    if (!reader.Verify(c.bundlePaths[i], c.manifest.bundles[i], &why)) {
      std::error_code ec;
      // Verify fails for missing and damaged files alike. A missing one is normal for a new
      // version, so only a file that exists earns a warning.
      if (fs::exists(c.bundlePaths[i], ec)) Log::Warning("package {}: {}; it will be downloaded again", where.package, why);
      out.lacking.push_back(i);
    }
  }
  return out;
}

// Takes the manifest from the first source that has it: the active contents in memory, the cached
// file, then the server. PrepareVersion follows in each of these cases, so asking again for the
// version already active checks its bundles anew and refreshes `lacking`.
Task<PackageStatus> FetchManifestTask(std::shared_ptr<PackageState> s, std::string version, double timeoutSeconds) {
  if (!s->initialized) co_return Fail(*s, "manifest request before the package was initialised");
  if (s->settings.mode == PackageMode::Simulated) co_return PackageStatus{true, {}};
  if (s->settings.mode == PackageMode::Offline) {
    if (version == s->active->manifest.version) co_return PackageStatus{true, {}};
    co_return Fail(*s, fmt::format("version {} is not the built-in version {}", version, s->active->manifest.version));
  }
  // The version comes from the caller and is about to become part of a file name and a URL, so it
  // is checked first.
  if (!IsValidPackageVersion(s->name, version)) co_return Fail(*s, fmt::format("'{}' is not a version name", version));

  auto locator = s->locator;
  std::optional<PackageManifest> manifest;
  std::string text;
  bool save = false;
  if (s->active && s->active->manifest.version == version) {
    // A copy, because the active contents are const and shared; the copy is what moves into the
    // worker job below. `save` stays false, as this manifest did not just arrive.
    manifest = s->active->manifest;
  } else {
    std::string cachedPath = locator->CachePath(ManifestFileName(s->name, version));
    std::function<std::optional<PackageManifest>()> readCached = [locator, cachedPath, version] {
      std::error_code ec;
      // No cached file is the usual case for a new version and returns quietly; one that exists
      // but cannot be used is logged below. Both lead to the server request.
      if (!fs::exists(cachedPath, ec)) return std::optional<PackageManifest>();
      std::string error;
      auto m = ReadManifestFile(locator->package, cachedPath, version, &error);
      if (!m) Log::Warning("package {}: cached manifest not usable, fetching it again: {}", locator->package, error);
      return m;
    };
    manifest = co_await OnAssetWorker<std::optional<PackageManifest>>(std::move(readCached));
  }
  if (!manifest) {
    HttpResponse r = co_await GetReleaseFile(s, ManifestFileName(s->name, version), {}, timeoutSeconds);
    if (!r.success) co_return Fail(*s, "manifest request failed: " + r.error);
    ManifestRead read = ParseManifest(r.body);
    if (!read.manifest) co_return Fail(*s, fmt::format("manifest of version {} refused: {}", version, read.error));
    if (read.manifest->package != s->name || read.manifest->version != version) {
      co_return Fail(*s, fmt::format("manifest refused: it names package {} version {}, expected {} version {}",
                                     read.manifest->package, read.manifest->version, s->name, version));
    }
    manifest = std::move(read.manifest);
    text = std::move(r.body);
    save = true;
  }
  auto reader = s->reader;
  // `mutable` lets the job move its manifest out, so it is good for a single run.
  std::function<Prepared()> prepare = [locator, reader, m = std::move(*manifest), save, text]() mutable {
    return PrepareVersion(*locator, *reader, std::move(m), save, text);
  };
  Prepared prepared = co_await OnAssetWorker<Prepared>(std::move(prepare));
  // Null contents mean that a file could not be written. Returning here keeps the earlier version
  // active in memory.
  if (!prepared.contents) co_return Fail(*s, prepared.error);
  s->active = prepared.contents;
  // These are indexes into the bundles of `active`, so both are replaced together with no await in
  // between; otherwise another task could pair old indexes with the new manifest.
  s->lacking = std::move(prepared.lacking);
  // While bundles are lacking, `complete` stays on the earlier version and nothing is deleted:
  // with 2 of 40 bundles missing, the new version is active but the old one's files remain. With
  // none missing, the clean-up runs at once on a worker.
  if (s->lacking.empty()) {
    s->complete = s->active;
    auto contents = s->active;
    std::function<bool()> record = [locator, contents] {
      detail::RecordComplete(*locator, *contents);
      return true;
    };
    co_await OnAssetWorker<bool>(std::move(record));
  }
  Log::Info("package {}: version {} active, {} bundle(s) to download", s->name, version, s->lacking.size());
  co_return PackageStatus{true, {}};
}

}  // namespace

Task<PackageStatus> AssetPackage::Initialize(PackageSettings settings) { return InitializeTask(state_, std::move(settings)); }

Task<VersionStatus> AssetPackage::FetchVersion(bool appendTimestamp, double timeoutSeconds) {
  return FetchVersionTask(state_, appendTimestamp, timeoutSeconds);
}

Task<PackageStatus> AssetPackage::FetchManifest(std::string version, double timeoutSeconds) {
  return FetchManifestTask(state_, std::move(version), timeoutSeconds);
}

}  // namespace engine
