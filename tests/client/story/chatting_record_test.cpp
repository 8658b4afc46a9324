/*
 * Checks how chat records are kept on disk: photos in one file shared by all characters, choices
 * and emoji picks in a file per character. Tests write through the record system, call Restart()
 * to drop what it holds in memory, and read again, so the second read has to come from the files.
 * Others put damaged or half-finished files in place, or kill a writing process, and check that
 * old records survive or are kept aside. The last ones check how character names become file
 * names.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "client/data/chatting_record_format.h"
#include "client/data/chatting_record_system.h"
#include "client/data/record_file.h"
#include "engine/core/store_notices.h"
#include "story_test_env.h"

using namespace solvane;
using solvane::testing_support::StoryTestEnv;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact for comparison. A file that can't be opened gives an empty
// string.
std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Records : public StoryTestEnv {
 protected:
  ChattingRecordSystem& R() { return ChattingRecordSystem::Instance(); }
  // Creates the folder first, since a test may place a file before the record system has written
  // anything.
  void WriteFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
};

}  // namespace

TEST_F(Records, PhotoRecordsKeepEveryCharacterAndTheirOrder) {
  // The file is placed before the record system reads it. A first write that didn't load it would
  // replace it with Rin's photos alone and lose the record of Other.
  WriteFile(ChattingRecordSystem::PhotoFilePath(),
            R"({"Other":{"o1":{"PhotoName":"o1","Unlock":true,"Price":15}}})");
  auto& refreshed = Record(EMessageSubject::RefreshPhoto);
  // The first write after start, before any read, keeps the others' records.
  EXPECT_TRUE(R().SetRolePhotoRecord("Rin", {"photo_b", false, 15}));
  EXPECT_TRUE(R().SetRolePhotoRecord("Rin", {"photo_a", false, 15}));
  EXPECT_TRUE(R().SetRolePhotoRecord("Rin", {"photo_b", false, 15}));  // shown twice: written twice
  EXPECT_TRUE(R().SetRolePhotoRecord("Rin", {"photo_b", true, 15}));   // unlocked
  // Each write announces itself, even the third one, which changes nothing.
  ASSERT_EQ(refreshed.calls.size(), 4u);
  EXPECT_EQ(Param<PhotoData>(refreshed.calls[3], 0), (PhotoData{"photo_b", true, 15}));
  EXPECT_EQ(R().GetLockedPhotoCount("Rin"), 1);

  Restart();
  PhotoRecordTable table;
  std::string error;
  // Reads the file directly, so this shows what is on disk and not what the record system
  // remembers.
  ASSERT_TRUE(ReadPhotoRecordFile(FileText(ChattingRecordSystem::PhotoFilePath()), table, error)) << error;
  EXPECT_EQ(table.at("Other").at(0), (PhotoData{"o1", true, 15}));
  const auto& rin = R().GetRolePhotoRecords("Rin");
  ASSERT_EQ(rin.size(), 2u);
  EXPECT_EQ(rin[0], (PhotoData{"photo_b", true, 15})) << "first recorded first; replaced in place";
  EXPECT_EQ(rin[1], (PhotoData{"photo_a", false, 15}));
  EXPECT_TRUE(R().GetRolePhotoRecords("Nobody").empty());
  EXPECT_EQ(R().GetRolePhotoRecord("Rin", "nope"), std::nullopt);

  // Removing one character rewrites the file; removing the last one deletes it.
  EXPECT_TRUE(R().RemoveRolePhotoRecord("Rin"));
  // Other still has a photo in the shared file, so it must stay until that record is removed too.
  EXPECT_TRUE(fs::exists(ChattingRecordSystem::PhotoFilePath()));
  EXPECT_TRUE(R().RemoveRolePhotoRecord("Other"));
  EXPECT_FALSE(fs::exists(ChattingRecordSystem::PhotoFilePath()));
}

TEST_F(Records, ChoicesAndEmojiPicksSurviveARestart) {
  EXPECT_EQ(R().GetRoleVariantRecord("Rin", "c1_2_0"), 0) << "never written";
  EXPECT_EQ(R().GetRoleEmojiRecord("Rin", "c1_0_1"), 0) << "never reacted to";
  EXPECT_TRUE(R().SetRoleVariantRecord("Rin", "c1_2_0", 1));
  // A stored 0 reads the same as a choice never made, so after the restart the size of Kai's table
  // is what shows that this one was written.
  EXPECT_TRUE(R().SetRoleVariantRecord("Kai", "k1_1_0", 0));
  EXPECT_TRUE(R().SetRoleEmojiRecord("Rin", "c1_0_1", 2));
  R().SaveStoryRecord("Rin", {2, "", 3, 0, 4});
  Restart();
  EXPECT_EQ(R().GetRoleVariantRecord("Rin", "c1_2_0"), 1);
  EXPECT_EQ(R().GetRoleVariantRecords("Kai").size(), 1u);
  EXPECT_EQ(R().GetRoleEmojiRecord("Rin", "c1_0_1"), 2);
  ASSERT_TRUE(R().LoadStoryRecorde("Rin"));
  EXPECT_EQ(R().LoadStoryRecorde("Rin")->MessageIndex, 4);
  EXPECT_EQ(R().LoadStoryRecorde("Nobody"), std::nullopt);
}

TEST_F(Records, RemovingACharacterKeepsItsStoryAndDeletesFilesNotReadSinceStart) {
  R().SetRoleVariantRecord("Rin", "c1_2_0", 1);
  R().SetRoleEmojiRecord("Rin", "c1_0_1", 2);
  R().SetRolePhotoRecord("Rin", {"photo_a", true, 15});
  R().SaveStoryRecord("Rin", {2, "", 3, 0, 4});
  Restart();  // nothing of Rin's read since
  EXPECT_TRUE(R().RemoveRoleRecord("Rin"));
  EXPECT_FALSE(fs::exists(ChattingRecordSystem::VariantFilePath("Rin")));
  EXPECT_FALSE(fs::exists(ChattingRecordSystem::EmojiFilePath("Rin")));
  // Rin was the only character in the shared photo file, so removing her records leaves it empty
  // and it is deleted.
  EXPECT_FALSE(fs::exists(ChattingRecordSystem::PhotoFilePath()));
  EXPECT_EQ(R().GetRoleVariantRecord("Rin", "c1_2_0"), 0);
  ASSERT_TRUE(R().LoadStoryRecorde("Rin"));
  EXPECT_EQ(R().LoadStoryRecorde("Rin")->ChapterId, 2);
}

TEST_F(Records, AnUnreadableFileIsKeptAsideNotOverwritten) {
  const std::string variants = ChattingRecordSystem::VariantFilePath("Rin");
  const std::string photos = ChattingRecordSystem::PhotoFilePath();
  // This text is valid JSON but holds a word where a number belongs, while the photo file below is
  // not JSON at all. Both have to count as unreadable.
  WriteFile(variants, R"({"c1_2_0": "one"})");
  WriteFile(photos, "{ torn");
  // Drops notices queued earlier, so the count below covers these two files only.
  engine::StoreNotices::TakeAll();
  EXPECT_EQ(R().GetRoleVariantRecord("Rin", "c1_2_0"), 0);
  EXPECT_TRUE(R().GetRolePhotoRecords("Rin").empty());
  EXPECT_TRUE(Logged(variants + " cannot be read"));
  EXPECT_TRUE(Logged(photos + " cannot be read"));
  EXPECT_EQ(FileText(variants + ".unreadable"), R"({"c1_2_0": "one"})");
  EXPECT_EQ(FileText(photos + ".unreadable"), "{ torn");
  EXPECT_EQ(engine::StoreNotices::TakeAll().size(), 1u) << "the player is told once, in one sentence";

  EXPECT_TRUE(R().SetRoleVariantRecord("Rin", "c1_3_0", 1));
  // The damaged file has been moved away, so the new one starts from an empty table and holds just
  // the new choice.
  EXPECT_EQ(FileText(variants), R"({"c1_3_0":1})");
  EXPECT_EQ(FileText(variants + ".unreadable"), R"({"c1_2_0": "one"})") << "the kept copy is left alone";

  // A second unreadable file gets its own name.
  Restart();
  // An array is valid JSON but not a table of records. The name ending in .unreadable is already
  // taken, so this copy gets .1 and the next one .2.
  WriteFile(variants, "[]");
  EXPECT_EQ(R().GetRoleVariantRecords("Rin").size(), 0u);
  EXPECT_EQ(FileText(variants + ".unreadable.1"), "[]");

  // An empty file is a lost write: kept aside and told too.
  Restart();
  engine::StoreNotices::TakeAll();
  WriteFile(variants, "");
  EXPECT_EQ(R().GetRoleVariantRecords("Rin").size(), 0u);
  EXPECT_TRUE(fs::exists(variants + ".unreadable.2"));
  // The empty file is moved and not copied, so nothing is left under the real name.
  EXPECT_FALSE(fs::exists(variants));
  EXPECT_EQ(engine::StoreNotices::TakeAll().size(), 1u);
}

TEST_F(Records, ACrashBetweenWriteAndRenameLeavesTheOldFile) {
  R().SetRoleVariantRecord("Rin", "c1_2_0", 1);
  const std::string path = ChattingRecordSystem::VariantFilePath("Rin");
  // The new text is on disk under the temporary name, and the process dies before the rename.
  std::string error;
  // Does the first half of a write: the text goes to a temporary file whose path is returned, and
  // the rename is left out, just as if the process had died there.
  auto staged = StageRecordFile(path, R"({"c1_2_0":0,"c1_3_0":1})", error);
  ASSERT_TRUE(staged) << error;
  Restart();
  EXPECT_EQ(R().GetRoleVariantRecord("Rin", "c1_2_0"), 1);
  EXPECT_EQ(R().GetRoleVariantRecord("Rin", "c1_3_0"), 0);
  // The stale temporary file does not get in the way of the next write.
  EXPECT_TRUE(R().SetRoleVariantRecord("Rin", "c1_4_0", 1));
  Restart();
  // Neither the staged value 0 for c1_2_0 nor the staged key c1_3_0 shows up, so the temporary
  // file was never taken for the record.
  EXPECT_EQ(R().GetRoleVariantRecords("Rin"), (IndexRecordTable{{"c1_2_0", 1}, {"c1_4_0", 1}}));
  EXPECT_FALSE(fs::exists(*staged));
}

TEST_F(Records, AProcessKilledWhileWritingNeverLeavesATornFile) {
  // Puts a whole file in place first, so there is something to read even if the child is killed
  // before its first write is done.
  R().SetRoleVariantRecord("Rin", "k", 0);
  const std::string path = ChattingRecordSystem::VariantFilePath("Rin");
  // The delay before the kill grows from 3 ms to 15.5 ms in steps of 2.5 ms, so the kills land at
  // different moments of the writing.
  for (int attempt = 0; attempt < 6; ++attempt) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Rewrites the file as fast as it can until it is killed.
      std::string error;
      // The loop has no end, so the child never returns into the test framework and can't report
      // results of its own.
      for (int i = 0;; ++i) {
        IndexRecordTable table;
        for (int k = 0; k < 200; ++k) table["key_" + std::to_string(k)] = i;
        WriteRecordFile(path, WriteIndexRecordFile(table), error);
      }
    }
    ::usleep(3000 + attempt * 2500);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Read only after waitpid, when the child is gone and can't change the file any more.
    IndexRecordTable table;
    std::string error;
    EXPECT_TRUE(ReadIndexRecordFile(FileText(path), table, error)) << "attempt " << attempt << ": " << error;
    EXPECT_FALSE(table.empty());
  }
}

TEST(RecordFileNames, NamesStayInsideTheirFolder) {
  struct Case {
    std::string name, file;
  };
  // Separators, the NUL byte and the percent sign are escaped, while spaces, letters beyond ASCII
  // and a single dot inside a name stay. Escaping the percent sign keeps "a%2Fb" apart from "a/b".
  // The empty name becomes a lone "%", which no other name can give, since a percent sign in a
  // name turns into "%25".
  const std::vector<Case> cases = {
      {"Rin", "Rin"},
      {"Aria Vale", "Aria Vale"},
      {"Zoë.Chan", "Zoë.Chan"},
      {"a/b", "a%2Fb"},
      {"..", "%2E%2E"},
      {"../../escape", "%2E%2E%2F%2E%2E%2Fescape"},
      {"back\\slash", "back%5Cslash"},
      {std::string("nul\0byte", 8), "nul%00byte"},
      {"50%", "50%25"},
      {"a%2Fb", "a%252Fb"},
      {"", "%"},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordFileName(c.name), c.file) << c.name;
  EXPECT_NE(RecordFileName("a/b"), RecordFileName("a%2Fb")) << "no two names share a file";
}

TEST_F(Records, ADangerousNameWritesInsideTheRecordFolder) {
  EXPECT_TRUE(R().SetRoleVariantRecord("../../escape", "k", 1));
  // A name starting with a slash is a case of its own: joining an absolute path to a folder with
  // std::filesystem drops the folder altogether.
  EXPECT_TRUE(R().SetRoleEmojiRecord("/abs/olute", "k", 1));
  EXPECT_FALSE(fs::exists(dataDir / "escape.json"));
  EXPECT_FALSE(fs::exists(root / "escape.json"));
  EXPECT_TRUE(fs::exists(fs::path(ChattingRecordSystem::RecordDirectory()) / "v" / "%2E%2E%2F%2E%2E%2Fescape.json"));
  EXPECT_TRUE(fs::exists(fs::path(ChattingRecordSystem::RecordDirectory()) / "e" / "%2Fabs%2Folute.json"));
  Restart();
  // Reading has to turn the name into the same file name as writing did, or the record would be
  // lost after a restart.
  EXPECT_EQ(R().GetRoleVariantRecord("../../escape", "k"), 1);
}
