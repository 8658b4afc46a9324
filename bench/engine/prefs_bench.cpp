// Cost of Prefs::Save on a real database file: the app saves its whole user document (a
// large JSON string) whenever it changes, so one big value rewritten per save is the case
// that matters.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/prefs/prefs.h"

namespace {

struct BenchFolder {
  std::string path;
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "solvane-prefs-bench-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~BenchFolder() { std::filesystem::remove_all(path); }
};

void BM_SaveLargeString(benchmark::State& state) {
  BenchFolder folder;
  auto prefs = engine::Prefs::OpenFolder(folder.path);
  std::string document(static_cast<size_t>(state.range(0)), 'd');
  size_t i = 0;
  for (auto _ : state) {
    document[i++ % document.size()] ^= 1;  // a changed document every save
    prefs->SetString("LocalData_Chatting", document);
    if (!prefs->Save()) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SaveLargeString)->Arg(200 * 1024)->Arg(4 * 1024)->Unit(benchmark::kMicrosecond);

void BM_SaveOneSmallKeyBesideALargeOne(benchmark::State& state) {
  BenchFolder folder;
  auto prefs = engine::Prefs::OpenFolder(folder.path);
  prefs->SetString("LocalData_Chatting", std::string(200 * 1024, 'd'));
  prefs->Save();
  int n = 0;
  for (auto _ : state) {
    prefs->SetInt("counter", ++n);
    if (!prefs->Save()) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveOneSmallKeyBesideALargeOne)->Unit(benchmark::kMicrosecond);

}  // namespace
