/*
 * Reads files whole and replaces them by way of a temporary file. WriteFileAtomically picks a
 * unique temporary name, WriteFileDurably fills and flushes it, and ReplaceFile renames it over
 * the target and calls SyncFolder. That order matters: renaming before the data is flushed could
 * leave the final name on incomplete content after a crash.
 */
#include "engine/core/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace engine {
namespace fs = std::filesystem;

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = fmt::format("cannot read {}: {}", path, std::strerror(errno));
    return std::nullopt;
  }
  std::ostringstream out;
  out << in.rdbuf();
  // Only `in` is tested: inserting an empty file's buffer sets failbit on `out`, yet the right
  // result there is an empty string, not an error.
  if (in.bad()) {
    if (error) *error = fmt::format("cannot read {}: read error", path);
    return std::nullopt;
  }
  return std::move(out).str();
}

bool SyncFolder(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool WriteFileDurably(const std::string& tempPath, std::string_view bytes, std::string* error, unsigned mode) {
  int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    if (error) *error = fmt::format("cannot write {}: {}", tempPath, std::strerror(errno));
    return false;
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  bool ok = true;
  // write() may take fewer bytes than asked: with 10 left and 6 written, `p` moves on 6 and the
  // next pass sends the last 4. An interrupted call retries with both unchanged.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The reason is copied now because the close() and unlink() below may overwrite errno.
  std::string why = ok ? std::string() : std::strerror(errno);
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  // The descriptor is closed after a failure too, but a close error counts only when nothing
  // failed earlier, so the first reason is the one reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = std::strerror(errno);
  }
  if (!ok) {
    ::unlink(tempPath.c_str());
    if (error) *error = fmt::format("cannot write {}: {}", tempPath, why);
  }
  return ok;
}

bool ReplaceFile(const std::string& from, const std::string& to, std::string* error) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) {
    if (error) *error = fmt::format("cannot move {} to {}: {}", from, to, ec.message());
    fs::remove(from, ec);
    return false;
  }
  fs::path target(to);
  SyncFolder(target.has_parent_path() ? target.parent_path().string() : std::string("."));
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error, unsigned mode) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // The process id and counter keep concurrent writers of one path off each other's temporary
  // file. Staying in the target's folder lets the rename work within one file system.
  std::string temp = fmt::format("{}.tmp-{}-{}", path, getpid(), counter++);
  std::string why;
  if (!WriteFileDurably(temp, bytes, &why, mode) || !ReplaceFile(temp, path, &why)) {
    if (error) *error = fmt::format("cannot write {}: {}", path, why);
    return false;
  }
  return true;
}

std::string MoveFileAside(const std::string& path, std::string_view suffix, std::string* error) {
  std::error_code ec;
  std::string base = path + std::string(suffix);
  std::string aside = base;
  // symlink_status does not follow links, so even a dangling link counts as taken; rename would
  // otherwise replace it.
  for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) aside = fmt::format("{}.{}", base, n);
  fs::rename(path, aside, ec);
  if (ec) {
    if (error) *error = fmt::format("cannot move {} aside to {}: {}", path, aside, ec.message());
    return {};
  }
  fs::path p(path);
  SyncFolder(p.has_parent_path() ? p.parent_path().string() : std::string("."));
  return aside;
}

}  // namespace engine
