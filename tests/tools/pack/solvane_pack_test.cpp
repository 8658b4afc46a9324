// solvane-pack as the build and operators run it: what it writes into a release folder and
// the resources folder, and how it refuses bad content and bad command lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/assets/bundle_format.h"
#include "engine/assets/manifest.h"
#include "engine/assets/scramble.h"
#include "tests/engine/assets/package_test_support.h"
#include "tests/tools/story/amy_package.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Runs the packer on small folders and judges it by its exit status, its output and the files it
// leaves behind. One fixture fills a package with minimal files and packs with --skip-lint, so its
// tests reach grouping, versioning and file naming; the other packs a full story with the content
// check on. Release state is read in two steps: the .version file gives the current version, and
// the manifest is then found by a name containing it. A test may pack several times into one
// release folder, so later steps depend on what earlier ones wrote there.
class SolvanePack : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names and folders here feed the expected bundles, so adding a file changes the grouping
    // test. Top.txt covers a file outside any folder, .DS_Store one that must end up in no bundle.
    WriteFile(package / "config/RoleConfig.json", R"([{"Name":"Amy"}])");
    WriteFile(package / "config/ShopConfig.json", "[]");
    WriteFile(package / "chapters/Rin.Date1.json", "{}");
    WriteFile(package / "pictures/cards/avatar_Amy.svg", SolidSvg(2, 2, "#ff0000"));
    WriteFile(package / "pictures/photos/photo_Amy_1.svg", SolidSvg(2, 2, "#00ff00"));
    WriteFile(package / "Top.txt", "top");
    WriteFile(package / ".DS_Store", "ignored");
  }

  // The packing itself, on a folder that is not the app's content (the content check is
  // tested on its own below).
  PackRun Pack(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--package", package.path(), "--out", release.path(), "--skip-lint"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunPacker(args);
  }

  std::string Version() const {
    // The version is the file's first line. Without a newline find gives npos and substr returns
    // the whole text.
    std::string v = ReadFile(release / "HotFixPackage.version");
    return v.substr(0, v.find('\n'));
  }

  engine::PackageManifest Manifest() const {
    engine::ManifestRead read = engine::ParseManifest(ReadFile(release / ("HotFixPackage_" + Version() + ".json")));
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failed
    // parse the caller gets an empty manifest, and the test is already marked as failed.
    EXPECT_TRUE(read.manifest) << read.error;
    return read.manifest.value_or(engine::PackageManifest{});
  }

  TempDir package{"solvane-pack-src"};
  TempDir release{"solvane-pack-rel"};
  TempDir resources{"solvane-pack-res"};
};

}  // namespace

