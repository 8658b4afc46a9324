#pragma once
// Runs the real solvane-server for integration tests: started on a free loopback port with a
// temporary data folder, stopped (SIGTERM) when the object dies. Admin commands run the same
// program to completion. Tests skip when the program has not been built.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace services_test {

inline std::string ServerProgram() {
#ifdef SOLVANE_BIN_DIR
  return std::string(SOLVANE_BIN_DIR) + "/solvane-server";
#else
  return {};
#endif
}

inline bool ServerBuilt() {
  std::string p = ServerProgram();
  return !p.empty() && ::access(p.c_str(), X_OK) == 0;
}

namespace detail {
inline pid_t Spawn(const std::vector<std::string>& args, int* outFd) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> argv;
  std::string program = ServerProgram();
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  *outFd = pipeFds[0];
  return pid;
}

// Reads from `fd` until `stop` is found in what was read, the stream ends or time runs out.
inline std::string ReadUntil(int fd, const std::string& stop, double seconds) {
  std::string out;
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  char buf[4096];
  while (std::chrono::steady_clock::now() < until) {
    if (!stop.empty() && out.find(stop) != std::string::npos) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}
}  // namespace detail

class RealServer {
 public:
  explicit RealServer(std::string dataDir) : data_(std::move(dataDir)) {
    std::filesystem::create_directories(data_);
    pid_ = detail::Spawn({"--listen", "127.0.0.1:0", "--data", data_}, &out_);
    if (pid_ < 0) return;
    std::string text = detail::ReadUntil(out_, "\n", 15);
    const std::string marker = "listening on ";
    if (size_t at = text.find(marker); at != std::string::npos) {
      size_t end = text.find_first_of("\r\n", at);
      url_ = text.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
    }
  }
  ~RealServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  RealServer(const RealServer&) = delete;
  RealServer& operator=(const RealServer&) = delete;

  bool Started() const { return !url_.empty(); }
  const std::string& Url() const { return url_; }  // "http://127.0.0.1:PORT"

  // `solvane-server admin --data DIR <args>`; its standard output.
  std::string Admin(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"admin", "--data", data_};
    all.insert(all.end(), args.begin(), args.end());
    int fd = -1;
    pid_t pid = detail::Spawn(all, &fd);
    if (pid < 0) return {};
    std::string out = detail::ReadUntil(fd, "", 15);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fd);
    return out;
  }

 private:
  std::string data_;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string url_;
};

}  // namespace services_test
