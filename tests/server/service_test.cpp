// solvane-server as a system service: readiness and stop notices to the service manager, the
// version, and private files.
#include <gtest/gtest.h>

#include <filesystem>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "server/support/server_process.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

// A datagram socket standing in for the service manager's notification socket.
class NotifySocket {
 public:
  // Binding happens in the constructor so that the socket exists before a test starts the server.
  // A datagram sent to a path nobody has bound fails at once, while one sent to a bound socket
  // waits in the kernel until Next() reads it.
  explicit NotifySocket(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy() adds no NUL; the last byte, left zero by `address{}`, ends the path.
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~NotifySocket() {
    if (fd_ >= 0) close(fd_);
    // Closing a Unix socket leaves its name in the file system.
    unlink(path_.c_str());
  }
  bool bound() const { return bound_; }
  // The next notice, or "" when none arrives within `ms`.
  std::string Next(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return {};
    char buffer[256];
    // One recv takes one whole datagram, so two queued notices never run together.
    ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST(Service, TellsTheServiceManagerWhenReadyAndWhenStopping) {
  TempDir data;
  NotifySocket manager(data.File("notify"));
  ASSERT_TRUE(manager.bound());
  ServerProcess server({"--listen", "127.0.0.1:0", "--data", data.path()},
                       {"SOLVANE_SERVER_ACCESS_LOG=off", "NOTIFY_SOCKET=" + data.File("notify")});
  ASSERT_TRUE(server.started()) << server.Stderr();
  EXPECT_EQ(manager.Next(5000), "READY=1");
  EXPECT_EQ(server.Terminate(), 0) << server.Stderr();
  // The notice is still readable after the process has ended, because it waits in this test's
  // socket.
  EXPECT_EQ(manager.Next(5000), "STOPPING=1");
}

TEST(Service, RunsWithoutAServiceManager) {
  TempDir data;
  ServerProcess server({"--listen", "127.0.0.1:0", "--data", data.path()},
                       {"SOLVANE_SERVER_ACCESS_LOG=off", "NOTIFY_SOCKET=relative/is/ignored"});
  ASSERT_TRUE(server.started()) << server.Stderr();
  EXPECT_EQ(server.Terminate(), 0);
}

TEST(Service, TheDatabaseIsPrivateToTheServiceUser) {
  // The inner scope ends the server before the directory is listed, so no file comes or goes
  // between the listing and stat().
  TempDir data;
  {
    ServerProcess server({"--listen", "127.0.0.1:0", "--data", data.path()}, {"SOLVANE_SERVER_ACCESS_LOG=off"});
    ASSERT_TRUE(server.started()) << server.Stderr();
    EXPECT_EQ(server.Terminate(), 0);
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
    if (entry.path().filename().string().rfind("solvane.db", 0) != 0) continue;
    struct stat st {};
    ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
    // The mask keeps the group and other bits: mode 0600 gives 0, mode 0640 gives 0040 and fails.
    EXPECT_EQ(st.st_mode & 0077, 0u) << entry.path() << " is readable by others";
    ++files;
  }
  // Without this the test would pass when no name matched.
  EXPECT_GT(files, 0);
}

TEST(Service, PrintsItsVersion) {
  RunResult version = RunProgram({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("solvane-server ", 0), 0u) << version.out;
  EXPECT_EQ(version.out.back(), '\n');
}

}  // namespace
}  // namespace server_test
