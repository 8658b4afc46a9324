// The update at start against a real release folder served over loopback: first download,
// nothing new, one changed bundle, and every way the server or the cache can let us down.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/engine/assets/package_fixture.h"

using namespace engine;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Checks the asset package's update at start end to end: a release folder is packed, served over a
// loopback HTTP server and downloaded into a cache folder. A test usually starts a package, lets
// Update take it through version, manifest and bundle download, and reads the outcome from the
// returned UpdateRun. That outcome is then compared with the server's request list, the files in
// the cache and the assets that load. The release, cache, source and server come from the fixture
// and carry over between starts within a test, so tests clear the request list just before the
// start they measure and set faults before that start.
int CountOf(const std::vector<std::string>& v, const std::string& item) {
  return static_cast<int>(std::count(v.begin(), v.end(), item));
}

using PackageUpdate = PackageFixture;

}  // namespace

// Takes the release folder itself as the reference: file names and sizes on disk must match what
// the update announces, reports as progress and leaves in the cache.
TEST_F(PackageUpdate, FirstStartDownloadsEveryBundleWithProgressAndLoadsFromTheCache) {
  const std::vector<std::string> bundles = ReleaseBundles();
  ASSERT_EQ(bundles.size(), 5u);  // config, chapters, pictures_cards, pictures_photos, animations_Amy
  AssetPackage& p = StartRemote();
  UpdateRun run = Update(p);
  ASSERT_TRUE(run.version.ok) << run.version.error;
  ASSERT_TRUE(run.manifest.ok) << run.manifest.error;
  EXPECT_EQ(run.totalCount, 5);
  int64_t bytes = 0;
  for (const auto& b : bundles) bytes += static_cast<int64_t>(fs::file_size(release / b));
  EXPECT_EQ(run.totalBytes, bytes);

  std::vector<std::string> started;
  for (const auto& [file, size] : run.started) {
    started.push_back(file);
    EXPECT_EQ(size, static_cast<int64_t>(fs::file_size(release / file))) << file;
  }
  // Files may be announced in any order, so the names are sorted before they are compared with the
  // bundle list.
  std::sort(started.begin(), started.end());
  EXPECT_EQ(started, bundles);
  EXPECT_TRUE(run.errors.empty());
  // Comparing with a one-element vector checks two things at once: the end was reported exactly
  // once, and it reported success.
  EXPECT_EQ(run.over, std::vector<bool>{true});
  ASSERT_FALSE(run.progress.empty());
  // Entries 1 and 3 of a progress record are the finished count and the finished bytes. Neither
  // may go backwards from one report to the next; equal neighbours are fine, because a report may
  // advance only one of them.
  for (size_t i = 1; i < run.progress.size(); ++i) {
    EXPECT_LE(run.progress[i - 1][1], run.progress[i][1]);
    EXPECT_LE(run.progress[i - 1][3], run.progress[i][3]);
  }
  EXPECT_EQ(run.progress.back(), (std::array<int64_t, 4>{5, 5, bytes, bytes}));

  // The version request carries no time-stamp; every file was fetched once.
  auto seen = server->Requests();
  EXPECT_EQ(CountOf(seen, "HotFixPackage.version"), 1);
  EXPECT_EQ(CountOf(seen, "HotFixPackage_" + run.version.version + ".json"), 1);
  for (const auto& b : bundles) EXPECT_EQ(CountOf(seen, b), 1) << b;
  EXPECT_EQ(FileNames(cache / "bundles"), bundles);  // no temporary file left behind
  EXPECT_EQ(p.ActiveVersion(), run.version.version);
  EXPECT_EQ(Text(p, "RoleConfig"), R"([{"Name":"Amy"}])");
  EXPECT_EQ(Text(p, "Amy"), R"({"name":"Amy","bones":[{"name":"root"}]})");
}

