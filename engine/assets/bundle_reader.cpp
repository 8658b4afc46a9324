#include "engine/assets/bundle_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "engine/assets/sha256.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

struct FileStamp {
  uint64_t size = 0;
  int64_t modified = 0;
};

// Empty for a missing path, a folder or a failed query; the error_code overloads report these
// without throwing.
std::optional<FileStamp> StampOf(const std::string& path) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) return std::nullopt;
  FileStamp s;
  s.size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  // The tick count is only tested for equality with an earlier stamp, so its unit and epoch do not
  // matter.
  s.modified = fs::last_write_time(path, ec).time_since_epoch().count();
  if (ec) return std::nullopt;
  return s;
}

// Reads `size` bytes at `offset`; false with `error` set on a short read.
bool ReadRange(const std::string& path, uint64_t offset, uint64_t size, std::string& out, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = fmt::format("cannot read {}: {}", path, std::strerror(errno));
    return false;
  }
  out.resize(size);
  // A zero size skips fread, so an empty entry counts as read.
  bool ok = fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 &&
            (size == 0 || std::fread(out.data(), 1, size, f) == size);
  std::fclose(f);
  if (!ok) *error = fmt::format("cannot read {} bytes at {} of {} (cut short?)", size, offset, path);
  return ok;
}

}  // namespace

BundleReader::BundleReader(std::shared_ptr<const BundleScrambling> scrambling) : scrambling_(std::move(scrambling)) {}

// The offset is the piece's place in the file, which lets header, index and entries be unscrambled
// separately.
void BundleReader::Unscramble(std::string& bytes, uint64_t offset) const {
  if (scrambling_) scrambling_->Unscramble(bytes.data(), bytes.size(), offset);
}

bool BundleReader::Verify(const std::string& path, const ManifestBundle& bundle, std::string* error) {
  // Taken before hashing: if a file of another size or time replaces this one meanwhile, the
  // stored stamp will not fit it and the next call hashes again.
  auto stamp = StampOf(path);
  if (!stamp) {
    *error = fmt::format("bundle {} is not on this device ({})", bundle.file, path);
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    auto it = checked_.find(path);
    // The digest is compared as well, since another manifest may expect different contents at the
    // same path.
    if (it != checked_.end() && it->second.size == stamp->size && it->second.modified == stamp->modified &&
        it->second.sha256 == bundle.sha256) {
      return true;
    }
  }
  // Costs nothing next to hashing and gives a clearer message for a file that was cut short.
  if (stamp->size != bundle.size) {
    *error = fmt::format("bundle {} is {} bytes, expected {} (cut short or damaged)", bundle.file, stamp->size, bundle.size);
    return false;
  }
  std::string readError;
  auto digest = Sha256File(path, &readError);
  if (!digest) {
    *error = fmt::format("bundle {}: {}", bundle.file, readError);
    return false;
  }
  if (digest->sha256 != bundle.sha256 || digest->size != bundle.size) {
    *error = fmt::format("bundle {} does not match its SHA-256 (damaged or altered)", bundle.file);
    return false;
  }
  std::lock_guard lock(mutex_);
  // The null index drops the one parsed from an earlier file at this path.
  checked_[path] = Checked{stamp->size, stamp->modified, bundle.sha256, nullptr};
  return true;
}

// Stamps the file without hashing it, so the caller must already have checked its bytes. If the
// file is gone its record goes too, and the next Verify starts afresh.
void BundleReader::Remember(const std::string& path, const ManifestBundle& bundle) {
  auto stamp = StampOf(path);
  std::lock_guard lock(mutex_);
  if (!stamp) {
    checked_.erase(path);
    return;
  }
  checked_[path] = Checked{stamp->size, stamp->modified, bundle.sha256, nullptr};
}

std::shared_ptr<const BundleIndex> BundleReader::IndexOf(const std::string& path, uint64_t fileSize, std::string* error) {
  {
    std::lock_guard lock(mutex_);
    auto it = checked_.find(path);
    if (it != checked_.end() && it->second.index) return it->second.index;
  }
  std::string header;
  // A file under 24 bytes gives a short header, which ParseBundleHeader refuses by fileSize before
  // it touches the bytes.
  if (!ReadRange(path, 0, std::min<uint64_t>(kBundleHeaderSize, fileSize), header, error)) return nullptr;
  Unscramble(header, 0);
  auto parsedHeader = ParseBundleHeader(header.data(), fileSize, error);
  if (!parsedHeader) return nullptr;
  std::string index;
  if (!ReadRange(path, kBundleHeaderSize, parsedHeader->indexBytes, index, error)) return nullptr;
  Unscramble(index, kBundleHeaderSize);
  auto parsed = ParseBundleIndex(*parsedHeader, index.data(), fileSize, error);
  if (!parsed) return nullptr;
  auto shared = std::make_shared<const BundleIndex>(std::move(*parsed));
  std::lock_guard lock(mutex_);
  auto it = checked_.find(path);
  // The record may have been erased while the lock was free; the index is then returned but not
  // kept.
  if (it != checked_.end()) it->second.index = shared;
  return shared;
}

std::optional<std::string> BundleReader::ReadEntry(const std::string& path, const ManifestBundle& bundle,
                                                   const std::string& entry, std::string* error) {
  if (!Verify(path, bundle, error)) return std::nullopt;
  std::string why;
  auto index = IndexOf(path, bundle.size, &why);
  if (!index) {
    *error = fmt::format("bundle {}: {}", bundle.file, why);
    return std::nullopt;
  }
  const BundleEntry* e = index->Find(entry);
  if (!e) {
    *error = fmt::format("bundle {} has no entry {}", bundle.file, entry);
    return std::nullopt;
  }
  std::string bytes;
  if (!ReadRange(path, e->offset, e->size, bytes, &why)) {
    *error = fmt::format("bundle {}: {}", bundle.file, why);
    return std::nullopt;
  }
  Unscramble(bytes, e->offset);
  if (e->codec == BundleCodec::Stored) return bytes;
  auto plain = DecodeBundleEntry(*e, bytes, &why);
  if (!plain) *error = fmt::format("bundle {}: {}", bundle.file, why);
  return plain;
}

}  // namespace engine