TEST_F(SolvanePack, GroupsAssetsIntoScrambledBundlesByFolder) {
  PackRun run = Pack({"--xor", "0x21"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  engine::PackageManifest m = Manifest();
  EXPECT_EQ(m.package, "HotFixPackage");
  std::map<std::string, std::vector<std::string>> groups;
  for (const auto& b : m.bundles) groups[b.name] = b.assets;
  // A bundle is named after its folder with '/' turned into '_', so pictures/cards gives
  // pictures_cards, and files at the top go to root. The map makes bundle order irrelevant, but
  // the order of assets within a bundle counts.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"chapters", {"chapters/Rin.Date1.json"}},
      {"config", {"config/RoleConfig.json", "config/ShopConfig.json"}},
      {"pictures_cards", {"pictures/cards/avatar_Amy.svg"}},
      {"pictures_photos", {"pictures/photos/photo_Amy_1.svg"}},
      {"root", {"Top.txt"}},
  };
  EXPECT_EQ(groups, expected);
  for (const auto& b : m.bundles) {
    SCOPED_TRACE(b.file);
    std::string stored = ReadFile(release / b.file);
    EXPECT_EQ(stored.size(), b.size);
    std::string error;
    // The stored bytes must not parse before the key is applied; otherwise --xor would have had no
    // effect.
    EXPECT_FALSE(engine::ParseBundleBytes(stored, &error)) << "stored unscrambled";
    // XOR with the same key undoes itself, so this restores the plain bundle in place. The entry
    // offsets used below count from the start of these restored bytes.
    engine::XorScramble(stored.data(), stored.size(), 0x21);
    auto index = engine::ParseBundleBytes(stored, &error);
    ASSERT_TRUE(index) << error;
    ASSERT_EQ(index->entries.size(), b.assets.size());
    const engine::BundleEntry* e = index->Find(b.assets[0]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(stored.substr(e->offset, e->size), ReadFile(package / b.assets[0]));
  }
}

TEST_F(SolvanePack, RepackingGivesNewFilesOnlyForChangedBundles) {
  ASSERT_EQ(Pack().exitCode, 0);
  const std::string first = Version();
  // Taken before the second pack, as the baseline for both the unchanged and the changed run.
  const auto before = FileNames(release.path());

  PackRun same = Pack();
  ASSERT_EQ(same.exitCode, 0) << same.output;
  EXPECT_EQ(Version(), first);
  EXPECT_EQ(FileNames(release.path()), before);
  EXPECT_NE(same.output.find("already the current version"), std::string::npos) << same.output;

  WriteFile(package / "config/ShopConfig.json", R"([{"Id":1}])");
  PackRun changed = Pack();
  ASSERT_EQ(changed.exitCode, 0) << changed.output;
  EXPECT_NE(Version(), first);
  std::vector<std::string> added;
  const auto after = FileNames(release.path());
  // set_difference needs both name lists sorted. HotFixPackage.version is in both, since it is
  // rewritten under the same name, and so does not count as added.
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  ASSERT_EQ(added.size(), 2u);  // the config bundle and the new manifest
  // rfind(prefix, 0) == 0 tests for a prefix. The manifest comes first because 'H' sorts before
  // 'c'.
  EXPECT_EQ(added[0].rfind("HotFixPackage_" + Version(), 0), 0u);
  EXPECT_EQ(added[1].rfind("config_", 0), 0u);
  // The first version's manifest still names these bundles, so a later pack must not delete them.
  for (const auto& f : before) EXPECT_TRUE(fs::exists(release / f)) << f << " was removed";

  // Back to the first content: back to the first version, nothing new written.
  WriteFile(package / "config/ShopConfig.json", "[]");
  ASSERT_EQ(Pack().exitCode, 0);
  EXPECT_EQ(Version(), first);
  // Compared with after, not before: the files of the changed version stay, and only the current
  // version moves back.
  EXPECT_EQ(FileNames(release.path()), after);
}

TEST_F(SolvanePack, AnExplicitVersionIsNeverRepublishedWithOtherContent) {
  ASSERT_EQ(Pack({"--version", "1.0"}).exitCode, 0);
  EXPECT_EQ(Version(), "1.0");
  EXPECT_EQ(Pack({"--version", "1.0"}).exitCode, 0);  // same content: fine
  WriteFile(package / "Top.txt", "changed");
  PackRun clash = Pack({"--version", "1.0"});
  // Reusing a version is refused only when the content differs; the identical repeat above passed.
  EXPECT_EQ(clash.exitCode, 1);
  EXPECT_NE(clash.output.find("already published"), std::string::npos) << clash.output;
  // The refused pack must leave 1.0 current and its manifest readable.
  EXPECT_EQ(Manifest().version, "1.0");
  ASSERT_EQ(Pack({"--version", "1.1"}).exitCode, 0);
  EXPECT_EQ(Version(), "1.1");
}

TEST_F(SolvanePack, APackageAndVersionTooLongForAManifestNameArePackedNowhere) {
  const std::string name(100, 'p');
  // The manifest name is package, '_', version and '.json': 100 + 1 + 40 + 5 = 146 characters,
  // over the limit of 128.
  PackRun run = Pack({"--name", name, "--version", std::string(40, 'v')});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("exceed 128"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::is_empty(release.path())) << "nothing written";
  // The longest name allowed: 100 + 1 + 22 + 5 is exactly 128.
  EXPECT_EQ(Pack({"--name", name, "--version", std::string(22, 'v')}).exitCode, 0);
}

TEST_F(SolvanePack, BadContentStopsThePackWithEveryProblemNamed) {
  // An address is the file name without folder or extension, so this file collides with
  // config/RoleConfig.json, and the .png below with avatar_Amy.svg. Both must be reported by one
  // run.
  WriteFile(package / "chapters/RoleConfig.json", "{}");
  WriteFile(package / "pictures/photos/avatar_Amy.png", "png");
  PackRun run = Pack();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("duplicate address 'RoleConfig': chapters/RoleConfig.json and config/RoleConfig.json"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("duplicate address 'avatar_Amy'"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(release / "HotFixPackage.version"));

  // Calls RunPacker directly because Pack() always passes the existing package folder.
  PackRun missing = RunPacker({"--package", package / "nope", "--out", release.path()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("nope"), std::string::npos) << missing.output;
}

TEST_F(SolvanePack, AnUnreadableFileStopsThePack) {
  // Root can read the file whatever its mode, so the pack would succeed and the test would fail
  // for no fault of the packer.
  if (geteuid() == 0) GTEST_SKIP() << "file permissions do not stop root";
  fs::permissions(package / "config/ShopConfig.json", fs::perms::none);
  PackRun run = Pack();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("ShopConfig.json"), std::string::npos) << run.output;
}

TEST_F(SolvanePack, WrongCommandLinesExitWithUsage) {
  // Exit status 2 is for command lines that cannot be understood: a required option left out, a
  // key above one byte (300), a key that is not a number ('ab' has no 0x), an unknown option, an
  // option without its value.
  const std::vector<std::vector<std::string>> cases = {
      {"--out", "x"},
      {"--package", "x"},
      {"--package", "x", "--out", "y", "--xor", "300"},
      {"--package", "x", "--out", "y", "--xor", "ab"},
      {"--package", "x", "--out", "y", "--frobnicate", "1"},
      {"--package"},
  };
  for (const auto& args : cases) {
    PackRun run = RunPacker(args);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("usage:"), std::string::npos) << run.output;
  }
  // The options themselves are well formed here, so the status is 1 and not 2. The version becomes
  // part of a file name, where '../x' would act as a path.
  PackRun badVersion = Pack({"--version", "../x"});
  EXPECT_EQ(badVersion.exitCode, 1);
  EXPECT_NE(badVersion.output.find("not a valid version"), std::string::npos) << badVersion.output;
}

TEST_F(SolvanePack, RegeneratesTheBuiltinIndexFiles) {
  // The files differ in folder and extension to show what each index takes: leaf.svg lies outside
  // Images and Fonts.json outside layouts, so neither may appear, while the upper-case .PNG must.
  WriteFile(resources / "Images/Ui/Icons/close.svg", SolidSvg(1, 1, "#000"));
  WriteFile(resources / "Images/Ui/Common/Btn_Ok.PNG", "png");
  WriteFile(resources / "layouts/LoadingUi.json", "{}");
  WriteFile(resources / "layouts/items/MessageSlotL.json", "{}");
  WriteFile(resources / "skeletons/sprout/leaf.svg", SolidSvg(1, 1, "#0f0"));
  WriteFile(resources / "Packages/HotFixPackage/config_0011.bundle", "x");
  WriteFile(resources / "Config/Fonts.json", "{}");
  PackRun run = Pack({"--resources", resources.path()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  auto sprites = nlohmann::json::parse(ReadFile(resources / "Config/ConfigIndex/ConfigIndex_Sprite.json"));
  // Keys are file names without extension, values are paths from the resources folder, also
  // without extension. Braced pairs of strings build a JSON object, whose comparison ignores the
  // order of members.
  EXPECT_EQ(sprites, (nlohmann::json{{"close", "Images/Ui/Icons/close"}, {"Btn_Ok", "Images/Ui/Common/Btn_Ok"}}));
  auto layouts = nlohmann::json::parse(ReadFile(resources / "Config/ConfigIndex/ConfigIndex_Blueprint.json"));
  EXPECT_EQ(layouts, (nlohmann::json{{"LoadingUi", "layouts/LoadingUi"}, {"MessageSlotL", "layouts/items/MessageSlotL"}}));
  auto builtin = nlohmann::json::parse(ReadFile(resources / "BuildinFileManifest.json"));
  EXPECT_EQ(builtin, (nlohmann::json{{"BuildinFiles", {"config_0011.bundle"}}}));

  // Unchanged resources leave the files untouched (the build depends on them).
  auto stamp = fs::last_write_time(resources / "Config/ConfigIndex/ConfigIndex_Sprite.json");
  ASSERT_EQ(Pack({"--resources", resources.path()}).exitCode, 0);
  EXPECT_EQ(fs::last_write_time(resources / "Config/ConfigIndex/ConfigIndex_Sprite.json"), stamp);

  // Another folder and another extension, yet the same key 'close', which can hold only one path.
  WriteFile(resources / "Images/Ui/Shop/close.png", "png");
  PackRun clash = Pack({"--resources", resources.path()});
  EXPECT_EQ(clash.exitCode, 1);
  EXPECT_NE(clash.output.find("duplicate picture name 'close'"), std::string::npos) << clash.output;
}

// The content check before packing: a release the app cannot read would stop every player at
// the loading screen.
class SolvanePackContentCheck : public ::testing::Test {
 protected:
  void SetUp() override { story_tool::WritePackage(package.path(), story_tool::AmyPackage()); }
  PackRun Pack() {
    // No --skip-lint here, so the content check runs, and --resources lets the tests see whether a
    // refused pack touches the index files.
    return RunPacker({"--package", package.path(), "--out", release.path(), "--resources", resources.path()});
  }
  TempDir package{"solvane-pack-src"};
  TempDir release{"solvane-pack-rel"};
  TempDir resources{"solvane-pack-res"};
};

TEST_F(SolvanePackContentCheck, CleanContentIsPacked) {
  PackRun run = Pack();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(fs::exists(release / "HotFixPackage.version"));
}

TEST_F(SolvanePackContentCheck, ContentThatFailsLintIsRefusedWithItsProblemsAndNothingIsWritten) {
  // One chapter with an entry kind the runner does not know, one misspelt field.
  WriteFile(package / "chapters/Amy.Chapter2.json",
            "{\"chapterId\":\"amy_c2\",\"entries\":[{\"order\":\"1\",\"type\":\"Straight\",\"messages\":[\n"
            "  {\"type\":\"Mate\",\"phrase\":\"That was fun.\",\"phraseid\":\"e1\"}]}]}");
  // Gives the sprite index something to record, so that a refused pack which still wrote index
  // files would show up in the file list.
  WriteFile(resources / "Images/Ui/icon.svg", SolidSvg(2, 2, "#ffffff"));
  const auto resourcesBefore = FileNames(resources.path());
  PackRun run = Pack();
  EXPECT_EQ(run.exitCode, 1) << run.output;
  // Two problems, because an unknown entry kind does not keep the messages inside that entry from
  // being checked.
  EXPECT_NE(run.output.find("fails the content check with 2 problem(s); nothing was written"), std::string::npos)
      << run.output;
  // Column 47 is the opening quote of the key "type", not of its value; 2:43 below is likewise the
  // key "phraseid", counted from the start of the second line.
  EXPECT_NE(run.output.find("  chapters/Amy.Chapter2.json:1:47: entries[0].type: 'Straight' is not an entry kind"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("  chapters/Amy.Chapter2.json:2:43: entries[0].messages[0].phraseid: not a field"),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::is_empty(release.path())) << "a release was written";
  EXPECT_EQ(FileNames(resources.path()), resourcesBefore) << "index files were written";

  // Mended, it packs.
  story_tool::WritePackage(package.path(), story_tool::AmyPackage());
  // Uses the same folders as the refused run, so a refusal must leave nothing behind that blocks
  // the next pack.
  PackRun fixed = Pack();
  EXPECT_EQ(fixed.exitCode, 0) << fixed.output;
}
