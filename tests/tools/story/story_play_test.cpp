// solvane-story play driven through a pipe, as an author (or a script) plays a story.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "amy_package.h"

using namespace story_tool;

namespace {

// Every line, in this order, somewhere in `out`.
::testing::AssertionResult HasLinesInOrder(const std::string& out, const std::vector<std::string>& lines) {
  // The search resumes from `at` after each match, so other output may stand between expected
  // lines, and a line listed twice needs two separate occurrences.
  size_t at = 0;
  for (const auto& line : lines) {
    // The added newline ties the match to the end of an output line: "  [1-2] > 1" does not match
    // "  [1-2] > 10". The start is not tied, so an expected line may also be the tail of a longer
    // one.
    size_t found = out.find(line + "\n", at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "missing (in this order): \"" << line << "\"\nin:\n" << out;
    // Stops on the matched line's newline rather than after it, which is enough to keep the next
    // search from finding the same text again.
    at = found + line.size();
  }
  return ::testing::AssertionSuccess();
}

// gtest builds a new fixture object for each test, so each test gets its own package folder and
// may change files in it without disturbing the others.
class StoryPlay : public ::testing::Test {
 protected:
  // Runs before the test body, so a test that wants a different chapter overwrites the file
  // afterwards.
  void SetUp() override { WritePackage(package.path(), AmyPackage()); }
  // `input` is the whole of the tool's standard input, one answer per line; an empty line is an
  // answer too, and passes a reaction. `extra` goes after the fixed arguments.
  ToolRun Play(const std::string& input, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"play", "Amy", "--package", package.path(), "--fast"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunStory(args, input);
  }
  TempDir package{"solvane-story-play"};
};

// Walks the whole fixture story in one run, so a change to the wording or the order of the tool's
// output shows up here first.
TEST_F(StoryPlay, PlaysChoicesReactionsPhotosOfflineAndADate) {
  // Choices: the priced first variant, the second (priced) reaction, the date's third option.
  ToolRun run = Play("1\n2\n3\n", {"--player", "Sam"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The favor lines add up along the chosen path: 2 before the first choice, 2 + 15 = 17 after
  // "Lovely photo!", then 17 + 4 = 21 after the paid :heart: reaction. Picking other answers or
  // changing a reward in the fixture changes these numbers.
  EXPECT_TRUE(HasLinesInOrder(run.out, {
                                           "* A rainy afternoon. *",
                                           "Amy: Hi Sam, I'm Amy :star:",
                                           "    reaction :heart:",
                                           "    (favor 2/100)",
                                           "Amy: [photo photo_Amy_1] (locked: 15 gems)",
                                           "Amy (thinking): (I hope they like it.)",
                                           "  1) Lovely photo! [10 gems, +15 favor]",
                                           "  2) Is that a cat?",
                                           "  [1-2] > 1",
                                           "Sam: Lovely photo!",
                                           "    (favor 17/100)",
                                           "Amy: You noticed!",
                                           "    react:  1) :laugh:  2) :heart: [5 gems, +4 favor]",
                                           "  [1-2, Enter passes] > 2",
                                           "    reaction :heart:",
                                           "    (favor 21/100)",
                                           "Sam: See you soon.",
                                           "Amy: Bye for now!",
                                           "(Amy is offline; back in 20 s)",
                                           "Amy: I'm back. Shall we go to the park?",
                                           "(Amy is online again)",
                                           "=== Date: Amy.Date1 ===",
                                           "[scene datebg_park]",
                                           "* The park is green and wet. *",
                                           "Amy: Over here!",
                                           "  3) Hide behind a tree.",
                                           "  [1-3] > 3",
                                           "Amy (thinking): (Where did they go?)",
                                           "* The rain stops. *",
                                           "=== The date is over ===",
                                           "Amy: That was fun.",
                                           "=== The end of Amy's story ===",
                                       }));
  // The ordered match tolerates extra lines, so it cannot notice a second branch being played.
  // These two searches do: the first text belongs to the date's first option, the second to the
  // chat's second choice.
  EXPECT_EQ(run.out.find("You waved!"), std::string::npos) << "a branch not taken was played";
  EXPECT_EQ(run.out.find("It is a very round cat."), std::string::npos) << "a branch not taken was played";
}

TEST_F(StoryPlay, AsksAgainForAnAnswerOutOfRangeAndPassesAReaction) {
  // "7" is out of range and "abc" is no number, so the first question is put three times before
  // "2" answers it. That branch asks for no reaction, so the "1" goes to the date's question.
  ToolRun run = Play("7\nabc\n2\n1\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(HasLinesInOrder(run.out, {"  [1-2] > 7", "  type a number from 1 to 2", "  [1-2] > abc",
                                        "  type a number from 1 to 2", "  [1-2] > 2", "Player: Is that a cat?",
                                        "Amy: It is a very round cat.", "=== Date: Amy.Date1 ===", "  [1-3] > 1",
                                        "Amy: You waved!"}));
  // The input ends at the next question: play stops there, and says where.
  EXPECT_NE(run.out.find("Amy: That was fun.\n"), std::string::npos) << run.out;
}

// Running out of input is a normal way to stop: the exit status stays 0 and the place reached is
// printed to the standard output.
TEST_F(StoryPlay, StopsWhereTheInputEnds) {
  ToolRun run = Play("");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(HasLinesInOrder(run.out, {"Amy (thinking): (I hope they like it.)",
                                        "(input ended at chapter 1 of 3 (Amy.Chapter1), entry 1, message 0)"}));
  // Since stopping early also exits with 0, the missing end line is what tells this run from a
  // finished one.
  EXPECT_EQ(run.out.find("=== The end"), std::string::npos);
}

TEST_F(StoryPlay, ReportsAStoryThatStopsByItself) {
  // Replaces the third chapter that SetUp wrote; the first two stay as they were, so the run has
  // to get through them before it meets the changed one.
  WriteFile(package / "chapters/Amy.Chapter2.json",
            R"({"chapterId":"amy_c2","entries":[{"order":"1","type":"Change back"},
                {"order":"2","type":"straight","messages":[{"type":"Mate","phrase":"Never said.","phraseId":"e1"}]}]})");
  // The answers are the first choice, an empty line to pass its reaction, and the date's first
  // option, which brings the story to the third chapter.
  ToolRun run = Play("1\n\n1\n");
  // Unlike input that ends early, a story that halts with no question open is a failure: status 1,
  // with the place on the error stream.
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.err.find("the story stopped by itself at chapter 3 of 3 (Amy.Chapter2)"), std::string::npos)
      << run.err;
}

