#pragma once
// Synthesised speech kept on disk, one MP3 file per (text, voice, pitch), named by the SHA-256
// of the three, least recently used files removed beyond a size cap. The index lives in
// memory and is rebuilt from the folder at start (by modification time). Safe from any thread.
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace server::speech {

class SpeechCache {
 public:
  // Creates `folder` when missing; leftovers of interrupted writes are removed. Throws
  // std::runtime_error when the folder cannot be created.
  SpeechCache(std::string folder, int64_t max_bytes);

  static std::string KeyOf(const std::string& text, const std::string& voice, int pitch);

  // The stored MP3, or nothing. A hit counts as a use.
  std::optional<std::string> Get(const std::string& key);
  // Stores (replacing) and evicts the least recently used files beyond the cap. A clip larger
  // than the cap is not kept. Failures are logged; the cache then simply misses.
  void Put(const std::string& key, const std::string& mp3);

  int64_t bytes() const;
  size_t entries() const;
  const std::string& folder() const { return folder_; }

 private:
  struct Entry {
    int64_t size = 0;
    std::list<std::string>::iterator use;  // position in `lru_` (front = most recent)
  };
  std::string PathOf(const std::string& key) const;
  void EvictLocked();

  std::string folder_;
  int64_t max_bytes_;
  mutable std::mutex mu_;
  std::list<std::string> lru_;
  std::unordered_map<std::string, Entry> entries_;
  int64_t bytes_ = 0;
  uint64_t tmp_counter_ = 0;
};

}  // namespace server::speech
