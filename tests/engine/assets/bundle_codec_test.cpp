// Compressed bundle entries: what goes in comes back whatever its kind, older (format 1)
// bundles still read through the app's reader, and a damaged entry is refused with the
// reason instead of handing back wrong bytes or taking unbounded memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/bundle_format.h"
#include "engine/assets/bundle_reader.h"
#include "engine/assets/manifest.h"
#include "engine/assets/package_services.h"
#include "engine/assets/scramble.h"
#include "engine/assets/sha256.h"
#include "tests/engine/assets/package_test_support.h"

using namespace engine;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Bytes no compressor can shrink (a simple generator, fixed seed).
std::string Noise(size_t n) {
  std::string s(n, '\0');
  uint64_t x = 0x9e3779b97f4a7c15ull;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x & 0xff);
  }
  return s;
}

// Text shaped like the package's JSON and SVG: shrinks well.
std::string Markup(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) s += "{\"id\":" + std::to_string(i) + ",\"text\":\"<path d='M0 0L10 " + std::to_string(i % 97) + "'/>\"},\n";
  s.resize(n);
  return s;
}

// Writes `plain` scrambled to `path` and returns the manifest entry that describes it.
ManifestBundle StoreScrambled(const std::string& path, std::string plain, uint8_t key) {
  XorScramble(plain.data(), plain.size(), key);
  WriteFile(path, plain);
  ManifestBundle b;
  b.name = "test";
  b.file = "test.bundle";
  b.size = plain.size();
  b.sha256 = Sha256Hex(plain);
  return b;
}

void SetLe(std::string& s, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Where the first index record's fields sit in a format 2 bundle.
constexpr size_t kRecord = kBundleHeaderSize;
constexpr size_t kStoredSizeAt = kRecord + 8;
constexpr size_t kPlainSizeAt = kRecord + 16;
constexpr size_t kCodecAt = kRecord + 24;

}  // namespace

TEST(BundleCodec, EveryKindOfEntryComesBackAsItWent) {
  struct Case {
    const char* what;
    std::string bytes;
    BundleCodec codec;  // how it is expected to be stored
  };
  const std::vector<Case> cases = {
      {"empty", "", BundleCodec::Stored},
      {"tiny", "{}", BundleCodec::Stored},
      {"incompressible", Noise(50000), BundleCodec::Stored},
      {"large", Markup(1 << 20), BundleCodec::Zstd},
  };
  std::vector<BundleInput> inputs;
  for (const auto& c : cases) inputs.push_back({std::string("entries/") + c.what, c.bytes});
  const std::string plain = BuildBundle(inputs);
  std::string error;
  auto index = ParseBundleBytes(plain, &error);
  ASSERT_TRUE(index) << error;
  EXPECT_EQ(index->format, kBundleFormat);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BundleEntry* e = index->Find(std::string("entries/") + c.what);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->codec, c.codec);
    EXPECT_EQ(e->plainSize, c.bytes.size());
    // An entry never takes more room than its bytes; a compressible one takes much less.
    EXPECT_LE(e->size, c.bytes.size());
    if (c.codec == BundleCodec::Zstd) {
      EXPECT_LT(e->size * 20, c.bytes.size());
    }
    auto back = ReadBundleEntry(plain, *index, e->name, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(*back == c.bytes);
  }
  EXPECT_FALSE(ReadBundleEntry(plain, *index, "entries/none", &error));
  EXPECT_NE(error.find("no entry entries/none"), std::string::npos) << error;
}

