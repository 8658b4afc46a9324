#include "engine/core/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fmt/format.h>

namespace engine {
namespace {
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
int& Fd() {
  static int fd = -1;
  return fd;
}
}  // namespace

FolderLock::Outcome FolderLock::Acquire(const std::string& folder, std::string* error) {
  std::lock_guard lock(Mutex());
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string path = (std::filesystem::path(folder) / "app.lock").string();
  // Close-on-exec: a program the app starts never holds the folder, and a relaunch that
  // replaces the process lets go of it before the new run takes it.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = fmt::format("cannot open {}: {}", path, std::strerror(errno));
    return Outcome::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK) return Outcome::HeldByAnother;
    if (error) *error = fmt::format("cannot lock {}: {}", path, std::strerror(why));
    return Outcome::Failed;
  }
  if (Fd() >= 0) ::close(Fd());
  Fd() = fd;
  return Outcome::Acquired;
}

void FolderLock::Release() {
  std::lock_guard lock(Mutex());
  if (Fd() >= 0) ::close(Fd());
  Fd() = -1;
}

bool FolderLock::Held() {
  std::lock_guard lock(Mutex());
  return Fd() >= 0;
}

}  // namespace engine
