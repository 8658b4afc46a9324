#pragma once
// The bundle container: a header, an index of entries and the entries' bytes, back to back.
// All integers are little-endian; offsets count from the start of the file.
//
//   offset 0   8 bytes   magic "SVBUNDL1"
//          8   u32       format version (1)
//         12   u32       entry count N
//         16   u64       index size in bytes (I)
//         24   I bytes   N records: u64 offset, u64 size, u16 name length, name (UTF-8)
//     24 + I   ...       entry data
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

struct BundleEntry {
  std::string name;
  uint64_t offset = 0;
  uint64_t size = 0;
};

struct BundleIndex {
  std::vector<BundleEntry> entries;  // in file order
  // The entry of that name, or nullptr.
  const BundleEntry* Find(std::string_view name) const;
};

struct BundleInput {
  std::string name;
  std::string_view bytes;
};

// The plain bytes of a bundle holding `files` in the given order. Names must be unique,
// non-empty and shorter than 64 KiB (std::invalid_argument otherwise).
std::string BuildBundle(const std::vector<BundleInput>& files);

// Reads the header (the first kBundleHeaderSize plain bytes) of a file of `fileSize` bytes
// and returns the index size; nullopt with `error` set when it is not a bundle of ours or
// does not fit the file.
struct BundleHeader {
  uint32_t entryCount = 0;
  uint64_t indexBytes = 0;
};
std::optional<BundleHeader> ParseBundleHeader(const void* header, uint64_t fileSize, std::string* error);

// Reads the index (the `header.indexBytes` plain bytes after the header). Every entry must
// lie inside the file after the index, and names must be unique.
std::optional<BundleIndex> ParseBundleIndex(const BundleHeader& header, const void* index,
                                            uint64_t fileSize, std::string* error);

// Both steps over a whole plain bundle held in memory.
std::optional<BundleIndex> ParseBundleBytes(std::string_view plain, std::string* error);

}  // namespace engine
