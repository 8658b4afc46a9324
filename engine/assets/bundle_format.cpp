#include "engine/assets/bundle_format.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>

#include <fmt/format.h>
#include <zstd.h>

namespace engine {
namespace {

constexpr char kMagic[8] = {'S', 'V', 'B', 'U', 'N', 'D', 'L', '1'};
// Fixed bytes of an index record (before its name), by format.
constexpr size_t kFormat1RecordBytes = 8 + 8 + 2;
constexpr size_t kFormat2RecordBytes = 8 + 8 + 8 + 1 + 2;
// Entries from this size are first tried at the fastest level (see BuildBundle).
constexpr size_t kProbeFromBytes = 16 * 1024;
size_t RecordFixedBytes(uint32_t format) { return format == 1 ? kFormat1RecordBytes : kFormat2RecordBytes; }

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

struct CompressorFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DecompressorFree {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// One decompression context per thread (the asset workers decode in parallel).
ZSTD_DCtx* ThreadDecompressor() {
  thread_local std::unique_ptr<ZSTD_DCtx, DecompressorFree> context(ZSTD_createDCtx());
  return context.get();
}

void CheckInputs(const std::vector<BundleInput>& files) {
  std::set<std::string_view> names;
  for (const auto& f : files) {
    if (f.name.empty() || f.name.size() > 0xffff) throw std::invalid_argument("bundle entry name is empty or too long");
    if (!names.insert(f.name).second) throw std::invalid_argument("bundle entry '" + f.name + "' appears twice");
    if (f.bytes.size() > kMaxBundleEntryPlainBytes) {
      throw std::invalid_argument(fmt::format("bundle entry '{}' is {} bytes, more than a bundle entry may hold ({})", f.name,
                                              f.bytes.size(), kMaxBundleEntryPlainBytes));
    }
  }
  if (files.size() > 0xffffffffu) throw std::invalid_argument("too many bundle entries");
}

// Header, index and data of a bundle whose entries are already encoded.
struct EncodedEntry {
  const BundleInput* input = nullptr;
  std::string compressed;  // empty when stored as is
  BundleCodec codec = BundleCodec::Stored;
  std::string_view Stored() const { return codec == BundleCodec::Stored ? input->bytes : std::string_view(compressed); }
};

std::string Assemble(uint32_t format, const std::vector<EncodedEntry>& entries) {
  uint64_t indexBytes = 0;
  for (const auto& e : entries) indexBytes += RecordFixedBytes(format) + e.input->name.size();
  uint64_t offset = kBundleHeaderSize + indexBytes;
  std::string out;
  out.append(kMagic, sizeof kMagic);
  PutU32(out, format);
  PutU32(out, static_cast<uint32_t>(entries.size()));
  PutU64(out, indexBytes);
  for (const auto& e : entries) {
    const std::string_view stored = e.Stored();
    PutU64(out, offset);
    PutU64(out, stored.size());
    if (format >= 2) {
      PutU64(out, e.input->bytes.size());
      out.push_back(static_cast<char>(e.codec));
    }
    PutU16(out, static_cast<uint16_t>(e.input->name.size()));
    out += e.input->name;
    offset += stored.size();
  }
  for (const auto& e : entries) out.append(e.Stored());
  return out;
}

}  // namespace

const BundleEntry* BundleIndex::Find(std::string_view name) const {
  for (const auto& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

std::string BuildBundle(const std::vector<BundleInput>& files, int zstdLevel) {
  CheckInputs(files);
  std::unique_ptr<ZSTD_CCtx, CompressorFree> compressor(ZSTD_createCCtx());
  if (!compressor) throw std::runtime_error("cannot create a zstd compressor");
  // Each frame records its plain size (checked against the index) and a checksum of the
  // plain bytes, so a damaged entry is refused even where the file's hash was not checked.
  ZSTD_CCtx_setParameter(compressor.get(), ZSTD_c_contentSizeFlag, 1);
  ZSTD_CCtx_setParameter(compressor.get(), ZSTD_c_checksumFlag, 1);
  std::vector<EncodedEntry> entries;
  entries.reserve(files.size());
  for (const auto& f : files) {
    EncodedEntry e;
    e.input = &f;
    if (!f.bytes.empty()) {
      e.compressed.resize(ZSTD_compressBound(f.bytes.size()));
      auto compress = [&](int level) {
        ZSTD_CCtx_setParameter(compressor.get(), ZSTD_c_compressionLevel, level);
        size_t n = ZSTD_compress2(compressor.get(), e.compressed.data(), e.compressed.size(), f.bytes.data(), f.bytes.size());
        if (ZSTD_isError(n)) throw std::runtime_error(fmt::format("cannot compress '{}': {}", f.name, ZSTD_getErrorName(n)));
        return n;
      };
      // Already-compressed data (PNG, JPEG) is found out by the fastest level first; the slow
      // high level runs only where it can pay off.
      size_t n = f.bytes.size();
      if (f.bytes.size() < kProbeFromBytes || compress(1) < f.bytes.size() - f.bytes.size() / 32) n = compress(zstdLevel);
      e.compressed.resize(std::min(n, e.compressed.size()));
      if (n < f.bytes.size()) {
        e.codec = BundleCodec::Zstd;
      } else {
        e.compressed.clear();
      }
    }
    entries.push_back(std::move(e));
  }
  return Assemble(kBundleFormat, entries);
}

std::string BuildFormat1Bundle(const std::vector<BundleInput>& files) {
  CheckInputs(files);
  std::vector<EncodedEntry> entries;
  for (const auto& f : files) entries.push_back(EncodedEntry{&f, {}, BundleCodec::Stored});
  return Assemble(1, entries);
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
  if (version < 1 || version > kBundleFormat) {
    return fail(fmt::format("bundle format {} is not supported (this app reads 1 to {})", version, kBundleFormat));
  }
  BundleHeader h;
  h.format = version;
  h.entryCount = static_cast<uint32_t>(GetLe(p + 12, 4));
  h.indexBytes = GetLe(p + 16, 8);
  if (h.indexBytes > fileSize - kBundleHeaderSize) return fail("the bundle index runs past the end of the file (truncated?)");
  if (h.entryCount > h.indexBytes / RecordFixedBytes(version)) return fail("the bundle index is too small for its entry count");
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
  const size_t recordBytes = RecordFixedBytes(header.format);
  BundleIndex out;
  out.format = header.format;
  out.entries.reserve(header.entryCount);
  std::set<std::string> names;
  uint64_t at = 0;
  for (uint32_t i = 0; i < header.entryCount; ++i) {
    if (header.indexBytes - at < recordBytes) return fail(fmt::format("bundle index entry {} is cut short", i));
    BundleEntry e;
    e.offset = GetLe(p + at, 8);
    e.size = GetLe(p + at + 8, 8);
    e.plainSize = e.size;
    uint64_t codec = 0;
    if (header.format >= 2) {
      e.plainSize = GetLe(p + at + 16, 8);
      codec = p[at + 24];
    }
    uint64_t nameLength = GetLe(p + at + recordBytes - 2, 2);
    at += recordBytes;
    if (nameLength == 0 || header.indexBytes - at < nameLength) return fail(fmt::format("bundle index entry {} has a bad name", i));
    e.name.assign(reinterpret_cast<const char*>(p + at), nameLength);
    at += nameLength;
    if (e.offset < dataStart || e.offset > fileSize || e.size > fileSize - e.offset) {
      return fail(fmt::format("bundle entry '{}' lies outside the file (truncated?)", e.name));
    }
    if (codec > static_cast<uint64_t>(BundleCodec::Zstd)) {
      return fail(fmt::format("bundle entry '{}' has an unknown codec {}", e.name, codec));
    }
    e.codec = static_cast<BundleCodec>(codec);
    if (e.plainSize > kMaxBundleEntryPlainBytes) {
      return fail(fmt::format("bundle entry '{}' claims {} plain bytes, more than an entry may hold ({})", e.name, e.plainSize,
                              kMaxBundleEntryPlainBytes));
    }
    if (e.codec == BundleCodec::Stored && e.plainSize != e.size) {
      return fail(fmt::format("bundle entry '{}' is stored as is but its sizes differ ({} and {})", e.name, e.size, e.plainSize));
    }
    if (!names.insert(e.name).second) return fail(fmt::format("bundle entry '{}' appears twice", e.name));
    out.entries.push_back(std::move(e));
  }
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

std::optional<std::string> DecodeBundleEntry(const BundleEntry& entry, std::string_view stored, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<std::string> {
    if (error) *error = fmt::format("bundle entry '{}' {}", entry.name, why);
    return std::nullopt;
  };
  if (stored.size() != entry.size) return fail(fmt::format("holds {} bytes, its index says {}", stored.size(), entry.size));
  if (entry.plainSize > kMaxBundleEntryPlainBytes) {
    return fail(fmt::format("claims {} plain bytes, more than an entry may hold ({})", entry.plainSize, kMaxBundleEntryPlainBytes));
  }
  switch (entry.codec) {
    case BundleCodec::Stored:
      if (entry.plainSize != stored.size()) return fail(fmt::format("is {} bytes, its index says {}", stored.size(), entry.plainSize));
      return std::string(stored);
    case BundleCodec::Zstd: {
      const unsigned long long declared = ZSTD_getFrameContentSize(stored.data(), stored.size());
      if (declared == ZSTD_CONTENTSIZE_ERROR) return fail("is damaged (not a zstd frame)");
      if (declared == ZSTD_CONTENTSIZE_UNKNOWN) return fail("is damaged (its zstd frame does not record its size)");
      if (declared != entry.plainSize) {
        return fail(fmt::format("decodes to {} bytes, its index says {} (damaged)", declared, entry.plainSize));
      }
      const size_t frame = ZSTD_findFrameCompressedSize(stored.data(), stored.size());
      if (ZSTD_isError(frame)) return fail(fmt::format("is damaged ({})", ZSTD_getErrorName(frame)));
      if (frame != stored.size()) return fail(fmt::format("has {} bytes after its zstd frame (damaged)", stored.size() - frame));
      ZSTD_DCtx* decompressor = ThreadDecompressor();
      if (!decompressor) return fail("cannot be decoded: no zstd decompressor");
      std::string plain(entry.plainSize, '\0');
      const size_t n = ZSTD_decompressDCtx(decompressor, plain.data(), plain.size(), stored.data(), stored.size());
      if (ZSTD_isError(n)) return fail(fmt::format("is damaged ({})", ZSTD_getErrorName(n)));
      if (n != entry.plainSize) return fail(fmt::format("decodes to {} bytes, its index says {} (damaged)", n, entry.plainSize));
      return plain;
    }
  }
  return fail("has an unknown codec");
}

std::optional<std::string> ReadBundleEntry(std::string_view plain, const BundleIndex& index, std::string_view name,
                                           std::string* error) {
  const BundleEntry* e = index.Find(name);
  if (!e) {
    if (error) *error = fmt::format("the bundle has no entry {}", name);
    return std::nullopt;
  }
  if (e->offset > plain.size() || e->size > plain.size() - e->offset) {
    if (error) *error = fmt::format("bundle entry '{}' lies outside the file (truncated?)", e->name);
    return std::nullopt;
  }
  return DecodeBundleEntry(*e, plain.substr(e->offset, e->size), error);
}

}  // namespace engine
