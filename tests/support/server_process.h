#pragma once
// Runs the solvane-server program as a child process: a server that is waited for until it
// prints "listening on ...", or a command (admin) run to completion.
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

// The built program (build/bin/solvane-server).
std::string ServerProgram();
// Whether that program has been built (tests that need it skip otherwise).
bool ServerBuilt();

struct RunResult {
  int exit_code = -1;  // -1 when it did not end within the time-out
  std::string out;
  std::string err;
};

// Runs the program with `args` (and extra "NAME=value" environment entries) and waits.
RunResult RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

class ServerProcess {
 public:
  // Starts the server and waits up to 15 s for its listening line.
  explicit ServerProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool started() const { return !url_.empty(); }
  const std::string& url() const { return url_; }
  const std::string& listening_line() const { return line_; }
  pid_t pid() const { return pid_; }  // -1 once it has ended
  // Sends SIGTERM and waits (15 s at most); returns the exit code, or -1.
  int Terminate();
  // Sends `signo` (SIGHUP, say) without waiting.
  void Signal(int signo);
  // Kills the process at once (SIGKILL) and reaps it.
  void Kill();
  // What the process wrote to stderr so far.
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string err_path_;
  std::string line_;
  std::string url_;
};

}  // namespace testing_support
