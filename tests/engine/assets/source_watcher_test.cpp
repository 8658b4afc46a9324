#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/assets/source_watcher.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> Paths(const std::vector<engine::ScannedAsset>& assets) {
  std::vector<std::string> out;
  for (const auto& a : assets) out.push_back(a.path + "=" + a.address);
  return out;
}
}  // namespace

// What was there at the start counts as unchanged; a save (new time or size) and a new file
// are reported once each; a removed file is not reported.
TEST(SourceFolderWatcher, ReportsEachSavedOrNewFileOnce) {
  const fs::path dir =
      fs::temp_directory_path() / ("watch-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(dir);
  fs::create_directories(dir / "chapters");
  fs::create_directories(dir / "config");
  std::ofstream(dir / "chapters" / "A.Chapter1.json") << "{}";
  std::ofstream(dir / "config" / "RoleConfig.json") << "[]";
  std::ofstream(dir / "config" / "Gone.json") << "[]";

  engine::SourceFolderWatcher watcher(dir.string());
  EXPECT_TRUE(watcher.Poll().empty());

  // The same size, a later time (as a save of an edited line of the same length).
  std::ofstream(dir / "chapters" / "A.Chapter1.json") << "[]";
  fs::last_write_time(dir / "chapters" / "A.Chapter1.json", fs::file_time_type::clock::now() + std::chrono::seconds(5));
  std::ofstream(dir / "config" / "DateConfig.json") << "[]";
  fs::remove(dir / "config" / "Gone.json");
  EXPECT_EQ(Paths(watcher.Poll()),
            (std::vector<std::string>{"chapters/A.Chapter1.json=A.Chapter1", "config/DateConfig.json=DateConfig"}));
  EXPECT_TRUE(watcher.Poll().empty());

  // The same time, another size.
  const auto time = fs::last_write_time(dir / "config" / "RoleConfig.json");
  std::ofstream(dir / "config" / "RoleConfig.json") << "[ ]";
  fs::last_write_time(dir / "config" / "RoleConfig.json", time);
  EXPECT_EQ(Paths(watcher.Poll()), (std::vector<std::string>{"config/RoleConfig.json=RoleConfig"}));
  fs::remove_all(dir);
}