// The first update fills the cache, and the request list is then emptied, so the exact comparison
// below covers the second start alone.
TEST_F(PackageUpdate, SecondStartWithNothingNewDownloadsNothing) {
  Update(StartRemote());
  server->ClearRequests();
  AssetPackage& again = StartRemote();
  UpdateRun run = Update(again);
  ASSERT_TRUE(run.manifest.ok) << run.manifest.error;
  EXPECT_EQ(run.totalCount, 0);
  EXPECT_TRUE(run.started.empty());
  // An update with nothing to fetch must still report its end, once and as a success, or a caller
  // waiting for that callback would hang.
  EXPECT_EQ(run.over, std::vector<bool>{true});
  // Only the version was asked for: the manifest of a known version comes from the cache.
  EXPECT_EQ(server->Requests(), std::vector<std::string>{"HotFixPackage.version"});
  EXPECT_EQ(Text(again, "Amy_Chapter1"), R"({"entries":[]})");
}

TEST_F(PackageUpdate, AChangedAssetFetchesOnlyItsBundleAndOldFilesLeaveTheCache) {
  Update(StartRemote());
  // The name has to be taken before repacking and updating, since the old bundle has left the
  // cache by the time it is checked.
  const std::string oldPhotos = fs::path(CachedBundle("pictures_photos")).filename().string();
  WriteFile(source / "pictures/photos/photo_Amy_1.svg", SolidSvg(6, 3, "#00ff00"));
  const std::string version = Pack();
  server->ClearRequests();

  AssetPackage& p = StartRemote();
  UpdateRun run = Update(p);
  ASSERT_TRUE(run.manifest.ok) << run.manifest.error;
  EXPECT_EQ(run.version.version, version);
  ASSERT_EQ(run.started.size(), 1u);
  // rfind with position 0 is a starts-with test: it can only match at the front, so 0 means the
  // name begins with the prefix.
  EXPECT_EQ(run.started[0].first.rfind("pictures_photos_", 0), 0u) << run.started[0].first;
  EXPECT_NE(run.started[0].first, oldPhotos);
  // The whole list is compared, order included: version first, then the manifest it names, then
  // the one changed bundle. A request for an unchanged bundle would make the list longer and fail
  // here.
  EXPECT_EQ(server->Requests(), (std::vector<std::string>{"HotFixPackage.version", "HotFixPackage_" + version + ".json",
                                                          run.started[0].first}));
  auto picture = RunTask(p.LoadPicture("photo_Amy_1")).value();
  ASSERT_TRUE(picture.ok()) << picture.error;
  // The picture was repainted in #00ff00, which reads back as 0, 1, 0 with full alpha. This shows
  // that the new content is served, not merely that a new file was downloaded.
  EXPECT_EQ(picture.value->PixelAt(1, 1), (Color{0, 1, 0, 1}));
  // The superseded bundle and manifest are gone from the cache; the release keeps both.
  EXPECT_EQ(FileNames(cache / "bundles").size(), 5u);
  EXPECT_FALSE(fs::exists(cache / ("bundles/" + oldPhotos)));
  EXPECT_TRUE(fs::exists(release / oldPhotos));
}

// With an empty cache there is nothing to fall back on, so the load must fail too, and its error
// has to name the asset that was asked for. The port was bound and closed again, so the connection
// finds no listener.
TEST_F(PackageUpdate, ServerDownOnFirstStartFailsClearlyAndNothingLoads) {
  AssetPackage& p = Start(RemoteSettings("http://127.0.0.1:" + std::to_string(StaticFileServer::ClosedPort())));
  UpdateRun run = Update(p);
  EXPECT_FALSE(run.version.ok);
  EXPECT_NE(run.version.error.find("version request failed"), std::string::npos) << run.version.error;
  EXPECT_FALSE(run.downloaded);
  auto text = RunTask(p.LoadText("RoleConfig")).value();
  EXPECT_FALSE(text.ok());
  EXPECT_NE(text.error.find("RoleConfig"), std::string::npos) << text.error;
}

