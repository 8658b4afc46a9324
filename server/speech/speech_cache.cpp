/*
 * Keeps clips as files, with an index in memory: a list of keys in order of use, and a map from
 * key to size and list position, so lookup, promotion and removal need no scan. Once the
 * constructor has filled them, the list, the map and the byte total change together under the
 * mutex. Put writes to a temporary name without the lock and renames under it, so Get never sees a
 * half-written clip.
 */
#include "server/speech/speech_cache.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "engine/core/log.h"

namespace server::speech {

namespace fs = std::filesystem;

SpeechCache::SpeechCache(std::string folder, int64_t max_bytes) : folder_(std::move(folder)), max_bytes_(max_bytes) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  // Success is judged by the folder being there, whatever the call above reported.
  if (!fs::is_directory(folder_, ec)) {
    throw std::runtime_error(fmt::format("speech cache {}: cannot create the folder", folder_));
  }
  struct Found {
    std::string key;
    int64_t size;
    fs::file_time_type time;
  };
  std::vector<Found> found;
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    const fs::path& p = entry.path();
    if (p.extension() == ".tmp") {
      fs::remove(p, ec);
      continue;
    }
    if (p.extension() != ".mp3" || !entry.is_regular_file()) continue;
    found.push_back({p.stem().string(), static_cast<int64_t>(entry.file_size(ec)), entry.last_write_time(ec)});
  }
  // Newest first: appending in this order leaves the oldest file at the back, where eviction
  // starts.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.time > b.time; });
  for (const Found& f : found) {
    lru_.push_back(f.key);
    entries_[f.key] = Entry{f.size, std::prev(lru_.end())};
    bytes_ += f.size;
  }
  std::lock_guard lock(mu_);
  EvictLocked();
}

std::string SpeechCache::KeyOf(const std::string& text, const std::string& voice, int pitch) {
  // The text comes last because it may contain newlines. As long as the voice holds none, two
  // different triples cannot give the same material.
  std::string material = fmt::format("{}\n{}\n{}", voice, pitch, text);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(material.data(), material.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  hex.reserve(length * 2);
  // The 32-byte digest becomes 64 hex characters, which are valid in a file name whatever the text
  // contained.
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

std::string SpeechCache::PathOf(const std::string& key) const { return folder_ + "/" + key + ".mp3"; }

std::optional<std::string> SpeechCache::Get(const std::string& key) {
  // Held across the file read, so that an eviction cannot remove the clip between the lookup and
  // the read.
  std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  std::ifstream in(PathOf(key), std::ios::binary);
  std::string data;
  if (in) {
    std::ostringstream buffer;
    buffer << in.rdbuf();
    data = buffer.str();
  }
  if (!in || data.empty()) {
    // Removed or damaged behind our back: forget it.
    bytes_ -= it->second.size;
    lru_.erase(it->second.use);
    entries_.erase(it);
    return std::nullopt;
  }
  // splice moves the node without copying it, so the iterator stored in the entry stays valid.
  lru_.splice(lru_.begin(), lru_, it->second.use);
  return data;
}

void SpeechCache::Put(const std::string& key, const std::string& mp3) {
  // An oversized clip would push out all the others and then itself. An empty one would be taken
  // for a damaged file by Get.
  if (static_cast<int64_t>(mp3.size()) > max_bytes_ || mp3.empty()) return;
  std::string tmp;
  {
    std::lock_guard lock(mu_);
    // The counter gives two threads storing the same key separate temporary files.
    tmp = fmt::format("{}/{}.{}.tmp", folder_, key, ++tmp_counter_);
  }
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(mp3.data(), static_cast<std::streamsize>(mp3.size()));
    // Closed before the check, so that a failure in the last flush is noticed too.
    out.close();
    if (!out) {
      engine::Log::Warning("speech cache: cannot write {}", tmp);
      std::error_code ec;
      fs::remove(tmp, ec);
      return;
    }
  }
  std::lock_guard lock(mu_);
  std::error_code ec;
  fs::rename(tmp, PathOf(key), ec);
  if (ec) {
    engine::Log::Warning("speech cache: cannot store {}: {}", PathOf(key), ec.message());
    fs::remove(tmp, ec);
    return;
  }
  // A replaced clip first gives back its size and list node; otherwise its bytes would be counted
  // twice.
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    bytes_ -= it->second.size;
    lru_.erase(it->second.use);
    entries_.erase(it);
  }
  lru_.push_front(key);
  entries_[key] = Entry{static_cast<int64_t>(mp3.size()), lru_.begin()};
  bytes_ += static_cast<int64_t>(mp3.size());
  EvictLocked();
}

// Requires mu_ to be held. With a cap of 100 and clips of 40, 40 and a new 30, the total of 110
// drops to 70 after the oldest is removed.
void SpeechCache::EvictLocked() {
  while (bytes_ > max_bytes_ && !lru_.empty()) {
    const std::string& oldest = lru_.back();
    auto it = entries_.find(oldest);
    std::error_code ec;
    fs::remove(PathOf(oldest), ec);
    if (it != entries_.end()) {
      bytes_ -= it->second.size;
      entries_.erase(it);
    }
    // Popped last, because `oldest` refers to the string inside this node.
    lru_.pop_back();
  }
}

int64_t SpeechCache::bytes() const {
  std::lock_guard lock(mu_);
  return bytes_;
}

size_t SpeechCache::entries() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

}  // namespace server::speech
