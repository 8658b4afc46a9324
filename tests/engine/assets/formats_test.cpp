// The pieces both the packer and the app rely on: scrambling, the bundle container, the
// manifest, naming rules and the three services.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "engine/assets/bundle_format.h"
#include "engine/assets/manifest.h"
#include "engine/assets/package_files.h"
#include "engine/assets/package_names.h"
#include "engine/assets/package_services.h"
#include "engine/assets/scramble.h"
#include "engine/assets/sha256.h"
#include "tests/engine/assets/package_test_support.h"

using namespace engine;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The result depends only on n, so a test can call this twice and compare the two results, as the
// file digest test does.
std::string Bytes(size_t n) {
  std::string s(n, '\0');
  // The i / 7 term shifts the sequence slowly, so the pattern does not simply repeat every 256
  // bytes as i * 131 alone would. For i = 7 the value is 917 + 1 = 918, which masks to 150.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return s;
}

}  // namespace

TEST(Scramble, XorRoundTripRestoresEveryByteForAnyKeyAndAnySlice) {
  const std::string plain = Bytes(1000);
  // 0x80 and 0xFF have the top bit set, which covers keys that turn negative if they pass through
  // a signed char.
  for (int key : {0x01, 0x6B, 0x80, 0xFF}) {
    SCOPED_TRACE(key);
    std::string stored = plain;
    XorScramble(stored.data(), stored.size(), static_cast<uint8_t>(key));
    EXPECT_NE(stored, plain);
    // The XOR is done on promoted ints, so where char is signed, key 0x80 over a zero byte gives
    // -128. The cast brings it back to 128 before it is compared with the int key.
    for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(stored[i] ^ plain[i]), key) << i;
    // A slice at any offset and of any length unscrambles on its own.
    std::string slice = stored.substr(13, 101);
    // This works only while the scramble ignores a byte's position. A key stream that depended on
    // the offset would need to know that the slice began at 13.
    XorScramble(slice.data(), slice.size(), static_cast<uint8_t>(key));
    EXPECT_EQ(slice, plain.substr(13, 101));
    XorScramble(stored.data(), stored.size(), static_cast<uint8_t>(key));
    EXPECT_EQ(stored, plain);
  }
  // XorScramble does the scrambling and the service undoes it, so the two must agree on the key
  // and on the operation.
  GameDecryptionServices service(0x6B);
  std::string stored = plain;
  XorScramble(stored.data(), stored.size(), 0x6B);
  service.Unscramble(stored.data(), stored.size(), 0);
  EXPECT_EQ(stored, plain);
}

