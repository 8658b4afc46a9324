/*
 * Remembers which audio belongs to a spoken text and hands out file paths for new clips. Lookup
 * and Store work on the preferences alone, so a stored address may point to a file that is gone;
 * HasLocalFile is the separate check for that. NewClipPath reserves nothing on disk: the caller
 * creates the file.
 */
#include "client/aichat/speech_store.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "engine/core/time.h"
#include "engine/platform/data_folder.h"
#include "engine/prefs/prefs.h"

namespace solvane {

namespace fs = std::filesystem;

std::string SpeechStore::Lookup(const std::string& spokenText) {
  return engine::Prefs::Instance().GetString(spokenText, "");
}

void SpeechStore::Store(const std::string& spokenText, const std::string& address) {
  auto& prefs = engine::Prefs::Instance();
  prefs.SetString(spokenText, address);
  prefs.Save();
}

bool SpeechStore::HasLocalFile(const std::string& address) {
  if (address.empty()) return false;
  std::string lower;
  for (char c : address.substr(0, 4)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "http") return false;
  std::string path = address.rfind("file://", 0) == 0 ? address.substr(7) : address;
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string SpeechStore::Folder() {
  std::string dir = engine::DataFolder::File("voice");
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

std::string SpeechStore::NewClipPath() {
  static int counter = 0;
  engine::DateTime t = engine::WallClock::UtcDateTime();
  std::string dir = Folder();
  for (;;) {
    std::string name = fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}-{:03}-{}.mp3", t.year, t.month, t.day, t.hour, t.minute,
                                   t.second, t.millisecond, ++counter);
    std::string path = (fs::path(dir) / name).string();
    std::error_code ec;
    if (!fs::exists(path, ec)) return path;
  }
}

}  // namespace solvane
