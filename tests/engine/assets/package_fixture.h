#pragma once
// A small package packed by the real solvane-pack into a release folder that a loopback
// file server hosts, plus helpers that run the app's update sequence against it: version,
// manifest, then a downloader with all four callbacks recorded.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_package.h"
#include "engine/assets/package_downloader.h"
#include "engine/assets/package_names.h"
#include "engine/assets/package_system.h"
#include "engine/core/main_thread.h"
#include "engine/net/http_client.h"
#include "engine/task/scheduler.h"
#include "tests/engine/assets/package_test_support.h"
#include "tests/support/static_file_server.h"

namespace testing_support {

inline constexpr uint8_t kTestKey = 0x5A;
inline constexpr const char* kReleasePrefix = "/Solvane/Release/Android-1.3.1/";

// What one run of the update sequence saw.
struct UpdateRun {
  engine::VersionStatus version;
  engine::PackageStatus manifest;
  bool downloaded = false;  // a downloader ran
  int totalCount = 0;
  int64_t totalBytes = 0;
  std::vector<std::pair<std::string, int64_t>> started;
  std::vector<std::array<int64_t, 4>> progress;  // totalCount, currentCount, totalBytes, currentBytes
  std::vector<std::pair<std::string, std::string>> errors;
  std::vector<bool> over;
};

class PackageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::MainThread::BindToCurrentThread();
    WriteFile(source / "config/RoleConfig.json", R"([{"Name":"Amy"}])");
    WriteFile(source / "config/PremiumConfig.json", R"({"CheckUpdate":0})");
    WriteFile(source / "chapters/Amy_Chapter1.json", R"({"entries":[]})");
    WriteFile(source / "pictures/cards/avatar_Amy.svg", SolidSvg(4, 4, "#ff0000"));
    WriteFile(source / "pictures/photos/photo_Amy_1.svg", SolidSvg(6, 3, "#0000ff"));
    WriteFile(source / "animations/Amy/Amy.json", R"({"name":"Amy","bones":[{"name":"root"}]})");
    Pack();
    server = std::make_unique<StaticFileServer>(release.path(), kReleasePrefix);
  }

  void TearDown() override {
    engine::PackageSystem::Shutdown();
    engine::TaskScheduler::Reset();
    http.Shutdown();
    engine::MainThread::Drain();
  }

  // Packs `source` into the release folder; returns the new version.
  std::string Pack() {
    PackRun run = RunPacker({"--package", source.path(), "--out", release.path(), "--xor", std::to_string(kTestKey),
                             "--skip-lint"});  // asset-system packages, not the app's content
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::string version = ReadFile(release / engine::VersionFileName("HotFixPackage"));
    return version.substr(0, version.find('\n'));
  }

  std::vector<std::string> ReleaseBundles() const {
    std::vector<std::string> out;
    for (const auto& f : FileNames(release.path())) {
      if (f.size() > 7 && f.substr(f.size() - 7) == ".bundle") out.push_back(f);
    }
    return out;
  }

  // The bundle file in the cache whose name starts with `group` + "_".
  std::string CachedBundle(const std::string& group) const {
    for (const auto& f : FileNames(cache / "bundles")) {
      if (f.rfind(group + "_", 0) == 0) return cache / ("bundles/" + f);
    }
    return {};
  }

  engine::PackageSettings RemoteSettings(const std::string& host) {
    engine::PackageSettings s;
    s.mode = engine::PackageMode::Remote;
    s.cacheFolder = cache.path();
    s.decryption = std::make_shared<engine::GameDecryptionServices>(kTestKey);
    s.remote = std::make_shared<engine::RemoteServices>(host, host);
    s.http = &http;
    return s;
  }

  // A fresh start of the app: a new package object, initialised in remote mode.
  engine::AssetPackage& Start(engine::PackageSettings settings) {
    engine::PackageSystem::Shutdown();
    engine::AssetPackage& p = engine::PackageSystem::CreatePackage("HotFixPackage");
    engine::PackageSystem::SetDefaultPackage(p);
    auto status = RunTask(p.Initialize(std::move(settings)));
    EXPECT_TRUE(status && status->ok) << (status ? status->error : "initialisation did not finish");
    return p;
  }
  engine::AssetPackage& StartRemote() { return Start(RemoteSettings(server->BaseUrl())); }

  // The app's update sequence: version (no time-stamp), manifest, downloader (5 in flight,
  // 1 retry, 60 s).
  UpdateRun Update(engine::AssetPackage& p, double requestTimeout = 15) {
    UpdateRun run;
    run.version = RunTask(p.FetchVersion(false, requestTimeout)).value();
    if (!run.version.ok) return run;
    run.manifest = RunTask(p.FetchManifest(run.version.version, requestTimeout)).value();
    if (!run.manifest.ok) return run;
    auto downloader = p.MakeDownloader(5, 1, 60);
    run.downloaded = true;
    run.totalCount = downloader->TotalDownloadCount();
    run.totalBytes = downloader->TotalDownloadBytes();
    downloader->OnStartDownloadFile = [&](const std::string& f, int64_t size) { run.started.emplace_back(f, size); };
    downloader->OnDownloadProgress = [&](int tc, int cc, int64_t tb, int64_t cb) { run.progress.push_back({tc, cc, tb, cb}); };
    downloader->OnDownloadError = [&](const std::string& f, const std::string& e) { run.errors.emplace_back(f, e); };
    downloader->OnDownloadOver = [&](bool ok) { run.over.push_back(ok); };
    downloader->Begin();
    EXPECT_TRUE(RunTask(downloader->WaitDone()).has_value()) << "download did not end";
    PumpUntil([&] { return !run.over.empty(); }, 5);
    return run;
  }

  std::string Text(engine::AssetPackage& p, const std::string& address) {
    auto r = RunTask(p.LoadText(address)).value();
    return r.ok() ? r.value : "<error: " + r.error + ">";
  }

  TempDir source{"solvane-source"};
  TempDir release{"solvane-release"};
  TempDir cache{"solvane-cache"};
  engine::HttpClient http;
  std::unique_ptr<StaticFileServer> server;
};

}  // namespace testing_support