TEST_F(PackageUpdate, FailingServerLeavesThePreviousCacheInUse) {
  Update(StartRemote());
  // Kept as raw file bytes, so the check after each case can compare the whole file and notice any
  // rewrite by a failed update.
  const std::string cachedVersion = ReadFile(cache / "HotFixPackage.version");
  struct Case {
    const char* what;
    // A function rather than a ready string, because the loop clears all faults before each case;
    // a fault set while the table is built would be lost before its case ran.
    std::function<std::string()> host;  // sets the fault up, returns the host URL
    const char* expect;
    bool versionFails;
  };
  // Order matters here. The first three cases need the release's own version file, while the later
  // ones overwrite it and do not restore it; each of those writes the version it needs. Fault
  // values are status, delay in seconds and cut-off length, so {0, 5, -1} serves the normal file
  // after five seconds. That case fails as expected only if the client gives up sooner.
  const std::vector<Case> cases = {
      {"server down", [&] { return "http://127.0.0.1:" + std::to_string(StaticFileServer::ClosedPort()); },
       "version request failed", true},
      {"version answers 500", [&] { server->SetFault("HotFixPackage.version", {500, 0, -1}); return server->BaseUrl(); },
       "500", true},
      {"version hangs", [&] { server->SetFault("HotFixPackage.version", {0, 5, -1}); return server->BaseUrl(); },
       "version request failed", true},
      {"version names a path", [&] {
         WriteFile(release / "HotFixPackage.version", "../../etc\n");
         return server->BaseUrl();
       }, "not a version name", true},
      {"manifest answers 500", [&] {
         WriteFile(release / "HotFixPackage.version", "v500\n");
         server->SetFault("HotFixPackage_v500.json", {500, 0, -1});
         return server->BaseUrl();
       }, "500", false},
      {"manifest is not JSON", [&] {
         WriteFile(release / "HotFixPackage.version", "broken\n");
         WriteFile(release / "HotFixPackage_broken.json", "{ \"format\": 1, \"bund");
         return server->BaseUrl();
       }, "not valid JSON", false},
      {"manifest of another version", [&] {
         // The last character of the version file is dropped to get the bare version for the
         // manifest's name. The content is a good manifest, but it is served as version "other",
         // so only the mismatch between the two versions can cause the refusal.
         std::string good = ReadFile(release / ("HotFixPackage_" + cachedVersion.substr(0, cachedVersion.size() - 1) + ".json"));
         WriteFile(release / "HotFixPackage.version", "other\n");
         WriteFile(release / "HotFixPackage_other.json", good);
         return server->BaseUrl();
       }, "expected HotFixPackage version other", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server->ClearFaults();
    std::string host = c.host();
    AssetPackage& p = Start(RemoteSettings(host));
    UpdateRun run = Update(p, 0.5);
    // The error is looked for in the step that should have failed: the version step, or the
    // manifest step when the version itself was answered properly.
    std::string error = c.versionFails ? run.version.error : run.manifest.error;
    EXPECT_EQ(run.version.ok, !c.versionFails);
    EXPECT_FALSE(run.manifest.ok);
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    EXPECT_EQ(ReadFile(cache / "HotFixPackage.version"), cachedVersion);
    EXPECT_EQ(Text(p, "RoleConfig"), R"([{"Name":"Amy"}])");
    auto picture = RunTask(p.LoadPicture("avatar_Amy")).value();
    EXPECT_TRUE(picture.ok()) << picture.error;
  }
}

// Each kind of damage must be noticed on loading, before any update, and then repaired by fetching
// that one bundle. The repair also gives the next case an intact bundle to damage.
TEST_F(PackageUpdate, ADamagedCachedBundleIsNotUsedAndIsFetchedAgain) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    const char* expect;
  };
  const std::vector<Case> cases = {
      {"one byte altered", [](const std::string& path) {
         std::string bytes = ReadFile(path);
         // Flipping one bit in the middle keeps the file size the same, so a size check cannot
         // notice it and only the hash can.
         bytes[bytes.size() / 2] ^= 0x01;
         WriteFile(path, bytes);
       }, "does not match its SHA-256"},
      {"cut short", [](const std::string& path) { fs::resize_file(path, fs::file_size(path) - 10); }, "cut short"},
      {"deleted", [](const std::string& path) { fs::remove(path); }, "not on this device"},
  };
  Update(StartRemote());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string config = CachedBundle("config");
    ASSERT_FALSE(config.empty());
    c.damage(config);
    AssetPackage& p = StartRemote();
    // Loaded before Update runs, so the result reflects the damaged cache and not a repaired one.
    auto before = RunTask(p.LoadText("RoleConfig")).value();
    EXPECT_FALSE(before.ok());
    EXPECT_NE(before.error.find(c.expect), std::string::npos) << before.error;
    server->ClearRequests();
    UpdateRun run = Update(p);
    ASSERT_EQ(run.started.size(), 1u);
    // The bundle comes back under the same file name, because the release has not changed; only
    // the cached copy was bad.
    EXPECT_EQ(run.started[0].first, fs::path(config).filename().string());
    EXPECT_EQ(run.over, std::vector<bool>{true});
    EXPECT_EQ(Text(p, "RoleConfig"), R"([{"Name":"Amy"}])");
  }
}

