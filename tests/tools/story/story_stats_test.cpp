// solvane-story stats on the fixture story (amy_package.h), whose answers are worked out by
// hand below from the runner's pauses: a character line or photo waits 1 s before it shows,
// a thought or narration 1 s, a line with exactly one reaction 1.5 s more; the player's lines
// and a date's lines wait for the player; an offline entry lasts 20 s. Reading is 200 words a
// minute (0.3 s a word). The chat charges 15 gems for each priced photo.
//
// Amy.Chapter1 (chat)
//   entry 1: Description (3 words, 1 s), Mate with one reaction (4 words without the emoji
//            marker, 1 + 1.5 s), Waite (passed over), photo in a straight entry (priced: 15
//            gems to unlock, 1 s), Bubble (5 words, 1 s): 4 lines, 12 words, 5.5 s
//   entry 2: choice 1) "Lovely photo!" 10 gems, 2 words; branch: Mate (2 words, 1 s) with two
//            reactions, the dearer 5 gems: 2 lines, 4 words, 1 s, 5 gems extra
//            choice 2) "Is that a cat?" 4 words; branch: Mate (6 words, 1 s): 2 lines, 10 words, 1 s
//   entry 3: User (3 words, 0 s), Mate (3 words, 1 s): 2 lines, 6 words, 1 s
//   entry 4: offline: 20 s
//   entry 5: Mate (8 words, 1 s)
//   → 40 words, 11 lines, 1 choice, 1 photo
// Amy.Date1 (date: no runner pauses, nothing charged)
//   entry 3: 2 lines, 8 words; entry 4: three options (2+2, 2+2, 4+4 words, a line each);
//   entry 6: 1 line, 3 words → 27 words, 6 lines, 1 choice, 1 date
// Amy.Chapter2: Mate (3 words, 1 s)
// All: 70 words, 18 lines, 2 choices, 1 photo, 1 date; paths 2 × 3 = 6; one ending.
// Every path: 5.5 + 1 + 1 + 20 + 1 + 1 = 29.5 s of pauses (shown rounded: 30 s), and 15 gems
// for the straight photo; words 40 + 4 or 10 + 8 + 3 + 3 = 48…58.
//   cheapest (least for choices): choice 2, first date option: 0 gems; 15 with everything;
//            54 words → 29.5 + 16.2 = 45.7 s → "46 s"
//   dearest (most with everything): choice 1: 10 + 5 + 15 = 30 gems; 48 words → 43.9 s → "44 s"
//   shortest: choice 1 (4 words), date option 1 (4 words): the dearest's path, 44 s
//   longest: choice 2 (10 words), date option 3 (8 words): 58 words → 46.9 s → "47 s"
#include <gtest/gtest.h>

#include "amy_package.h"
#include "client/story/message_manager.h"
#include "client/story/ui/chatting_msg_slot.h"

using namespace story_tool;

