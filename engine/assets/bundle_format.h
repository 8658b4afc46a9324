#pragma once
// The bundle container: a header, an index of entries and the entries' bytes, back to back.
// All integers are little-endian; offsets count from the start of the file.
//
//   offset 0   8 bytes   magic "SVBUNDL1"
//          8   u32       format version (1 or 2)
//         12   u32       entry count N
//         16   u64       index size in bytes (I)
//         24   I bytes   N records
//     24 + I   ...       entry data
//
// A format 1 record is u64 offset, u64 size, u16 name length, name (UTF-8); the entry is
// stored as it is. A format 2 record is u64 offset, u64 stored size, u64 plain size, u8 codec,
// u16 name length, name: each entry is compressed on its own (so one entry is read without
// the others), and an entry that would not shrink is stored as it is (codec 0).
//
// On disk the whole file is scrambled (engine/assets/scramble.h); these functions work on
// plain bytes. An entry's name is its path inside the package ("config/RoleConfig.json").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr size_t kBundleHeaderSize = 24;
// The format BuildBundle writes; readers take every format up to it.
inline constexpr uint32_t kBundleFormat = 2;
// The largest plain entry a reader accepts: a bigger declared size is refused before any
// memory is taken for it (a damaged or hostile index cannot ask for gigabytes).
inline constexpr uint64_t kMaxBundleEntryPlainBytes = 256ull << 20;
// The compression level of the packer: pack time matters little, download size does.
inline constexpr int kBundleZstdLevel = 19;

enum class BundleCodec : uint8_t {
  Stored = 0,  // the bytes as they are
  Zstd = 1,    // one zstd frame holding the plain bytes
};

struct BundleEntry {
  std::string name;
  uint64_t offset = 0;
  uint64_t size = 0;       // bytes as stored in the file
  uint64_t plainSize = 0;  // bytes once decoded (equal to size when stored)
  BundleCodec codec = BundleCodec::Stored;
};

struct BundleIndex {
  uint32_t format = kBundleFormat;
  std::vector<BundleEntry> entries;  // in file order
  // The entry of that name, or nullptr.
  const BundleEntry* Find(std::string_view name) const;
};

struct BundleInput {
  std::string name;
  std::string_view bytes;
};

// The plain bytes of a format 2 bundle holding `files` in the given order, each entry
// compressed at `zstdLevel` unless that would not make it smaller. Names must be unique,
// non-empty and shorter than 64 KiB, and an entry at most kMaxBundleEntryPlainBytes
// (std::invalid_argument otherwise).
std::string BuildBundle(const std::vector<BundleInput>& files, int zstdLevel = kBundleZstdLevel);

// The same files as a format 1 bundle (nothing compressed), the layout older packages have.
std::string BuildFormat1Bundle(const std::vector<BundleInput>& files);

// Reads the header (the first kBundleHeaderSize plain bytes) of a file of `fileSize` bytes
// and returns the index size; nullopt with `error` set when it is not a bundle of ours or
// does not fit the file.
struct BundleHeader {
  uint32_t format = kBundleFormat;
  uint32_t entryCount = 0;
  uint64_t indexBytes = 0;
};
std::optional<BundleHeader> ParseBundleHeader(const void* header, uint64_t fileSize, std::string* error);

// Reads the index (the `header.indexBytes` plain bytes after the header). Every entry must
// lie inside the file after the index, name a known codec and a plain size within
// kMaxBundleEntryPlainBytes, and names must be unique.
std::optional<BundleIndex> ParseBundleIndex(const BundleHeader& header, const void* index,
                                            uint64_t fileSize, std::string* error);

// Both steps over a whole plain bundle held in memory.
std::optional<BundleIndex> ParseBundleBytes(std::string_view plain, std::string* error);

// The plain bytes of `entry` from its `stored` bytes (unscrambled). nullopt with `error` set
// when they do not decode to exactly `entry.plainSize` bytes ("... is damaged", "... holds
// 10 bytes, its index says 12").
std::optional<std::string> DecodeBundleEntry(const BundleEntry& entry, std::string_view stored, std::string* error);

// Decodes the entry of that name from a whole plain bundle held in memory.
std::optional<std::string> ReadBundleEntry(std::string_view plain, const BundleIndex& index, std::string_view name,
                                           std::string* error);

}  // namespace engine