TEST_F(PackageUpdate, AFileThatFailsIsReportedWhileTheOthersComplete) {
  struct Case {
    const char* what;
    StaticFileServer::Fault fault;
    bool alterOnServer;
    const char* expect;
  };
  const std::vector<Case> cases = {
      {"answers 404", {404, 0, -1}, false, "404"},
      {"connection drops mid-file", {0, 0, 40}, false, ""},
      {"content differs from the manifest", {}, true, "SHA-256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case begins with an empty cache, so all five bundles are wanted again and the counts
    // below hold for each round.
    fs::remove_all(cache.path());
    fs::create_directories(cache.path());
    server->ClearFaults();
    server->ClearRequests();
    std::string photos;
    for (const auto& b : ReleaseBundles()) {
      if (b.rfind("pictures_photos_", 0) == 0) photos = b;
    }
    // The good bytes are kept because one case changes the file in the release itself; they are
    // written back right after the update, so the later start can succeed.
    const std::string original = ReadFile(release / photos);
    if (c.alterOnServer) {
      std::string bytes = original;
      // One bit of the last byte changes and the length stays the same, so the download finishes
      // normally and only the hash comparison can reject it.
      bytes[bytes.size() - 1] ^= 0x10;
      WriteFile(release / photos, bytes);
    } else {
      server->SetFault(photos, c.fault);
    }
    AssetPackage& p = StartRemote();
    UpdateRun run = Update(p);
    WriteFile(release / photos, original);
    ASSERT_TRUE(run.manifest.ok) << run.manifest.error;
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].first, photos);
    EXPECT_NE(run.errors[0].second.find(c.expect), std::string::npos) << run.errors[0].second;
    EXPECT_EQ(run.over, std::vector<bool>{false});
    EXPECT_EQ(CountOf(server->Requests(), photos), 2);  // the first attempt and one retry
    EXPECT_EQ(run.started.size(), 5u);                   // each file announced once
    // Only finished files count as progress: four of the five arrive, so the last report stops at
    // 4 and does not count the failed one.
    EXPECT_EQ(run.progress.back()[1], 4);
    EXPECT_FALSE(fs::exists(cache / ("bundles/" + photos)));
    EXPECT_EQ(FileNames(cache / "bundles").size(), 4u);  // nothing half-written kept
    // The update as a whole failed, yet assets in bundles that did arrive can be loaded, while the
    // picture in the missing bundle cannot.
    EXPECT_EQ(Text(p, "RoleConfig"), R"([{"Name":"Amy"}])");
    EXPECT_FALSE(RunTask(p.LoadPicture("photo_Amy_1")).value().ok());

    // The next start fetches only what failed.
    server->ClearFaults();
    server->ClearRequests();
    AssetPackage& next = StartRemote();
    UpdateRun again = Update(next);
    ASSERT_EQ(again.started.size(), 1u);
    EXPECT_EQ(again.started[0].first, photos);
    EXPECT_EQ(again.over, std::vector<bool>{true});
    EXPECT_TRUE(RunTask(next.LoadPicture("photo_Amy_1")).value().ok());
  }
}

