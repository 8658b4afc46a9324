// Loading by address in each of the three modes, and what each mode's update steps do.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine/assets/package_fixture.h"

using namespace engine;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using PackageModes = PackageFixture;

// Copies the release folder's files into `dir` (what shipping the package inside the app
// amounts to).
void CopyRelease(const std::string& from, const std::string& to) {
  // The copy is flat, because FileNames lists regular files only and skips subfolders. With no
  // overwrite option, copy_file throws if a file of that name is already there, so `to` must not
  // hold earlier copies.
  fs::create_directories(to);
  for (const auto& f : FileNames(from)) fs::copy_file(fs::path(from) / f, fs::path(to) / f);
}

}  // namespace

// Runs one set of checks against all three modes, so code that loads by address can be shown not
// to depend on where the bytes come from. Only the settings and the expected download count differ
// between rounds.
TEST_F(PackageModes, TextPictureAndBytesLoadByAddressInEveryMode) {
  TempDir builtin{"solvane-builtin"};
  CopyRelease(release.path(), builtin / "HotFixPackage");
  struct Mode {
    const char* what;
    // Settings are built when a round begins, not when the table is. The lambdas capture by
    // reference, so `builtin` has to outlive the loop.
    std::function<PackageSettings()> settings;
  };
  const std::vector<Mode> modes = {
      {"simulated", [&] {
         PackageSettings s;
         s.mode = PackageMode::Simulated;
         s.sourceFolder = source.path();
         return s;
       }},
      {"offline", [&] {
         PackageSettings s;
         s.mode = PackageMode::Offline;
         s.builtinFolder = builtin / "HotFixPackage";
         s.decryption = std::make_shared<GameDecryptionServices>(kTestKey);
         return s;
       }},
      {"remote", [&] { return RemoteSettings(server->BaseUrl()); }},
  };
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.what);
    AssetPackage& p = Start(mode.settings());
    UpdateRun run = Update(p);
    ASSERT_TRUE(run.version.ok) << run.version.error;
    ASSERT_TRUE(run.manifest.ok) << run.manifest.error;
    EXPECT_EQ(run.over, std::vector<bool>{true});
    // In remote mode all five bundles must be fetched, while the other two modes have their files
    // locally and count 0. Even with nothing to download, the end is still reported once, as true.
    EXPECT_EQ(p.Mode() == PackageMode::Remote ? 5 : 0, run.totalCount);

    // An address is the file name without its extension, so the full name "RoleConfig.json" must
    // not be found.
    EXPECT_TRUE(p.Contains("RoleConfig"));
    EXPECT_FALSE(p.Contains("RoleConfig.json"));
    EXPECT_EQ(Text(p, "RoleConfig"), R"([{"Name":"Amy"}])");
    EXPECT_EQ(Text(p, "PremiumConfig"), R"({"CheckUpdate":0})");
    auto picture = RunTask(p.LoadPicture("avatar_Amy")).value();
    ASSERT_TRUE(picture.ok()) << picture.error;
    EXPECT_EQ(picture.value->width(), 4);
    EXPECT_EQ(picture.value->PixelAt(2, 2), (Color{1, 0, 0, 1}));
    // The second argument scales the picture before it is drawn to pixels: the photo is 6 wide,
    // and 6 x 2.0 gives 12.
    auto scaled = RunTask(p.LoadPicture("photo_Amy_1", 2.0f)).value();
    ASSERT_TRUE(scaled.ok()) << scaled.error;
    EXPECT_EQ(scaled.value->width(), 12);
    auto bytes = RunTask(p.LoadBytes("Amy")).value();
    ASSERT_TRUE(bytes.ok()) << bytes.error;
    EXPECT_EQ(std::string(bytes.value.begin(), bytes.value.end()), R"({"name":"Amy","bones":[{"name":"root"}]})");

    // A failed load comes back as a value holding an error. The message has to name the address,
    // or a caller could not tell which asset was wanted.
    auto missing = RunTask(p.LoadText("NoSuchAsset")).value();
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("NoSuchAsset"), std::string::npos) << missing.error;
    // This address exists but holds JSON, so finding the asset is not enough: decoding must fail
    // and leave the picture null.
    auto notPicture = RunTask(p.LoadPicture("RoleConfig")).value();
    EXPECT_FALSE(notPicture.ok());
    EXPECT_EQ(notPicture.value, nullptr);
  }
}