TEST(Sha256, MatchesKnownDigests) {
  // Fixed digests anchor the hash itself. The file check below only shows that Sha256File and
  // Sha256Hex agree with each other.
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  TempDir dir;
  // 3 << 20 is 3,145,728 bytes, so the file is far larger than the short strings above, and its
  // digest must still equal the one taken over the same bytes in memory.
  WriteFile(dir / "f", Bytes(3 << 20));
  std::string error;
  auto digest = Sha256File(dir / "f", &error);
  ASSERT_TRUE(digest) << error;
  EXPECT_EQ(digest->sha256, Sha256Hex(Bytes(3 << 20)));
  EXPECT_EQ(digest->size, 3u << 20);
  EXPECT_FALSE(Sha256File(dir / "missing", &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST(PackageNames, TheVersionFileGivesEachAppTheNewestVersionOfAFormatItReads) {
  struct Case {
    const char* text;
    int maxFormat;
    const char* version;
  };
  // The first line is a bare version, and later lines pair a format number with a version. With
  // limit 2, "3 future" is passed over and "2 new" is taken; with limit 3, "future" wins. A line
  // with an unusable name, a negative format or free text is ignored, which leaves the first line
  // as the answer. Empty text gives an empty version, not an error.
  for (const Case& c : std::vector<Case>{
           {"v1\n", 2, "v1"},
           {"  v1 \r\n", 2, "v1"},
           {"old\n2 new\n", 2, "new"},
           {"old\n2 new\n", 1, "old"},  // what an app reading format 1 only takes
           {"old\n3 future\n2 new\n", 2, "new"},
           {"old\n2 new\n3 future\n", 3, "future"},
           {"old\n2 ../escape\n", 2, "old"},
           {"old\nnotes about it\n\n", 2, "old"},
           {"old\n-2 new\n", 2, "old"},
           {"", 2, ""},
       }) {
    EXPECT_EQ(VersionFromVersionFile(c.text, c.maxFormat), c.version) << c.text << " / " << c.maxFormat;
  }
  // The old version stays on the first line for apps limited to format 1, and the new one follows
  // with its format. With no old version, or one equal to the new, a single bare line is written,
  // which apps of either format take.
  EXPECT_EQ(VersionFileText("old", 2, "new"), "old\n2 new\n");
  EXPECT_EQ(VersionFileText("", 2, "new"), "new\n");
  EXPECT_EQ(VersionFileText("new", 2, "new"), "new\n");
  EXPECT_EQ(VersionFromVersionFile(VersionFileText("old", 2, "new"), 2), "new");
}

TEST(PackageFiles, TheFirstLineComesTrimmedOrTheReasonItCannotBeRead) {
  TempDir dir;
  // An empty file and a blank first line both succeed with an empty string: "\n\nlater" does not
  // skip ahead to "later". Only a file that cannot be read is a failure, as the missing file below
  // shows.
  for (const auto& [text, line] : std::vector<std::pair<std::string, std::string>>{
           {"  1.3.1 \r\nsecond line\n", "1.3.1"}, {"", ""}, {"\n\nlater", ""}, {"\tv2", "v2"}}) {
    WriteFile(dir / "version.txt", text);
    auto read = ReadFirstLine(dir / "version.txt");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, line) << text;
  }
  auto missing = ReadFirstLine(dir / "missing.txt");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("missing.txt"), std::string::npos) << missing.error();
}

TEST(BundleFormat, EntriesComeBackByName) {
  // 70,000 bytes is more than a 16-bit length can hold, so a truncated size or offset would show
  // up here.
  const std::string big = Bytes(70000);
  std::string plain = BuildBundle({{"config/A.json", "{\"a\":1}"}, {"pictures/b.png", big}, {"empty.txt", ""}});
  std::string error;
  auto index = ParseBundleBytes(plain, &error);
  ASSERT_TRUE(index) << error;
  ASSERT_EQ(index->entries.size(), 3u);
  const BundleEntry* b = index->Find("pictures/b.png");
  ASSERT_NE(b, nullptr);
  auto read = ReadBundleEntry(plain, *index, "pictures/b.png", &error);
  ASSERT_TRUE(read) << error;
  // Comparing inside EXPECT_TRUE keeps a failure from printing both 70,000-byte strings.
  EXPECT_TRUE(*read == big);
  // An empty file keeps its entry with size 0, so callers can tell it from an unknown name, for
  // which Find returns nullptr.
  EXPECT_EQ(index->Find("empty.txt")->plainSize, 0u);
  EXPECT_EQ(index->Find("nope"), nullptr);
  // Entries are looked up by name, so a repeated name would be ambiguous. It is refused while the
  // bundle is built, even though the contents differ.
  EXPECT_THROW(BuildBundle({{"a", "1"}, {"a", "2"}}), std::invalid_argument);
}

TEST(BundleFormat, DamagedContainersAreRefusedWithAReason) {
  const std::string good = BuildBundle({{"config/A.json", "{\"a\":1}"}, {"config/B.json", "[1,2,3]"}});
  // Returns a copy of the string with v written at the given position, lowest byte first. For 1ull
  // << 40 only the byte at position at + 5 becomes 1. Taking the string by value leaves the good
  // bundle intact for the other cases and lets calls be nested.
  auto setU64 = [](std::string s, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* expect;
  };
  // Index records start right after the header. The cases below treat a record's first eight bytes
  // as the entry's offset and the next eight as its stored size.
  const size_t firstRecord = kBundleHeaderSize;
  // The overflow case sets the offset to 2^64 - 3 and the size to 8, whose 64-bit sum wraps round
  // to 5. A bounds check that merely added the two would accept it, so the parser has to compare
  // without wrapping. The wrong-key case shows that a bundle unscrambled with another key already
  // fails at the magic, before its index is used.
  const std::vector<Case> cases = {
      {"empty", "", "too short"},
      {"wrong magic", "X" + good.substr(1), "magic"},
      {"scrambled with another key", [&] { std::string s = good; XorScramble(s.data(), s.size(), 0x21); return s; }(), "magic"},
      {"cut inside the index", good.substr(0, kBundleHeaderSize + 10), "past the end"},
      {"cut inside the data", good.substr(0, good.size() - 3), "outside the file"},
      {"entry beyond the end", setU64(good, firstRecord + 8, 1ull << 40), "outside the file"},
      {"entry offset overflows", setU64(setU64(good, firstRecord, ~0ull - 2), firstRecord + 8, 8), "outside the file"},
      {"entry count too large", [&] { std::string s = good; s[12] = '\x7f'; s[13] = '\x7f'; return s; }(), "entry count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(ParseBundleBytes(c.bytes, &error));
    // The expected text is a fragment of the message, so rewording a parser error can break this
    // test. The string is declared inside the loop, so one case's reason cannot satisfy the next.
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }
}

TEST(PackageNames, AddressIsTheFileNameWithoutItsLastExtension) {
  // The folder goes first, then one extension: "chapters/Rin.Date1.json" keeps its inner dot and
  // gives "Rin.Date1". Since the folder is lost, files in different folders can share an address,
  // which the manifest has to refuse.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"config/RoleConfig.json", "RoleConfig"},
      {"chapters/Rin.Date1.json", "Rin.Date1"},
      {"pictures/cards/avatar_Rin.svg", "avatar_Rin"},
      {"Top.json", "Top"},
      {"animations/Amy/Amy", "Amy"},
  };
  for (const auto& [path, address] : cases) EXPECT_EQ(AddressOf(path), address) << path;
}

TEST(PackageNames, OnlyPlainNamesCanBecomeCacheFiles) {
  for (const char* ok : {"config_0123abcd.bundle", "HotFixPackage_v1.2.json", "a-b_c.d"}) EXPECT_TRUE(IsPlainFileName(ok)) << ok;
  // Beyond path separators and dot names, the rule also refuses a leading dot, a colon, a space
  // and a line break.
  for (const char* bad : {"", ".", "..", "../x.bundle", "/etc/passwd", "a/b", "a\\b", ".hidden", "C:x", "a b", "x\n"}) {
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  }
  EXPECT_TRUE(IsValidVersion("a3a45c85dc186258"));
  EXPECT_FALSE(IsValidVersion("../../etc"));
  // The limit is 64 characters; the next test accepts a version of exactly that length.
  EXPECT_FALSE(IsValidVersion(std::string(65, 'a')));
}

// The manifest's own file name is a cache file name too: a long package name and a long
// version are each valid but not together.
TEST(PackageNames, APackageAndVersionMustGiveAPlainManifestName) {
  const std::string name100(100, 'p'), name128(128, 'p'), version64(64, 'v');
  struct Case {
    std::string package, version;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"HotFixPackage", "a3a45c85dc186258", true},
      {name100, std::string(22, 'v'), true},   // "<100>_<22>.json" is 128 characters
      {name100, std::string(23, 'v'), false},  // 129
      {"p", version64, true},
      {name128, "1", false},
      {"HotFixPackage", "../x", false},
      {"../x", "1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidPackageVersion(c.package, c.version), c.valid) << c.package.size() << " + " << c.version;
    // No bundles are added and the format keeps its default, so package and version alone decide
    // the outcome. ValidateManifest returns something empty when it finds no problem.
    PackageManifest m;
    m.package = c.package;
    m.version = c.version;
    EXPECT_EQ(ValidateManifest(m).empty(), c.valid) << c.package.size() << " + " << c.version;
  }
  // Every other file named after the package is plain too.
  EXPECT_TRUE(IsValidPackageName("HotFixPackage"));
  // File names may have 128 characters, so VersionFileName can add at most eight to the package
  // name for this to hold.
  EXPECT_TRUE(IsPlainFileName(VersionFileName(std::string(120, 'p'))));
  EXPECT_FALSE(IsValidPackageName(name128)) << "its version file's name would pass 128";
  EXPECT_FALSE(IsValidPackageName("../x"));
}

namespace {

// This manifest is sound, with three distinct addresses across two bundles. The refusal cases each
// spoil a copy of it, so it must stay valid for their errors to come from the change they make.
PackageManifest SampleManifest() {
  PackageManifest m;
  m.package = "HotFixPackage";
  m.version = "v7";
  m.bundles.push_back({"config", "config_00112233.bundle", 120, std::string(64, 'a'), {"config/RoleConfig.json", "config/ShopConfig.json"}});
  m.bundles.push_back({"pictures_cards", "pictures_cards_44556677.bundle", 9000, std::string(64, 'b'), {"pictures/cards/avatar_Amy.svg"}});
  return m;
}

}  // namespace

TEST(Manifest, WrittenManifestReadsBackTheSame) {
  PackageManifest m = SampleManifest();
  std::string text = ManifestToJson(m);
  ManifestRead read = ParseManifest(text);
  ASSERT_TRUE(read.manifest) << read.error;
  EXPECT_EQ(ManifestToJson(*read.manifest), text);
  // Equal texts would not reveal a field that the writer leaves out, so two values are also
  // checked directly.
  EXPECT_EQ(read.manifest->bundles[1].assets[0], "pictures/cards/avatar_Amy.svg");
  EXPECT_EQ(read.manifest->bundles[0].size, 120u);
}

TEST(Manifest, UnsoundManifestsAreRefusedNamingTheField) {
  struct Case {
    const char* what;
    std::function<void(PackageManifest&)> change;
    const char* expect;
  };
  // The last case adds "other/RoleConfig.txt" to the second bundle. Its address is RoleConfig,
  // already taken by "config/RoleConfig.json" in the first, so addresses must be unique across the
  // whole package and not just within a bundle.
  const std::vector<Case> cases = {
      {"parent folder", [](PackageManifest& m) { m.bundles[0].file = "../evil.bundle"; }, "bundles[0].file"},
      {"absolute path", [](PackageManifest& m) { m.bundles[1].file = "/etc/passwd"; }, "bundles[1].file"},
      {"sub folder", [](PackageManifest& m) { m.bundles[0].file = "sub/x.bundle"; }, "not a plain file name"},
      {"dot dot", [](PackageManifest& m) { m.bundles[0].file = ".."; }, "not a plain file name"},
      {"version with a path", [](PackageManifest& m) { m.version = "../v"; }, "version"},
      {"bad hash", [](PackageManifest& m) { m.bundles[0].sha256 = "xyz"; }, "sha256"},
      {"file twice", [](PackageManifest& m) { m.bundles[1].file = m.bundles[0].file; }, "listed twice"},
      {"duplicate address", [](PackageManifest& m) { m.bundles[1].assets.push_back("other/RoleConfig.txt"); }, "address 'RoleConfig'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PackageManifest m = SampleManifest();
    c.change(m);
    // ManifestToJson writes the spoiled manifest without complaint; the refusal comes from
    // ParseManifest.
    ManifestRead read = ParseManifest(ManifestToJson(m));
    EXPECT_FALSE(read.manifest);
    EXPECT_NE(read.error.find(c.expect), std::string::npos) << read.error;
  }
  // These are written as raw text because they test the JSON itself: broken syntax, a wrong
  // top-level type, a missing field and formats on either side of the supported 1 and 2.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"not json {", "not valid JSON"},
      {"[1,2]", "not a JSON object"},
      {R"({"format":1,"package":"HotFixPackage","version":"v"})", "bundles: missing"},
      {R"({"format":3,"package":"HotFixPackage","version":"v","bundles":[]})", "format: 3 is not supported"},
      {R"({"format":0,"package":"HotFixPackage","version":"v","bundles":[]})", "format: 0 is not supported"},
      {R"({"format":1,"package":"HotFixPackage","version":"v","bundles":[{"name":"a","file":"a.bundle","size":-1,"sha256":"","assets":[]}]})", "size"},
  };
  for (const auto& [text, expect] : texts) {
    ManifestRead read = ParseManifest(text);
    EXPECT_FALSE(read.manifest) << text;
    EXPECT_NE(read.error.find(expect), std::string::npos) << read.error;
  }
  // Manifests of older packages (format 1, uncompressed bundles) still read.
  for (int format : {1, 2}) {
    // Doubled braces are fmt's escape for literal ones, so only the format number is filled in. An
    // empty bundles array is accepted, whereas a missing one is refused above.
    ManifestRead read = ParseManifest(fmt::format(R"({{"format":{},"package":"HotFixPackage","version":"v","bundles":[]}})", format));
    ASSERT_TRUE(read.manifest) << read.error;
    // The format is kept as read, not raised to the current one, so later code can still tell the
    // two kinds of package apart.
    EXPECT_EQ(read.manifest->format, format);
  }
}

TEST(PackageServices, RemoteUrlsJoinHostAndFileWithOneSlash) {
  // One host ends without a slash and the other with one, so the join must add a slash in the
  // first case and not double it in the second.
  RemoteServices remote("http://h:1/Solvane/Release/Android-1.3.1", "http://f:2/Solvane/Release/");
  EXPECT_EQ(remote.MainUrl("x.bundle"), "http://h:1/Solvane/Release/Android-1.3.1/x.bundle");
  EXPECT_EQ(remote.FallbackUrl("x.bundle"), "http://f:2/Solvane/Release/x.bundle");
}

TEST(PackageServices, BuiltinListIsReadOnceOnTheFirstQuery) {
  TempDir dir;
  const std::string list = dir / "BuildinFileManifest.json";
  WriteFile(list, R"({"BuildinFiles": ["config_1.bundle", 7, "pictures_2.bundle"]})");
  // Constructing the object does not read the list, so the file can still be replaced before the
  // first query.
  GameQueryServices query(list);
  WriteFile(list, R"({"BuildinFiles": ["later.bundle"]})");  // not read yet: the first query reads it
  EXPECT_TRUE(query.IsBuiltinFile("HotFixPackage", "later.bundle"));
  WriteFile(list, R"({"BuildinFiles": ["config_1.bundle"]})");  // read already: kept as it was
  EXPECT_FALSE(query.IsBuiltinFile("HotFixPackage", "config_1.bundle"));
  EXPECT_TRUE(query.IsBuiltinFile("HotFixPackage", "later.bundle"));
  EXPECT_FALSE(query.IsDeliveryFile("HotFixPackage", "later.bundle"));
  // Asking for a delivery path throws, so a caller has to check IsDeliveryFile first, which
  // answers false here even for a builtin file.
  EXPECT_THROW(query.DeliveryFilePath("HotFixPackage", "later.bundle"), std::logic_error);

  // A list that is absent or is not valid JSON counts as empty: queries answer false and do not
  // throw.
  GameQueryServices missing(dir / "nothing.json");
  EXPECT_FALSE(missing.IsBuiltinFile("HotFixPackage", "config_1.bundle"));
  WriteFile(dir / "bad.json", "{ not json");
  GameQueryServices bad(dir / "bad.json");
  EXPECT_FALSE(bad.IsBuiltinFile("HotFixPackage", "config_1.bundle"));
}