// Two bundles change and only one of them can be fetched. An asset whose new bundle is missing
// must then come from the last complete version, while the other already comes from the new one.
TEST_F(PackageUpdate, APartialUpdateStillServesAssetsFromTheLastCompleteVersion) {
  Update(StartRemote());
  WriteFile(source / "pictures/cards/avatar_Amy.svg", SolidSvg(4, 4, "#ffffff"));
  WriteFile(source / "config/RoleConfig.json", R"([{"Name":"Amy"},{"Name":"Rin"}])");
  Pack();
  std::string cards;
  for (const auto& b : ReleaseBundles()) {
    // The release keeps superseded bundles, so the prefix alone can match both the old and the new
    // cards bundle. The one not yet in the cache is the new one, and that is the one to block.
    if (b.rfind("pictures_cards_", 0) == 0 && !fs::exists(cache / ("bundles/" + b))) cards = b;
  }
  ASSERT_FALSE(cards.empty());
  server->SetFault(cards, {404, 0, -1});
  AssetPackage& p = StartRemote();
  UpdateRun run = Update(p);
  EXPECT_EQ(run.over, std::vector<bool>{false});
  EXPECT_EQ(Text(p, "RoleConfig"), R"([{"Name":"Amy"},{"Name":"Rin"}])");  // the new version's copy
  auto picture = RunTask(p.LoadPicture("avatar_Amy")).value();           // the old version's copy
  ASSERT_TRUE(picture.ok()) << picture.error;
  // Red is the picture from before the repack, which painted it white, so this pixel proves that
  // the old copy was served.
  EXPECT_EQ(picture.value->PixelAt(1, 1), (Color{1, 0, 0, 1}));
  // A later start with the server down still has both.
  AssetPackage& offline = Start(RemoteSettings("http://127.0.0.1:" + std::to_string(StaticFileServer::ClosedPort())));
  EXPECT_TRUE(RunTask(offline.LoadPicture("avatar_Amy")).value().ok());
  EXPECT_EQ(Text(offline, "RoleConfig"), R"([{"Name":"Amy"},{"Name":"Rin"}])");
}

TEST_F(PackageUpdate, AManifestNamingAPathOutsideTheCacheIsRefused) {
  Update(StartRemote());
  // The first 16 characters are the version; the cut leaves out the line end that follows it in
  // the file.
  const std::string version = ReadFile(release / "HotFixPackage.version").substr(0, 16);
  const std::string good = ReadFile(release / ("HotFixPackage_" + version + ".json"));
  const std::string goodFile = ReleaseBundles().front();
  for (const std::string evil : {"../escaped.bundle", "../../escaped.bundle", "/tmp/escaped.bundle", "sub/escaped.bundle", ".."}) {
    SCOPED_TRACE(evil);
    std::string text = good;
    text.replace(text.find(goodFile), goodFile.size(), evil);
    // The searched text is 12 characters long, counting its quotes, colon and space, so v is the
    // index of the first character of the version value.
    size_t v = text.find("\"version\": \"") + 12;
    // The version inside the manifest is changed to match the version file. Otherwise the manifest
    // would be refused for naming another version, and the path check would not be what is tested.
    text.replace(v, version.size(), "evil");
    WriteFile(release / "HotFixPackage.version", "evil\n");
    WriteFile(release / "HotFixPackage_evil.json", text);
    WriteFile(release / "escaped.bundle", ReadFile(release / goodFile));
    AssetPackage& p = StartRemote();
    UpdateRun run = Update(p);
    ASSERT_TRUE(run.version.ok);
    EXPECT_FALSE(run.manifest.ok);
    EXPECT_NE(run.manifest.error.find("not a plain file name"), std::string::npos) << run.manifest.error;
    EXPECT_FALSE(run.downloaded);
    EXPECT_FALSE(fs::exists(cache / "escaped.bundle"));
    // Bundles live in cache/bundles, so "../escaped.bundle" would land in the cache folder and
    // "../../escaped.bundle" in the folder above it. Both places are checked.
    EXPECT_FALSE(fs::exists(fs::path(cache.path()).parent_path() / "escaped.bundle"));
    EXPECT_FALSE(fs::exists(cache / "HotFixPackage_evil.json"));
    EXPECT_EQ(p.ActiveVersion(), version);
    EXPECT_EQ(Text(p, "RoleConfig"), R"([{"Name":"Amy"}])");
  }
}

