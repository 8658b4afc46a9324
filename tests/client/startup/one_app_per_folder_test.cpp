// Two launches on one data folder: the second says the app is already open and leaves
// without touching the folder; once the first has ended (even killed) the app starts again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;

const std::string kApp = std::string(SOLVANE_BIN_DIR) + "/solvane";

// Starts the app headless on `data` with `script`; stderr goes to `log`.
pid_t Launch(const fs::path& data, const fs::path& script, const fs::path& log) {
  std::vector<std::string> args = {kApp, "--headless", "--data", data.string(), "--script", script.string(),
                                   "--server", "http://127.0.0.1:9/"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, kApp.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(OneAppPerDataFolder, ASecondLaunchLeavesAndAKilledFirstDoesNotKeepTheFolder) {
  if (::access(kApp.c_str(), X_OK) != 0) GTEST_SKIP() << "the app is not built";
  fs::path dir = fs::temp_directory_path() / ("solvane-lock-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "long.scn") << "wait-window LoadingUi 30\nwait 600\n";
  std::ofstream(dir / "short.scn") << "wait-window LoadingUi 30\n";

  pid_t first = Launch(dir / "app", dir / "long.scn", dir / "first.log");
  ASSERT_GT(first, 0);
  // Wait until the first has started for real (its log names the data folder's store).
  for (int i = 0; i < 300 && !fs::exists(dir / "app" / "prefs.db"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(dir / "app" / "prefs.db"));

  pid_t second = Launch(dir / "app", dir / "short.scn", dir / "second.log");
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitExit(second), 3);
  EXPECT_NE(Text(dir / "second.log").find("already open"), std::string::npos) << Text(dir / "second.log");
  // It left before touching anything: its only line is the one that says so.
  const std::string said = Text(dir / "second.log");
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  // Another folder is another installation: it starts beside the first.
  pid_t other = Launch(dir / "other", dir / "short.scn", dir / "other.log");
  EXPECT_EQ(WaitExit(other), 0) << Text(dir / "other.log");

  ::kill(first, SIGKILL);
  WaitExit(first);
  pid_t again = Launch(dir / "app", dir / "short.scn", dir / "again.log");
  EXPECT_EQ(WaitExit(again), 0) << Text(dir / "again.log");
  fs::remove_all(dir);
}
