// The content package at scale: packing a generated 50 MB package, and downloading it over
// loopback with the package downloader (5 files in flight, each checked by size and SHA-256
// and moved into the cache) against a plain sequential libcurl copy of the same files.
//
// Counters: max_frame_ms is the longest main-thread frame seen while the download ran (the
// download must never stall the loop); first_frame_ms is when the first frame after Begin()
// finished, before any answer can have arrived.
//
// BM_ReadEntry/<codec>/<bytes>: one entry read by offset through the app's bundle reader (the
// file's hash already checked, as after the first read), stored as is (0) against zstd (1),
// for text shaped like the package's SVG and JSON; stored_bytes is the entry on disk.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "engine/assets/asset_package.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/bundle_reader.h"
#include "engine/assets/scramble.h"
#include "engine/assets/sha256.h"
#include "engine/assets/package_downloader.h"
#include "engine/assets/package_system.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/net/http_client.h"
#include "engine/task/frame_stepper.h"
#include "tests/engine/assets/package_test_support.h"
#include "tests/support/static_file_server.h"
#include "tools/pack/pack_release.h"

namespace fs = std::filesystem;
using namespace engine;
using testing_support::TempDir;

namespace {

// Measures packing a generated package and fetching its release from a local server, once through
// the package downloader and once through plain libcurl. The three benchmarks share one Corpus,
// built on first use, which holds the source files, a packed release and the list of its bundles.
// The downloader needs its frames stepped by hand until its callback reports the end, whereas the
// libcurl loop blocks on one file after another.
constexpr int kGroups = 5;
constexpr int kFilesPerGroup = 10;
constexpr size_t kFileBytes = 1 << 20;  // 5 x 10 x 1 MiB = 50 MiB
// Comes to 5 * 10 * 1,048,576 = 52,428,800 bytes. The throughput figures use this source size, not
// the bytes actually packed or sent.
constexpr int64_t kPackageBytes = int64_t{kGroups} * kFilesPerGroup * kFileBytes;

// The generated package source and one release of it, made once per process.
struct Corpus {
  TempDir source{"solvane-bench-src"};
  TempDir release{"solvane-bench-rel"};
  std::vector<std::string> bundles;
  Corpus() {
    // The fixed seed gives the same bytes in each run, and random data leaves compression nothing
    // to gain. The generator carries on from file to file, so their contents differ.
    std::mt19937_64 random(42);
    std::string bytes(kFileBytes, '\0');
    for (int g = 0; g < kGroups; ++g) {
      for (int f = 0; f < kFilesPerGroup; ++f) {
        // Fills the buffer eight bytes at a time; 1 MiB divides evenly by 8, so no tail keeps old
        // bytes.
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
          uint64_t v = random();
          std::memcpy(bytes.data() + i, &v, 8);
        }
        testing_support::WriteFile(source / ("pictures/kind" + std::to_string(g) + "/pic_" + std::to_string(g) + "_" +
                                             std::to_string(f) + ".png"),
                                   bytes);
      }
    }
    solvane::pack::PackOptions options;
    options.packageDir = source.path();
    options.outDir = release.path();
    auto report = solvane::pack::PackRelease(options);
    if (!report.errors.empty()) std::fprintf(stderr, "pack failed: %s\n", report.errors[0].c_str());
    for (const auto& f : testing_support::FileNames(release.path())) {
      // The length test comes first because size() - 7 would wrap around for a shorter name. For
      // "a.bundle" the length is 8 and the last seven characters match.
      if (f.size() > 7 && f.substr(f.size() - 7) == ".bundle") bundles.push_back(f);
    }
  }
};

// The static local is built on the first call. Benchmarks call this before their loops, so
// generating and packing the corpus is not timed.
Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

