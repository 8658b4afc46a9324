/*
 * Writes and parses the bundle container on plain bytes. BuildBundle makes one pass to check names
 * and size the index, a second to write the records and a third to append the data, because the
 * first data offset depends on the size of the whole index. Reading goes header first, since its
 * index size tells the caller how many bytes ParseBundleIndex needs. The parsers check lengths
 * against the bytes that are left before using them, and report trouble as nullopt plus an error
 * text.
 */
#include "engine/assets/bundle_format.h"

#include <cstring>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

namespace engine {
namespace {

constexpr char kMagic[8] = {'S', 'V', 'B', 'U', 'N', 'D', 'L', '1'};
constexpr uint32_t kFormatVersion = 1;
// Offset, size and name length: 18 bytes in each record before the name itself.
constexpr size_t kRecordFixedBytes = 8 + 8 + 2;

void PutU16(std::string& out, uint16_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// Starts at the highest byte and shifts down, so the host's byte order does not matter: bytes 2c
// 01 give (0x01 << 8) | 0x2c = 300.
uint64_t GetLe(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

const BundleEntry* BundleIndex::Find(std::string_view name) const {
  for (const auto& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

std::string BuildBundle(const std::vector<BundleInput>& files) {
  std::set<std::string_view> names;
  uint64_t indexBytes = 0;
  for (const auto& f : files) {
    // The name length is stored in 16 bits, so a longer name would lose its upper bits in the cast
    // below.
    if (f.name.empty() || f.name.size() > 0xffff) throw std::invalid_argument("bundle entry name is empty or too long");
    if (!names.insert(f.name).second) throw std::invalid_argument("bundle entry '" + f.name + "' appears twice");
    indexBytes += kRecordFixedBytes + f.name.size();
  }
  if (files.size() > 0xffffffffu) throw std::invalid_argument("too many bundle entries");
  // Data starts right after the index. One file named "a" with 5 bytes has a 19-byte index, so its
  // data sits at 24 + 19 = 43 and the bundle ends at 48.
  uint64_t offset = kBundleHeaderSize + indexBytes;
  std::string out;
  out.append(kMagic, sizeof kMagic);
  PutU32(out, kFormatVersion);
  PutU32(out, static_cast<uint32_t>(files.size()));
  PutU64(out, indexBytes);
  for (const auto& f : files) {
    PutU64(out, offset);
    PutU64(out, f.bytes.size());
    PutU16(out, static_cast<uint16_t>(f.name.size()));
    out += f.name;
    offset += f.bytes.size();
  }
  for (const auto& f : files) out.append(f.bytes.data(), f.bytes.size());
  return out;
}

std::optional<BundleHeader> ParseBundleHeader(const void* header, uint64_t fileSize, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<BundleHeader> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (fileSize < kBundleHeaderSize) return fail(fmt::format("{} bytes is too short for a bundle", fileSize));
  const auto* p = static_cast<const unsigned char*>(header);
  if (std::memcmp(p, kMagic, sizeof kMagic) != 0) return fail("not a bundle (wrong magic; scrambled with another key?)");
  uint32_t version = static_cast<uint32_t>(GetLe(p + 8, 4));
  if (version != kFormatVersion) return fail(fmt::format("bundle format {} is not supported", version));
  BundleHeader h;
  h.entryCount = static_cast<uint32_t>(GetLe(p + 12, 4));
  h.indexBytes = GetLe(p + 16, 8);
  // The length test above keeps this subtraction from wrapping below zero.
  if (h.indexBytes > fileSize - kBundleHeaderSize) return fail("the bundle index runs past the end of the file (truncated?)");
  // Bounds the count before ParseBundleIndex reserves memory for it: a 40-byte index has room for
  // at most 40 / 18 = 2 records.
  if (h.entryCount > h.indexBytes / kRecordFixedBytes) return fail("the bundle index is too small for its entry count");
  return h;
}

std::optional<BundleIndex> ParseBundleIndex(const BundleHeader& header, const void* index, uint64_t fileSize,
                                            std::string* error) {
  auto fail = [&](std::string why) -> std::optional<BundleIndex> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  const auto* p = static_cast<const unsigned char*>(index);
  const uint64_t dataStart = kBundleHeaderSize + header.indexBytes;
  BundleIndex out;
  out.entries.reserve(header.entryCount);
  std::set<std::string> names;
  uint64_t at = 0;
  for (uint32_t i = 0; i < header.entryCount; ++i) {
    // The checks in this loop keep at from passing indexBytes, so the difference cannot wrap.
    if (header.indexBytes - at < kRecordFixedBytes) return fail(fmt::format("bundle index entry {} is cut short", i));
    BundleEntry e;
    e.offset = GetLe(p + at, 8);
    e.size = GetLe(p + at + 8, 8);
    uint64_t nameLength = GetLe(p + at + 16, 2);
    at += kRecordFixedBytes;
    if (nameLength == 0 || header.indexBytes - at < nameLength) return fail(fmt::format("bundle index entry {} has a bad name", i));
    e.name.assign(reinterpret_cast<const char*>(p + at), nameLength);
    at += nameLength;
    // Comparing the size with what is left after the offset avoids the sum offset + size, which
    // could overflow 64 bits. In a 48-byte file, offset 43 allows a size up to 5, and an empty
    // entry may sit at offset 48.
    if (e.offset < dataStart || e.offset > fileSize || e.size > fileSize - e.offset) {
      return fail(fmt::format("bundle entry '{}' lies outside the file (truncated?)", e.name));
    }
    if (!names.insert(e.name).second) return fail(fmt::format("bundle entry '{}' appears twice", e.name));
    out.entries.push_back(std::move(e));
  }
  // Leftover bytes mean that the entry count and the index size disagree, so the index is refused
  // although each record parsed.
  if (at != header.indexBytes) return fail("the bundle index has bytes left over");
  return out;
}

std::optional<BundleIndex> ParseBundleBytes(std::string_view plain, std::string* error) {
  if (plain.size() < kBundleHeaderSize) {
    if (error) *error = fmt::format("{} bytes is too short for a bundle", plain.size());
    return std::nullopt;
  }
  auto header = ParseBundleHeader(plain.data(), plain.size(), error);
  if (!header) return std::nullopt;
  return ParseBundleIndex(*header, plain.data() + kBundleHeaderSize, plain.size(), error);
}

}  // namespace engine