TEST_F(PackageModes, RemoteModeReadsBuiltinFilesFromTheAppInsteadOfDownloadingThem) {
  TempDir builtin{"solvane-builtin"};
  std::string config;
  for (const auto& f : ReleaseBundles()) {
    // Bundle names begin with their group and an underscore; rfind with position 0 matches only at
    // the start of the name.
    if (f.rfind("config_", 0) == 0) config = f;
  }
  fs::create_directories(builtin.path());
  fs::copy_file(release / config, builtin / config);
  // Copying the bundle is not enough: this list is what the query service reads to know which
  // files came with the app.
  WriteFile(builtin / "BuildinFileManifest.json", "{\"BuildinFiles\": [\"" + config + "\"]}");
  PackageSettings s = RemoteSettings(server->BaseUrl());
  s.builtinFolder = builtin.path();
  s.query = std::make_shared<GameQueryServices>(builtin / "BuildinFileManifest.json");
  AssetPackage& p = Start(s);
  UpdateRun run = Update(p);
  // Five bundles less the one shipped with the app leaves 4 to download.
  EXPECT_EQ(run.totalCount, 4);
  for (const auto& [file, size] : run.started) EXPECT_NE(file, config);
  // The built-in bundle is read in place and not copied to the cache, so the text loaded below can
  // only come from the app's folder.
  EXPECT_FALSE(fs::exists(cache / ("bundles/" + config)));
  EXPECT_EQ(Text(p, "RoleConfig"), R"([{"Name":"Amy"}])");
}

TEST_F(PackageModes, OfflineAndSimulatedSetUpFailClearlyWithoutTheirFolders) {
  TempDir empty{"solvane-empty"};
  PackageSettings offline;
  offline.mode = PackageMode::Offline;
  offline.builtinFolder = empty.path();
  // Each part starts from an empty system, because a package accepts Initialize only once.
  // References taken before a Shutdown are not used after it.
  PackageSystem::Shutdown();
  AssetPackage& a = PackageSystem::CreatePackage("HotFixPackage");
  auto status = RunTask(a.Initialize(offline)).value();
  EXPECT_FALSE(status.ok);
  EXPECT_NE(status.error.find("HotFixPackage.version"), std::string::npos) << status.error;
  // A package whose set-up failed can still be asked for assets, and must answer with an error.
  EXPECT_FALSE(RunTask(a.LoadText("RoleConfig")).value().ok());

  PackageSettings simulated;
  simulated.mode = PackageMode::Simulated;
  simulated.sourceFolder = empty / "nothing-here";
  PackageSystem::Shutdown();
  AssetPackage& b = PackageSystem::CreatePackage("HotFixPackage");
  status = RunTask(b.Initialize(simulated)).value();
  EXPECT_FALSE(status.ok);
  EXPECT_NE(status.error.find("nothing-here"), std::string::npos) << status.error;

  PackageSettings remote;  // no host URLs
  PackageSystem::Shutdown();
  AssetPackage& c = PackageSystem::CreatePackage("HotFixPackage");
  status = RunTask(c.Initialize(remote)).value();
  EXPECT_FALSE(status.ok);
  EXPECT_NE(status.error.find("remote service"), std::string::npos) << status.error;
}

TEST_F(PackageModes, PackageSystemKeepsOnePackagePerNameAndTheDefault) {
  // Drops what the fixture may have created, so that the default package really starts out null.
  PackageSystem::Shutdown();
  EXPECT_EQ(PackageSystem::DefaultPackage(), nullptr);
  AssetPackage& p = PackageSystem::CreatePackage("HotFixPackage");
  EXPECT_TRUE(PackageSystem::IsInitialized());
  EXPECT_EQ(&PackageSystem::CreatePackage("HotFixPackage"), &p);
  EXPECT_EQ(PackageSystem::GetPackage("HotFixPackage"), &p);
  // Looking up an unknown name gives null and does not create a package.
  EXPECT_EQ(PackageSystem::GetPackage("Other"), nullptr);
  PackageSystem::SetDefaultPackage(p);
  EXPECT_EQ(PackageSystem::DefaultPackage(), &p);
  auto twice = RunTask(p.Initialize(RemoteSettings(server->BaseUrl()))).value();
  EXPECT_TRUE(twice.ok);
  // The second call repeats the same settings and is still refused, so a package cannot be set up
  // again in place.
  twice = RunTask(p.Initialize(RemoteSettings(server->BaseUrl()))).value();
  EXPECT_FALSE(twice.ok);
  EXPECT_NE(twice.error.find("already"), std::string::npos);
}
