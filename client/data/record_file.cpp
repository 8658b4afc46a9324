#include "client/data/record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/file_io.h"

namespace solvane {
namespace fs = std::filesystem;

namespace {
bool NeedsEncoding(std::string_view name) {
  if (name.empty()) return true;
  if (name.find("..") != std::string_view::npos) return true;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0' || c == '%') return true;
  return false;
}

bool KeptAsIs(unsigned char c) {
  return c >= 0x20 && c != 0x7F && c != '/' && c != '\\' && c != '%' && c != '.';
}

std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}
}  // namespace

std::string RecordFileName(std::string_view roleName) {
  if (!NeedsEncoding(roleName)) return std::string(roleName);
  if (roleName.empty()) return "%";
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(roleName.size() * 3);
  for (char ch : roleName) {
    auto c = static_cast<unsigned char>(ch);
    if (KeptAsIs(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::optional<std::string> StageRecordFile(const std::string& path, std::string_view text, std::string& error) {
  fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) {
    error = "cannot create " + target.parent_path().string() + ": " + ec.message();
    return std::nullopt;
  }
  std::string staged = path + ".tmp";
  int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = ErrnoText("cannot create", staged);
    return std::nullopt;
  }
  const char* p = text.data();
  size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = ErrnoText("cannot write", staged);
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) {
    error = ErrnoText("cannot flush", staged);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = ErrnoText("cannot close", staged);
    ok = false;
  }
  if (!ok) {
    ::unlink(staged.c_str());
    return std::nullopt;
  }
  return staged;
}

bool CommitRecordFile(const std::string& stagedPath, const std::string& path, std::string& error) {
  if (::rename(stagedPath.c_str(), path.c_str()) != 0) {
    error = ErrnoText("cannot rename " + stagedPath + " to", path);
    ::unlink(stagedPath.c_str());
    return false;
  }
  engine::SyncFolder(fs::path(path).parent_path().string());
  return true;
}

bool WriteRecordFile(const std::string& path, std::string_view text, std::string& error) {
  auto staged = StageRecordFile(path, text, error);
  return staged && CommitRecordFile(*staged, path, error);
}

RecordFileText ReadRecordFile(const std::string& path) {
  RecordFileText result;
  std::error_code ec;
  if (!fs::exists(path, ec)) return result;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.state = RecordFileText::State::Unreadable;
    return result;
  }
  std::ostringstream s;
  s << in.rdbuf();
  result.text = s.str();
  result.state = result.text.empty() ? RecordFileText::State::Empty : RecordFileText::State::Text;
  return result;
}

std::string SetRecordFileAside(const std::string& path) { return engine::MoveFileAside(path, ".unreadable"); }

bool DeleteRecordFile(const std::string& path, std::string& error) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return true;
  if (!fs::remove(path, ec) || ec) {
    error = "cannot delete " + path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace solvane
