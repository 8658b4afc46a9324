// Saving the user document with 100 characters of progress (contacts, story records, matches).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "client/data/user_data_manager.h"
#include "engine/prefs/prefs.h"

using namespace solvane;

// Measures a full save of the user document and, apart from it, the serializing alone, so that the
// difference shows what storing adds. Both benchmarks fill their document here with values that
// vary by index: entry 7 gets 40 + 7 % 50 = 47, true from 7 % 3 != 0, and a story record ending in
// 0, 1, 21.
static void FillDocument(UserLocalData& d) {
  for (int i = 0; i < 100; ++i) {
    std::string name = "Character" + std::to_string(i);
    d.RoleData.RoleContacts[name] = RoleContactData{name, 1, 40 + i % 50, i % 3 != 0, "12/23/2026 4:05:09 PM"};
    d.ChattingRecordData.StoryRecords[name] = StoryRecorde{2, name + ".Chapter2", i % 7, i % 2, i * 3};
    d.RoleData.MatchedRoles.push_back(name);
  }
  d.BasicData.UserName = "Mika";
  d.CurrencyData.Gem = 1234;
}

static void BM_SaveUserDocument(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / "solvane-bench-userdata";
  std::filesystem::remove_all(dir);
  engine::Prefs::Open(dir.string());
  // Preferences are opened on an emptied folder before the document is touched, and filling it
  // stays outside the timed loop.
  FillDocument(UserDataManager::LocalData());
  for (auto _ : state) UserDataManager::ForceStorageSave();
  engine::Prefs::Close();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveUserDocument)->Unit(benchmark::kMicrosecond);

// Uses a local document, so neither preferences nor UserDataManager take part.
static void BM_SerializeUserDocument(benchmark::State& state) {
  UserLocalData d;
  FillDocument(d);
  for (auto _ : state) benchmark::DoNotOptimize(SerializeUserLocalData(d));
}
BENCHMARK(BM_SerializeUserDocument)->Unit(benchmark::kMicrosecond);
