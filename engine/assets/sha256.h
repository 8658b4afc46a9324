#pragma once
// SHA-256 digests as lower-case hexadecimal text (64 characters). Thread-safe.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Feeds bytes piece by piece; Finish() returns the digest and resets the state.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, size_t size);
  std::string Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::string Sha256Hex(const void* data, size_t size);
inline std::string Sha256Hex(std::string_view bytes) { return Sha256Hex(bytes.data(), bytes.size()); }

// Digest and size of a whole file; nullopt with `error` set ("cannot read <path>: ...").
struct FileDigest {
  std::string sha256;
  uint64_t size = 0;
};
std::optional<FileDigest> Sha256File(const std::string& path, std::string* error);

}  // namespace engine
