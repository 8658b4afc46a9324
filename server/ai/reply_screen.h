#pragma once
// Screens AI replies against the limited words the content server hosts
// ("Solvane/Release/limitcontent.json": {"contents": [...]}, entries in lower case). A reply
// whose text holds an entry (letter case ignored) is refused. The file is re-read when it
// changes (looked at most once a second); a missing or unreadable file screens nothing and is
// logged once per change.
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace server::ai {

class ReplyScreen {
 public:
  explicit ReplyScreen(std::filesystem::path file);

  // Whether `reply` holds a limited word. Thread-safe.
  bool Refuses(std::string_view reply);

  // The words of a limit-content file's text (lower-cased, empty entries left out); throws
  // std::runtime_error when the text is not such a file.
  static std::vector<std::string> ReadWords(std::string_view text);

 private:
  std::shared_ptr<const std::vector<std::string>> Current();

  std::filesystem::path file_;
  std::mutex mutex_;
  std::shared_ptr<const std::vector<std::string>> words_;
  std::filesystem::file_time_type loaded_time_{};
  bool loaded_once_ = false;
  std::chrono::steady_clock::time_point next_look_{};
};

}  // namespace server::ai