void BM_PackPackage(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  for (auto _ : state) {
    TempDir out{"solvane-bench-pack"};
    solvane::pack::PackOptions options;
    options.packageDir = corpus.source.path();
    options.outDir = out.path();
    auto report = solvane::pack::PackRelease(options);
    if (!report.errors.empty()) state.SkipWithError(report.errors[0].c_str());
  }
  state.SetBytesProcessed(state.iterations() * kPackageBytes);
}
BENCHMARK(BM_PackPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadPackage(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  MainThread::BindToCurrentThread();
  Log::SetLevel(LogLevel::Warning);
  testing_support::StaticFileServer server(corpus.release.path(), "/rel/");
  HttpClient http;
  // Both outlive the iterations: maxFrame keeps the longest frame of all passes, while firstFrame
  // ends up with the value of the last one.
  double maxFrame = 0, firstFrame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // An empty cache in each pass makes the downloader fetch the files again. Shutdown comes
    // before CreatePackage because the same package name is used each time.
    TempDir cache{"solvane-bench-cache"};
    PackageSystem::Shutdown();
    AssetPackage& p = PackageSystem::CreatePackage("HotFixPackage");
    PackageSettings s;
    s.mode = PackageMode::Remote;
    s.cacheFolder = cache.path();
    s.remote = std::make_shared<RemoteServices>(server.BaseUrl(), server.BaseUrl());
    s.decryption = std::make_shared<GameDecryptionServices>(kDefaultScrambleKey);
    // The settings hold a plain pointer, so the client is declared outside the loop and the
    // closing Shutdown runs before it is destroyed.
    s.http = &http;
    testing_support::RunTask(p.Initialize(s));
    state.ResumeTiming();

    auto version = testing_support::RunTask(p.FetchVersion()).value();
    auto manifest = testing_support::RunTask(p.FetchManifest(version.version)).value();
    // Without a manifest there is nothing to download, so the loop is left before a downloader is
    // made.
    if (!manifest.ok) {
      state.SkipWithError(manifest.error.c_str());
      break;
    }
    auto downloader = p.MakeDownloader(5, 1, 60);
    bool over = false, ok = false;
    // The callback writes to this pass's locals by reference and is set before Begin, so the end
    // cannot be missed. The loop below runs until it fires.
    downloader->OnDownloadOver = [&](bool succeeded) {
      over = true;
      ok = succeeded;
    };
    auto begun = std::chrono::steady_clock::now();
    downloader->Begin();
    bool first = true;
    while (!over) {
      auto frameStart = std::chrono::steady_clock::now();
      StepFrame(1.0 / 60.0);
      auto frameEnd = std::chrono::steady_clock::now();
      maxFrame = std::max(maxFrame, std::chrono::duration<double, std::milli>(frameEnd - frameStart).count());
      if (first) {
        firstFrame = std::chrono::duration<double, std::milli>(frameEnd - begun).count();
        first = false;
      }
      // The wait lies outside the frame timestamps, so idle time does not count towards
      // max_frame_ms.
      MainThread::WaitForWork(0.001);
    }
    if (!ok) state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(state.iterations() * kPackageBytes);
  state.counters["max_frame_ms"] = maxFrame;
  state.counters["first_frame_ms"] = firstFrame;
  PackageSystem::Shutdown();
}
// Wall time is what counts here, as much of a download is waiting that CPU time would not show.
BENCHMARK(BM_DownloadPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Text like the package's vector pictures: path data with varying numbers.
std::string PictureText(size_t n) {
  std::mt19937 random(7);
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1080 1920\">\n";
  while (s.size() < n) {
    s += "<path fill=\"#" + std::to_string(100000 + random() % 900000) + "\" d=\"M" + std::to_string(random() % 1080) + " " +
         std::to_string(random() % 1920);
    for (int i = 0; i < 6; ++i) s += " L" + std::to_string(random() % 1080) + " " + std::to_string(random() % 1920);
    s += "Z\"/>\n";
  }
  s.resize(n);
  return s;
}

void BM_ReadEntry(benchmark::State& state) {
  const bool compressed = state.range(0) == 1;
  const std::string text = PictureText(static_cast<size_t>(state.range(1)));
  const std::vector<BundleInput> files = {{"pictures/standing/a.svg", text}, {"pictures/standing/b.svg", text.substr(0, 4096)}};
  std::string plain = compressed ? BuildBundle(files) : BuildFormat1Bundle(files);
  uint64_t storedBytes = ParseBundleBytes(plain, nullptr)->entries[0].size;
  XorScramble(plain.data(), plain.size(), kDefaultScrambleKey);
  TempDir dir{"solvane-bench-entry"};
  const std::string path = dir / "a.bundle";
  testing_support::WriteFile(path, plain);
  ManifestBundle bundle;
  bundle.file = "a.bundle";
  bundle.size = plain.size();
  bundle.sha256 = Sha256Hex(plain);
  BundleReader reader(std::make_shared<GameDecryptionServices>(kDefaultScrambleKey));
  std::string error;
  if (!reader.ReadEntry(path, bundle, "pictures/standing/a.svg", &error)) state.SkipWithError(error.c_str());
  for (auto _ : state) {
    auto bytes = reader.ReadEntry(path, bundle, "pictures/standing/a.svg", &error);
    if (!bytes || bytes->size() != text.size()) state.SkipWithError("entry did not read back");
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.counters["stored_bytes"] = static_cast<double>(storedBytes);
}
BENCHMARK(BM_ReadEntry)->ArgsProduct({{0, 1}, {16 << 10, 256 << 10, 1 << 20}})->Unit(benchmark::kMicrosecond);

// libcurl expects the number of bytes taken, while fwrite returns whole items, hence the
// multiplication. A short write returns less than was offered, and libcurl then ends the transfer
// with an error.
size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

// The baseline: one libcurl easy handle fetching every bundle in turn to a file.
void BM_PlainCurlCopy(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  testing_support::StaticFileServer server(corpus.release.path(), "/rel/");
  // Reusing one handle lets libcurl keep its connection between files.
  CURL* curl = curl_easy_init();
  for (auto _ : state) {
    TempDir out{"solvane-bench-curl"};
    for (const auto& file : corpus.bundles) {
      std::string url = server.BaseUrl() + "/" + file;
      std::FILE* f = std::fopen((out / file).c_str(), "wb");
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, f);
      CURLcode rc = curl_easy_perform(curl);
      // Closed before the result is checked, so the file is flushed and released whether or not
      // the transfer worked.
      std::fclose(f);
      if (rc != CURLE_OK) state.SkipWithError(curl_easy_strerror(rc));
    }
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(state.iterations() * kPackageBytes);
}
BENCHMARK(BM_PlainCurlCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