TEST(BundleCodec, TheReaderReadsOneEntryByOffsetFromFormat1AndFormat2Files) {
  TempDir dir;
  const std::string big = Markup(200000);
  const std::vector<BundleInput> files = {{"config/A.json", "{\"a\":1}"}, {"chapters/B.json", big}, {"empty.txt", ""}};
  struct Case {
    const char* what;
    std::string plain;
    uint32_t format;
  };
  const std::vector<Case> cases = {
      {"format 1 (an older package)", BuildFormat1Bundle(files), 1},
      {"format 2", BuildBundle(files), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto index = ParseBundleBytes(c.plain, &error);
    ASSERT_TRUE(index) << error;
    EXPECT_EQ(index->format, c.format);
    const std::string path = dir / (std::to_string(c.format) + ".bundle");
    ManifestBundle bundle = StoreScrambled(path, c.plain, 0x6B);
    BundleReader reader(std::make_shared<GameDecryptionServices>(0x6B));
    for (const auto& f : files) {
      auto bytes = reader.ReadEntry(path, bundle, f.name, &error);
      ASSERT_TRUE(bytes) << f.name << ": " << error;
      EXPECT_TRUE(*bytes == f.bytes) << f.name;
    }
  }
  // A format 1 file is exactly the older layout: records without codec or plain size.
  const std::string v1 = BuildFormat1Bundle({{"a", "xyz"}});
  EXPECT_EQ(v1.size(), kBundleHeaderSize + 8 + 8 + 2 + 1 + 3);
  EXPECT_EQ(v1.substr(v1.size() - 3), "xyz");
}

TEST(BundleCodec, DamagedCompressedEntriesAreRefusedWithAReason) {
  const std::string text = Markup(20000);
  const std::string good = BuildBundle({{"config/A.json", text}, {"config/B.json", Markup(9000)}});
  std::string error;
  auto goodIndex = ParseBundleBytes(good, &error);
  ASSERT_TRUE(goodIndex) << error;
  const BundleEntry first = goodIndex->entries[0];
  ASSERT_EQ(first.codec, BundleCodec::Zstd);
  auto with = [&](size_t at, uint64_t v, int bytes) {
    std::string s = good;
    SetLe(s, at, v, bytes);
    return s;
  };
  auto flipped = [&](uint64_t at) {
    std::string s = good;
    s[at] = static_cast<char>(s[at] ^ 0x5a);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* expect;
  };
  const std::vector<Case> cases = {
      {"plain size one larger than the frame holds", with(kPlainSizeAt, text.size() + 1, 8), "its index says 20001"},
      {"plain size smaller than the frame holds", with(kPlainSizeAt, 100, 8), "its index says 100"},
      {"plain size past the bound (a decompression bomb)", with(kPlainSizeAt, 1ull << 40, 8), "more than an entry may hold"},
      {"unknown codec", with(kCodecAt, 7, 1), "unknown codec 7"},
      {"compressed bytes marked as stored", with(kCodecAt, 0, 1), "sizes differ"},
      {"not a zstd frame", flipped(first.offset), "not a zstd frame"},
      {"a byte changed inside the frame", flipped(first.offset + first.size / 2), "damaged"},
      {"frame cut short", with(kStoredSizeAt, first.size - 1, 8), "damaged"},
      {"bytes after the frame", with(kStoredSizeAt, first.size + 1, 8), "after its zstd frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    error.clear();
    auto index = ParseBundleBytes(c.bytes, &error);
    std::optional<std::string> read;
    if (index) read = ReadBundleEntry(c.bytes, *index, "config/A.json", &error);
    EXPECT_FALSE(read) << "decoded " << read->size() << " bytes";
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }

  // Through the app's reader the refusal names the bundle file and the entry; the other
  // entry of the same file still reads.
  TempDir dir;
  const std::string path = dir / "damaged.bundle";
  ManifestBundle bundle = StoreScrambled(path, flipped(first.offset + first.size / 2), 0x6B);
  BundleReader reader(std::make_shared<GameDecryptionServices>(0x6B));
  EXPECT_FALSE(reader.ReadEntry(path, bundle, "config/A.json", &error));
  EXPECT_NE(error.find("test.bundle"), std::string::npos) << error;
  EXPECT_NE(error.find("config/A.json"), std::string::npos) << error;
  auto other = reader.ReadEntry(path, bundle, "config/B.json", &error);
  ASSERT_TRUE(other) << error;
  EXPECT_TRUE(*other == Markup(9000));
}
