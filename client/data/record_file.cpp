/*
 * Turns character names into file names and does the disk work for the record files. A write is
 * staged beside its target and then renamed over it, with the first failing step supplying the
 * error text. Reading reports a state along with the text, so the caller can tell an absent file
 * from an empty or unreadable one and decide whether to set it aside.
 */
#include "client/data/record_file.h"

#include <filesystem>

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

// Stricter than NeedsEncoding: once a name is encoded, every dot and control byte is too, while
// "a.b" alone stays as it is. Bytes from 0x80 up pass, so UTF-8 letters survive.
bool KeptAsIs(unsigned char c) {
  return c >= 0x20 && c != 0x7F && c != '/' && c != '\\' && c != '%' && c != '.';
}

}  // namespace

std::string RecordFileName(std::string_view roleName) {
  if (!NeedsEncoding(roleName)) return std::string(roleName);
  // The loop would give an empty name. A lone "%" cannot clash, as encoding always puts two hex
  // digits after it.
  if (roleName.empty()) return "%";
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(roleName.size() * 3);
  for (char ch : roleName) {
    // Where char is signed, bytes from 0x80 up are negative and would fail the range test in
    // KeptAsIs.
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
  // Also correct without a parent folder, since ec then still holds no error.
  if (ec) {
    error = "cannot create " + target.parent_path().string() + ": " + ec.message();
    return std::nullopt;
  }
  // One fixed temporary name per record: a leftover from a crash is overwritten and moved
  // away by the next write instead of piling up beside the file.
  std::string staged = path + ".tmp";
  if (!engine::WriteFileDurably(staged, text, &error)) return std::nullopt;
  return staged;
}

bool CommitRecordFile(const std::string& stagedPath, const std::string& path, std::string& error) {
  return engine::ReplaceFile(stagedPath, path, &error);
}

bool WriteRecordFile(const std::string& path, std::string_view text, std::string& error) {
  auto staged = StageRecordFile(path, text, error);
  // The commit runs only after a successful stage, so a failed write leaves the old file in place.
  return staged && CommitRecordFile(*staged, path, error);
}

RecordFileText ReadRecordFile(const std::string& path) {
  RecordFileText result;
  std::error_code ec;
  if (!fs::exists(path, ec)) return result;
  auto text = engine::ReadWholeFile(path);
  if (!text) {
    result.state = RecordFileText::State::Unreadable;
    return result;
  }
  result.text = std::move(*text);
  // Tests result.text because *text has just been moved from.
  result.state = result.text.empty() ? RecordFileText::State::Empty : RecordFileText::State::Text;
  return result;
}

std::string SetRecordFileAside(const std::string& path) { return engine::MoveFileAside(path, ".unreadable"); }

bool DeleteRecordFile(const std::string& path, std::string& error) {
  std::error_code ec;
  // An absent file counts as deleted, which lets a removal be repeated.
  if (!fs::exists(path, ec)) return true;
  if (!fs::remove(path, ec) || ec) {
    error = "cannot delete " + path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace solvane
