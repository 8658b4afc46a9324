/*
 * Exercises whole-file reads, atomic replacement, moving a file aside and the two steps of the
 * atomic write, all on real files. Each test starts with an empty folder that is removed
 * afterwards, so exact entry counts can prove that no temporary file stayed behind. Failures are
 * provoked with a non-empty folder where the rename must land, or with a parent folder that does
 * not exist.
 */
#include "engine/core/file_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace engine {
namespace {
namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder.
    dir = fs::temp_directory_path() / ("file_io_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string P(const std::string& name) const { return (dir / name).string(); }
  // Counts direct children, so a folder counts as one whatever it holds.
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
  fs::path dir;
};

TEST_F(FileIoTest, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary) {
  // The folder sub does not exist yet, so the write has to create it.
  ASSERT_TRUE(WriteFileAtomically(P("sub/a.json"), "first, longer text"));
  // Shorter than the first text: overwriting in place without truncation would leave the old tail.
  ASSERT_TRUE(WriteFileAtomically(P("sub/a.json"), "second"));
  EXPECT_EQ(ReadWholeFile(P("sub/a.json")).value_or("?"), "second");
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir / "sub"), {})), 1u);
}

TEST_F(FileIoTest, AFailedWriteKeepsTheOldContentAndSaysWhy) {
  ASSERT_TRUE(WriteFileAtomically(P("a.json"), "kept"));
  // A folder in the way of the rename: the write cannot complete.
  fs::create_directories(dir / "blocked" / "inner");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(P("blocked"), "new", &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_EQ(ReadWholeFile(P("a.json")).value_or("?"), "kept");
  EXPECT_EQ(Entries(), 2u);  // a.json and the folder: no temporary left behind
}

TEST_F(FileIoTest, ReadingAMissingFileIsAnErrorNotEmptyText) {
  std::string error;
  EXPECT_FALSE(ReadWholeFile(P("none"), &error).has_value());
  EXPECT_NE(error.find("none"), std::string::npos);
  ASSERT_TRUE(WriteFileAtomically(P("empty"), ""));
  // The "?" fallback tells a failed read apart from a successful read of empty text.
  EXPECT_EQ(ReadWholeFile(P("empty")).value_or("?"), "");
}

TEST_F(FileIoTest, MovedAsideFilesNeverOverwriteEachOther) {
  // Each round writes ids.json anew because the move took the name away. The first copy gets the
  // plain suffix, the next ones .1 and .2.
  for (const char* text : {"one", "two", "three"}) {
    ASSERT_TRUE(WriteFileAtomically(P("ids.json"), text));
    ASSERT_FALSE(MoveFileAside(P("ids.json")).empty());
  }
  EXPECT_FALSE(fs::exists(dir / "ids.json"));
  EXPECT_EQ(ReadWholeFile(P("ids.json.unreadable")).value_or("?"), "one");
  EXPECT_EQ(ReadWholeFile(P("ids.json.unreadable.1")).value_or("?"), "two");
  EXPECT_EQ(ReadWholeFile(P("ids.json.unreadable.2")).value_or("?"), "three");
  std::string error;
  EXPECT_EQ(MoveFileAside(P("missing"), ".corrupt", &error), "");
  EXPECT_FALSE(error.empty());
}

// The two halves on their own (a named staged file, a streamed download): a failure leaves
// neither a temporary file nor a changed target behind.
TEST_F(FileIoTest, TheHalvesOfTheAtomicWriteCleanUpAfterAFailure) {
  ASSERT_TRUE(WriteFileDurably(P("a.json.tmp"), "staged"));
  ASSERT_TRUE(ReplaceFile(P("a.json.tmp"), P("a.json")));
  EXPECT_EQ(ReadWholeFile(P("a.json")).value_or("?"), "staged");
  EXPECT_FALSE(fs::exists(dir / "a.json.tmp"));

  fs::create_directories(dir / "blocked" / "inner");
  ASSERT_TRUE(WriteFileDurably(P("b.tmp"), "new"));
  std::string error;
  EXPECT_FALSE(ReplaceFile(P("b.tmp"), P("blocked"), &error));
  EXPECT_NE(error.find("blocked"), std::string::npos) << error;
  // ReplaceFile removes its source when the rename fails, so the caller has no staged file to
  // clean up.
  EXPECT_FALSE(fs::exists(dir / "b.tmp"));
  EXPECT_TRUE(fs::is_directory(dir / "blocked" / "inner"));

  // Unlike WriteFileAtomically, this step does not create missing parent folders.
  EXPECT_FALSE(WriteFileDurably(P("no/such/folder.tmp"), "x", &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_EQ(Entries(), 2u);  // a.json and the folder
}

}  // namespace
}  // namespace engine
