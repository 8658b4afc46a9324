/*
 * Runs programs directly through exec and spawn, with no shell to interpret the arguments.
 * ReplaceProcess gives up the current process, while RunProgram starts a child and blocks the
 * calling thread until it ends. Both report problems as returned text.
 */
#include "engine/app/process_relaunch.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace engine {
namespace {

// The pointers refer to the caller's strings, so `arguments` must stay alive and unchanged while
// the array is used. The closing null marks its end for exec and spawn.
std::vector<char*> Argv(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

std::string ReplaceProcess(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return "no program to run";
  // exec discards stdio buffers that are not yet written, so pending output has to go out first.
  std::fflush(nullptr);
  // Files, sockets and database handles of this run must not leak into the next one.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  auto argv = Argv(arguments);
  execv("/proc/self/exe", argv.data());
  // Reached only when running the current executable through /proc failed; the program name is
  // tried next, and errno then describes this second attempt.
  execvp(argv[0], argv.data());
  return std::strerror(errno);
}

std::string RunProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments[0].empty()) return "no program to run";
  std::fflush(nullptr);
  auto argv = Argv(arguments);
  // The program gets standard input, output and error, none of the app's other files.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return arguments[0] + ": " + std::strerror(err);
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR waits again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return arguments[0] + ": " + std::strerror(errno);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status)) return arguments[0] + " exited with status " + std::to_string(WEXITSTATUS(status));
  return arguments[0] + " ended by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace engine
