/*
 * Forks the server binary with its stdout on a pipe and its stderr in a temporary file, then
 * either collects a finished run or holds on to a live child. RunProgram drains the pipe until it
 * ends before reaping, while the ServerProcess constructor reads just far enough to get the first
 * line and keeps the pipe open. Both start through Spawn and wait through WaitExit. In
 * ServerProcess a positive pid_ marks a child that still has to be reaped.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts the program; its stdout goes to a pipe (returned in out_fd) and stderr to err_path.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int* out_fd,
            const std::string& err_path) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  std::vector<std::string> argv_s = {ServerProgram()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) env_s.emplace_back(*e);
  env_s.insert(env_s.end(), env.begin(), env.end());
  // Pointers are taken only once both string vectors are complete, because growing a vector can
  // move its strings. execve needs each array to end in a null pointer.
  std::vector<char*> argv, envp;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], STDOUT_FILENO);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, STDERR_FILENO);
    close(pipefd[0]);
    close(pipefd[1]);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied from
    // the parent, and the caller sees exit code 127.
    _exit(127);
  }
  // While the parent held this write end, its reads would never reach end of file after the child
  // exits.
  close(pipefd[1]);
  *out_fd = pipefd[0];
  return pid;
}

// Waits for the child to end; -1 after the time-out.
int WaitExit(pid_t pid, std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // A child ended by a signal is reported as 128 plus the signal number, so SIGKILL (9) gives
    // 137.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

std::string TempPath(const char* stem) {
  static int counter = 0;
  return "/tmp/solvane-server-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" + stem;
}

}  // namespace

std::string ServerProgram() { return std::string(SOLVANE_BIN_DIR) + "/solvane-server"; }

bool ServerBuilt() { return access(ServerProgram().c_str(), X_OK) == 0; }

RunResult RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  RunResult result;
  std::string err_path = TempPath("err");
  int out_fd = -1;
  pid_t pid = Spawn(args, env, &out_fd, err_path);
  if (pid < 0) return result;
  char buf[4096];
  for (;;) {
    pollfd p{out_fd, POLLIN, 0};
    // The 30 s limit applies to each silent stretch, not to the whole run, since every piece of
    // output starts it again.
    if (poll(&p, 1, 30000) <= 0) break;
    ssize_t n = read(out_fd, buf, sizeof buf);
    if (n <= 0) break;
    result.out.append(buf, static_cast<size_t>(n));
  }
  close(out_fd);
  result.exit_code = WaitExit(pid, std::chrono::seconds(30));
  // Still running after the wait: kill and reap it, leaving exit_code at -1.
  if (result.exit_code == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  result.err = ReadFile(err_path);
  unlink(err_path.c_str());
  return result;
}

ServerProcess::ServerProcess(const std::vector<std::string>& args, const std::vector<std::string>& env)
    : err_path_(TempPath("server-err")) {
  pid_ = Spawn(args, env, &out_fd_, err_path_);
  if (pid_ < 0) return;
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  char buf[512];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{out_fd_, POLLIN, 0};
    if (poll(&p, 1, 100) < 0) break;
    if (p.revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(out_fd_, buf, sizeof buf);
      if (n <= 0) break;  // exited
      out.append(buf, static_cast<size_t>(n));
      // The line may arrive in several reads, so the search covers everything gathered so far.
      size_t nl = out.find('\n');
      if (nl != std::string::npos) {
        line_ = out.substr(0, nl);
        const std::string prefix = "listening on ";
        // Any other first line leaves url_ empty, so started() is false.
        if (line_.rfind(prefix, 0) == 0) url_ = line_.substr(prefix.size());
        break;
      }
    }
  }
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    if (Terminate() == -1) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (out_fd_ >= 0) close(out_fd_);
  unlink(err_path_.c_str());
}

int ServerProcess::Terminate() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int code = WaitExit(pid_, std::chrono::seconds(15));
  // After a time-out pid_ stays set, so the destructor can still kill the child.
  if (code != -1) pid_ = -1;
  return code;
}

void ServerProcess::Signal(int signo) {
  if (pid_ > 0) kill(pid_, signo);
}

void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string ServerProcess::Stderr() const { return ReadFile(err_path_); }

}  // namespace testing_support