// Destroying a downloader while its requests are still open must cancel them: no callback
// afterwards, no request left pending and no file in the cache.
TEST_F(PackageUpdate, DestroyingADownloaderMidwayStopsItQuietly) {
  AssetPackage& p = StartRemote();
  UpdateRun firstSteps;
  // The version and manifest steps are run by hand, so that the test makes and owns the downloader
  // and can choose when it dies.
  firstSteps.version = RunTask(p.FetchVersion()).value();
  firstSteps.manifest = RunTask(p.FetchManifest(firstSteps.version.version)).value();
  ASSERT_TRUE(firstSteps.manifest.ok) << firstSteps.manifest.error;
  server->SetFault("*", {0, 0.5, -1});
  int calls = 0;
  {
    auto downloader = p.MakeDownloader(5, 1, 60);
    downloader->OnDownloadOver = [&](bool) { ++calls; };
    downloader->OnDownloadError = [&](const std::string&, const std::string&) { ++calls; };
    downloader->Begin();
    // The condition is never true, so this simply runs frames for 0.1 s. The server waits 0.5 s
    // before answering, so the requests are still open when the scope ends and destroys the
    // downloader.
    PumpUntil([] { return false; }, 0.1);
  }
  // One second outlasts the server's 0.5 s delay, so an answer that had not been cancelled would
  // have arrived and been counted by now.
  PumpUntil([] { return false; }, 1.0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(http.Pending(), 0u);
  for (const auto& f : FileNames(cache / "bundles")) ADD_FAILURE() << "left in the cache: " << f;
}

// One changed byte in a cached manifest still parses, and would name an asset that does not
// exist on every start: the manifest is checked against the hash recorded when it arrived,
// kept aside and fetched again.
TEST_F(PackageUpdate, ACachedManifestWithAChangedByteIsFetchedAgain) {
  UpdateRun first = Update(StartRemote());
  ASSERT_TRUE(first.manifest.ok) << first.manifest.error;
  const fs::path manifest = cache / ("HotFixPackage_" + first.version.version + ".json");
  std::string text = ReadFile(manifest);
  size_t at = text.find("RoleConfig");
  ASSERT_NE(at, std::string::npos);
  // Index 9 is the final "g", 0x67; flipping bit 0x02 gives 0x65, which is "e".
  text[at + 9] ^= 0x02;  // "RoleConfig" → "RoleConfie": still valid JSON
  WriteFile(manifest, text);
  server->ClearRequests();

  AssetPackage& p = StartRemote();
  UpdateRun run = Update(p);
  ASSERT_TRUE(run.manifest.ok) << run.manifest.error;
  // A manifest of a known version normally comes from the cache without a request, so this one
  // request shows that the damaged copy was rejected.
  EXPECT_EQ(CountOf(server->Requests(), "HotFixPackage_" + first.version.version + ".json"), 1);
  EXPECT_EQ(Text(p, "RoleConfig"), R"([{"Name":"Amy"}])");
  EXPECT_EQ(ReadFile(fs::path(manifest.string() + ".unreadable")), text) << "the damaged copy is kept";
  EXPECT_NE(ReadFile(manifest), text);

  // Healthy again: the next start reads it from the cache.
  server->ClearRequests();
  Update(StartRemote());
  EXPECT_EQ(server->Requests(), std::vector<std::string>{"HotFixPackage.version"});
}

// The version the app last started on stays whole in the cache when a newer one completes,
// so the app can go back to it, offline, when the newer one fails to start.
TEST_F(PackageUpdate, TheStartedVersionStaysInTheCacheAndCanBeTakenUpAgain) {
  UpdateRun first = Update(StartRemote());
  ASSERT_TRUE(first.manifest.ok) << first.manifest.error;
  AssetPackage& started = StartRemote();
  Update(started);
  // Recording the start is what makes this version worth keeping; in the test above without this
  // call, the superseded bundle leaves the cache once the newer version is complete.
  started.RecordStarted();
  EXPECT_EQ(started.StartedVersion(), first.version.version);
  const std::string oldPhotos = fs::path(CachedBundle("pictures_photos")).filename().string();
  WriteFile(source / "pictures/photos/photo_Amy_1.svg", SolidSvg(6, 3, "#00ff00"));
  const std::string newer = Pack();

  AssetPackage& p = StartRemote();
  UpdateRun run = Update(p);
  ASSERT_TRUE(run.manifest.ok) << run.manifest.error;
  EXPECT_EQ(p.ActiveVersion(), newer);
  EXPECT_EQ(p.CompleteVersion(), newer);
  EXPECT_TRUE(fs::exists(cache / ("bundles/" + oldPhotos))) << "the started version's bundle is kept";
  // Four bundles are shared by both versions, and the photos bundle is there twice, old and new: 4
  // + 2 = 6.
  EXPECT_EQ(FileNames(cache / "bundles").size(), 6u);

  // Back to the started version with the server gone: everything comes from the cache.
  AssetPackage& back = Start(RemoteSettings("http://127.0.0.1:" + std::to_string(StaticFileServer::ClosedPort())));
  EXPECT_EQ(back.StartedVersion(), first.version.version);
  // The server is out of reach, so this can succeed only from the manifest kept in the cache.
  auto status = RunTask(back.FetchManifest(back.StartedVersion())).value();
  ASSERT_TRUE(status.ok) << status.error;
  EXPECT_EQ(back.ActiveVersion(), first.version.version);
  // Nothing left to download means that every bundle of the older version is still in the cache.
  EXPECT_EQ(back.MakeDownloader()->TotalDownloadCount(), 0);
  auto picture = RunTask(back.LoadPicture("photo_Amy_1")).value();
  ASSERT_TRUE(picture.ok()) << picture.error;
  EXPECT_NE(picture.value->PixelAt(1, 1), (Color{0, 1, 0, 1})) << "the started version's picture";
}

TEST_F(PackageUpdate, TheAppTakesTheNewestVersionOfItsFormatFromTheVersionFile) {
  // The first line is for older apps (format 1 manifests only); this app reads format 2.
  const std::string version = ReadFile(release / "HotFixPackage.version").substr(0, 16);
  // Three lines: a bare version, one marked with format 2 and one marked with format 9. The app
  // must skip the first and the last, although 9 is the highest number; neither of those names has
  // a manifest in the release, so choosing one would also fail at the manifest step.
  WriteFile(release / "HotFixPackage.version", "olderapps1\n2 " + version + "\n9 from-the-future\n");
  AssetPackage& p = StartRemote();
  UpdateRun run = Update(p);
  ASSERT_TRUE(run.version.ok) << run.version.error;
  EXPECT_EQ(run.version.version, version);
  ASSERT_TRUE(run.manifest.ok) << run.manifest.error;
  EXPECT_EQ(run.over, std::vector<bool>{true});
  EXPECT_EQ(Text(p, "RoleConfig"), R"([{"Name":"Amy"}])");
}
