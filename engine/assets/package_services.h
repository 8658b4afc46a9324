#pragma once
// The three services an app hands to a package (engine/assets/asset_package.h): where
// shipped files are, how bundle bytes are unscrambled, and where the content server is.
// The package calls them from worker threads as well as the main thread, so
// implementations must be safe to call concurrently.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace engine {

// Which package files ship inside the app.
class BuiltinFileQuery {
 public:
  virtual ~BuiltinFileQuery() = default;
  // True when `fileName` of `package` is in the app's built-in copy folder.
  virtual bool IsBuiltinFile(const std::string& package, const std::string& fileName) const = 0;
  // True when the file is delivered by some other channel and read from DeliveryFilePath.
  virtual bool IsDeliveryFile(const std::string& package, const std::string& fileName) const = 0;
  virtual std::string DeliveryFilePath(const std::string& package, const std::string& fileName) const = 0;
};

// Turns stored bundle bytes back into plain bytes, in place. `fileOffset` is where `data`
// starts in the bundle file, so a position-dependent scheme could be used as well.
class BundleScrambling {
 public:
  virtual ~BundleScrambling() = default;
  virtual void Unscramble(void* data, size_t size, uint64_t fileOffset) const = 0;
};

// The content server's addresses of a release file.
class HostLocator {
 public:
  virtual ~HostLocator() = default;
  virtual std::string MainUrl(const std::string& fileName) const = 0;
  virtual std::string FallbackUrl(const std::string& fileName) const = 0;
};

// Built-in files from the "BuildinFileManifest" resource, a JSON object whose "BuildinFiles"
// member lists file names. The file is read once, on the first query, and kept as a set; a
// missing or unreadable list is logged (with its path) and counts as empty. No file is a
// delivery file; asking for a delivery file's path throws std::logic_error.
class GameQueryServices : public BuiltinFileQuery {
 public:
  explicit GameQueryServices(std::string manifestPath);
  bool IsBuiltinFile(const std::string& package, const std::string& fileName) const override;
  bool IsDeliveryFile(const std::string& package, const std::string& fileName) const override;
  std::string DeliveryFilePath(const std::string& package, const std::string& fileName) const override;

 private:
  void Load() const;
  std::string manifestPath_;
  mutable std::once_flag loaded_;
  mutable std::set<std::string> files_;
};

// Every byte XOR-ed with one constant (engine/assets/scramble.h).
class GameDecryptionServices : public BundleScrambling {
 public:
  explicit GameDecryptionServices(uint8_t key) : key_(key) {}
  void Unscramble(void* data, size_t size, uint64_t fileOffset) const override;
  uint8_t key() const { return key_; }

 private:
  uint8_t key_;
};

// A file's main URL is the default host joined with the file name, its fallback URL the
// fallback host joined with it (exactly one '/' between them).
class RemoteServices : public HostLocator {
 public:
  RemoteServices(std::string defaultHost, std::string fallbackHost);
  std::string MainUrl(const std::string& fileName) const override;
  std::string FallbackUrl(const std::string& fileName) const override;

 private:
  std::string defaultHost_, fallbackHost_;
};

// "http://h/a" + "f" and "http://h/a/" + "f" both give "http://h/a/f".
std::string JoinUrl(const std::string& host, const std::string& fileName);

}  // namespace engine