namespace {

// Stats count a photo unlock at the runner's photo price; the chat cell charges its own
// constant, which must stay the same.
TEST(StoryStats, CountsPhotoUnlocksAtWhatTheChatCharges) {
  EXPECT_EQ(solvane::kStoryPhotoPrice, solvane::ChattingMsgSlot::kPhotoUnlockPrice);
}

TEST(StoryStats, CountsTheFixtureStoryAsWorkedOutByHand) {
  TempDir dir("solvane-story-stats");
  WritePackage(dir.path(), AmyPackage());
  ToolRun run = RunStory({"stats", "Amy", "--package", dir.path()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "=== Amy: 3 chapter(s) ===\n"
            "chapter        words  lines  choices  photos  dates\n"
            "Amy.Chapter1      40     11        1       1      0\n"
            "Amy.Date1         27      6        1       0      1\n"
            "Amy.Chapter2       3      1        0       0      0\n"
            "all               70     18        2       1      1\n"
            "paths: 6, endings: 1\n"
            "  cheapest: 0 gems for its choices, 15 with every photo and paid reaction; 46 s (30 s of pauses and waits, 54 words)\n"
            "    Amy.Chapter1 entry 2: 2) Is that a cat?\n"
            "    Amy.Date1 entry 4: 1) Wave back.\n"
            "  dearest: 10 gems for its choices, 30 with every photo and paid reaction; 44 s (30 s of pauses and waits, 48 words)\n"
            "    Amy.Chapter1 entry 2: 1) Lovely photo! [10 gems]\n"
            "    Amy.Date1 entry 4: 1) Wave back.\n"
            "  shortest: 10 gems for its choices, 30 with every photo and paid reaction; 44 s (30 s of pauses and waits, 48 words)\n"
            "    Amy.Chapter1 entry 2: 1) Lovely photo! [10 gems]\n"
            "    Amy.Date1 entry 4: 1) Wave back.\n"
            "  longest: 0 gems for its choices, 15 with every photo and paid reaction; 47 s (30 s of pauses and waits, 58 words)\n"
            "    Amy.Chapter1 entry 2: 2) Is that a cat?\n"
            "    Amy.Date1 entry 4: 3) Hide behind a tree.\n");
}

// The pauses stats counts are the ones the app's runner takes: the fixture story played with
// the real runner (fast: the player's answers take no time) takes the same story time, to
// the frame (1/60 s) and to the offline wait's whole second.
TEST(StoryStats, PausesAreWhatTheRunnerTakes) {
  TempDir dir("solvane-story-stats");
  WritePackage(dir.path(), AmyPackage());
  auto storyTime = [&](const std::string& answers, std::vector<std::string> extra) {
    std::vector<std::string> args = {"play", "Amy", "--package", dir.path(), "--fast", "--timing"};
    args.insert(args.end(), extra.begin(), extra.end());
    ToolRun run = RunStory(args, answers);
    size_t at = run.out.find("(story time: ");
    EXPECT_NE(at, std::string::npos) << run.out << run.err;
    return at == std::string::npos ? -1.0 : std::stod(run.out.substr(at + 13));
  };
  // Every path: 29.5 s, of which 20 s offline.
  EXPECT_NEAR(storyTime("1\n2\n1\n", {}), 29.5, 1.2);
  EXPECT_NEAR(storyTime("2\n\n3\n", {}), 29.5, 1.2);
  // Without the offline wait, to the frame: entry 1 (5.5 s) and the one-line Chapter2 (1 s).
  EXPECT_NEAR(storyTime("", {"--chapter", "3"}), 1.0, 0.05);
  EXPECT_NEAR(storyTime("1\n\n1\n", {"--chapter", "1", "--entry", "1"}) - storyTime("1\n\n1\n", {"--chapter", "1", "--entry", "2"}), 5.5,
              0.1);
}

// A last choice makes its options endings; path counts multiply over chapters without the
// paths being listed (12 two-way choices: 4096 paths).
TEST(StoryStats, CountsPathsAndEndingsOverTheGraph) {
  Files files = AmyPackage();
  std::string entries;
  for (int k = 1; k <= 12; ++k) {
    entries += (k > 1 ? "," : "") + std::string(R"({"order":")") + std::to_string(k) + R"(","type":"variative","variants":[)" +
               R"({"phrase":"a","phraseId":"a)" + std::to_string(k) + R"(","branch":[]},)" +
               R"({"phrase":"b","phraseId":"b)" + std::to_string(k) + R"(","price":)" + std::to_string(k) + R"(,"branch":[]}]})";
  }
  files["chapters/Amy.Chapter2.json"] = R"({"chapterId":"amy_c2","entries":[)" + entries + "]}";
  TempDir dir("solvane-story-stats");
  WritePackage(dir.path(), files);
  ToolRun run = RunStory({"stats", "Amy", "--package", dir.path()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("paths: 24576, endings: 2\n"), std::string::npos) << run.out;  // 2 × 3 × 4096
  // The dearest takes every priced choice: 10 + (1 + … + 12) = 88 gems for choices.
  EXPECT_NE(run.out.find("  dearest: 88 gems for its choices, 108 with every photo and paid reaction;"), std::string::npos)
      << run.out;
}

TEST(StoryStats, WithoutANameCoversEveryScriptedCharacter) {
  ToolRun run = RunStory({"stats", "--package", kShippedPackage});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* name : {"Rin", "Yuzuki", "Kaito", "Mei", "Haruto", "Noa", "Ren", "Akane"})
    EXPECT_NE(run.out.find(std::string("=== ") + name + ": 4 chapter(s) ===\n"), std::string::npos) << name;
  EXPECT_EQ(run.out.find("=== Celeste"), std::string::npos) << "an AI character has no story";
}

TEST(StoryStats, RefusesWhatHasNoStory) {
  TempDir dir("solvane-story-stats");
  WritePackage(dir.path(), AmyPackage());
  ToolRun ai = RunStory({"stats", "Zed", "--package", dir.path()});
  EXPECT_EQ(ai.exitCode, 1);
  EXPECT_NE(ai.err.find("'Zed' is an AI character; it has no scripted story"), std::string::npos) << ai.err;
  ToolRun unknown = RunStory({"stats", "Ann", "--package", dir.path()});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.err.find("no scripted character 'Ann'"), std::string::npos) << unknown.err;
}

}  // namespace