// These cases call RunStory directly, because Play always names Amy and the fixture's own package.
// Each message is matched as a part of the error output, so text around it may change.
TEST_F(StoryPlay, RefusesWhatItCannotPlay) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"play", "Bea", "--package", package.path()}, "no character named 'Bea'"},
      {{"play", "Zed", "--package", package.path()}, "Zed is an AI character: only scripted characters have a story"},
      {{"play", "Amy", "--package", package / "missing"}, "no package folder"},
  };
  for (const auto& c : cases) {
    ToolRun run = RunStory(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.error;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

// Every shipped scripted character's story plays to its end when the player always picks
// the first answer (and the first reaction).
TEST(StoryPlayShipped, EveryStoryPlaysToItsEnd) {
  // Each role in this file is played, so adding one here puts it under the test as well.
  auto roles = nlohmann::json::parse(ReadFile(kShippedPackage + "/config/RoleConfig.json"));
  // Without this an empty list would skip the loop and the check of every story would pass having
  // played nothing.
  ASSERT_FALSE(roles.empty());
  std::string ones;
  // "1" is a valid answer to choices and reactions alike. The 600 lines have to outnumber the
  // questions of the longest story, since a run that uses them up stops before its end.
  for (int i = 0; i < 600; ++i) ones += "1\n";
  for (const auto& role : roles) {
    const std::string name = role.at("Name");
    SCOPED_TRACE(name);
    ToolRun run = RunStory({"play", name, "--package", kShippedPackage, "--fast"}, ones);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The last line matters most, because exit status 0 alone would also fit a run that ran out of
    // answers. The header fixes the chapter count at 4, so a shipped story that gains or loses a
    // chapter needs a change here.
    EXPECT_TRUE(HasLinesInOrder(run.out, {"=== " + name + ": 4 chapter(s). Choose by number; an empty line passes a reaction. ===",
                                          "  [1-2] > 1", "=== Date: " + name + ".Date1 ===", "=== The date is over ===",
                                          "=== The end of " + name + "'s story ==="}));
  }
  // A few lines of one story, word for word.
  ToolRun rin = RunStory({"play", "Rin", "--package", kShippedPackage, "--fast"}, ones);
  // No --player is given, so the greeting uses the default name "Player". Rewording these lines in
  // the shipped package breaks this check.
  EXPECT_TRUE(HasLinesInOrder(rin.out, {"Rin: Hi, Player! I'm Rin. Baker, flour magnet, professional early riser. :sparkle:",
                                        "Rin: [photo photo_Rin_1] (locked: 15 gems)", "(Rin is offline; back in 20 s)",
                                        "[scene datebg_night_market]"}));
}

// --chapter and --entry start the story anywhere: no earlier line is played again, and the
// story goes on from there to its end.
TEST_F(StoryPlay, StartsAtAChapterAndEntry) {
  // A chapter can be given by its number in the story: 3 is Amy.Chapter2, because the date comes
  // second. It asks nothing, so empty input still reaches the end.
  ToolRun last = Play("", {"--chapter", "3"});
  EXPECT_EQ(last.exitCode, 0) << last.err;
  EXPECT_TRUE(HasLinesInOrder(last.out, {"=== Amy: 3 chapter(s) from Amy.Chapter2 entry 1. Choose by number; an empty line "
                                         "passes a reaction. ===",
                                         "Amy: That was fun.", "=== The end of Amy's story ==="}));
  EXPECT_EQ(last.out.find("A rainy afternoon"), std::string::npos) << last.out;

  // Here the chapter is given by name, and entry 4 is the date's question, so a single answer is
  // enough.
  ToolRun date = Play("3\n", {"--chapter", "Amy.Date1", "--entry", "4"});
  EXPECT_EQ(date.exitCode, 0) << date.err;
  // The date's heading is still printed when play begins in the middle of the date.
  EXPECT_TRUE(HasLinesInOrder(date.out, {"=== Date: Amy.Date1 ===", "  3) Hide behind a tree.", "  [1-3] > 3",
                                         "Amy (thinking): (Where did they go?)", "* The rain stops. *",
                                         "=== The date is over ===", "Amy: That was fun.", "=== The end of Amy's story ==="}));
  EXPECT_EQ(date.out.find("Over here!"), std::string::npos) << "entry 3 was played: " << date.out;

  // Starts right at the offline entry. With no input the run then stops at the date's question, so
  // only the wait and the line after it are expected.
  ToolRun offline = Play("", {"--chapter", "1", "--entry", "4"});
  EXPECT_TRUE(HasLinesInOrder(offline.out, {"(Amy is offline; back in 20 s)", "Amy: I'm back. Shall we go to the park?"}));
  EXPECT_EQ(offline.out.find("Bye for now!"), std::string::npos) << offline.out;
}

// A chapter or entry that does not exist gives status 1 and an error listing the valid ones, so
// the fixture's chapter and entry counts are part of the expected text.
TEST_F(StoryPlay, SaysWhichChaptersAndEntriesThereAre) {
  ToolRun chapter = Play("", {"--chapter", "9"});
  EXPECT_EQ(chapter.exitCode, 1);
  EXPECT_NE(chapter.err.find("Amy has no chapter '9' (1 to 3, or one of its chapter names)"), std::string::npos) << chapter.err;
  ToolRun entry = Play("", {"--chapter", "Amy.Chapter1", "--entry", "7"});
  EXPECT_EQ(entry.exitCode, 1);
  EXPECT_NE(entry.err.find("chapter Amy.Chapter1 has no entry '7' (its entries: 1, 2, 3, 4, 5)"), std::string::npos) << entry.err;
  // An option without its value is a mistake in the command line itself, which has its own status,
  // 2.
  EXPECT_EQ(RunStory({"play", "Amy", "--chapter"}).exitCode, 2);
}

}  // namespace
