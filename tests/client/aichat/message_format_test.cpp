// What the message views show: the action part, the voice duration, the suggested answers.
#include <gmock/gmock.h>

#include "client/aichat/ai_message_format.h"
#include "client/aichat/formatted_gpt_response.h"

using namespace solvane;
using ::testing::ElementsAre;

namespace {

// The markup that the shown text is expected to carry around an action instead of the plain
// asterisks: red asterisks outside, coloured italics inside. The spoken part never contains it.
constexpr const char* kOpen = "<color=red>*</color><i><color=#a659ff>";
constexpr const char* kClose = "</color></i><color=red>*</color>";

TEST(ActionPart, DisplayAndSpokenParts) {
  struct Case {
    const char* name;
    std::string message;
    std::string shown;
    std::string spoken;
  };
  // An action counts only after some leading text, so "*waves* Hi" stays whole in both parts. The
  // cut runs from the first asterisk to the last: "Hi *waves* there *bows* bye" shows "waves*
  // there *bows" as one action, speaks "Hi ", and drops " bye" from both.
  for (const Case& c : {
           Case{"greeting and one action", "Hello! *smiles warmly*", std::string("Hello! ") + kOpen + "smiles warmly" + kClose,
                "Hello! "},
           Case{"starts with an asterisk", "*waves* Hi", "*waves* Hi", "*waves* Hi"},
           Case{"a single asterisk", "five * stars", "five * stars", "five * stars"},
           Case{"no asterisk", "Plain words.", "Plain words.", "Plain words."},
           Case{"two actions and closing words", "Hi *waves* there *bows* bye",
                std::string("Hi ") + kOpen + "waves* there *bows" + kClose, "Hi "},
       }) {
    ActionSplit s = SplitActionPart(c.message);
    EXPECT_EQ(s.shown, c.shown) << c.name;
    EXPECT_EQ(s.spoken, c.spoken) << c.name;
  }
}

// The empty entry adds neither a line break nor a pair of asterisks.
TEST(ActionPart, ReplyTextAppendsEachNonEmptyActionOnItsOwnLine) {
  FormattedGptResponse r;
  r.Text = "Hi";
  r.Actions = {"waves", "", "smiles"};
  EXPECT_EQ(ComposeReplyText(r), "Hi\n*waves*\n*smiles*");
}

TEST(VoiceDuration, EightHundredthsOfASecondPerCharacterAtLeastOne) {
  struct Case {
    size_t chars;
    int seconds;
  };
  // 12 characters give 0.96 s, raised to 1; 13 give 1.04 s and still 1, so a fraction is not
  // rounded up.
  for (Case c : {Case{0, 1}, Case{10, 1}, Case{12, 1}, Case{13, 1}, Case{25, 2}, Case{50, 4}, Case{100, 8}}) {
    EXPECT_EQ(VoiceDurationSeconds(std::string(c.chars, 'a')), c.seconds) << c.chars;
  }
  // 27 characters make 2.16 s, hence 2; their 81 UTF-8 bytes would make 6.
  EXPECT_EQ(VoiceDurationSeconds("日本語のテキストです。もう少し長い文章を書いてみました"), 2) << "characters, not bytes";
}

TEST(SuggestedAnswers, LabelsAreRemovedEverywhereLeadingSpaceKept) {
  // Labels go at any position and as often as they occur: "C.C. Why" loses both, and "Both A. and
  // B." keeps the spaces around each, so two meet in the middle.
  std::vector<std::string> options = {"A. Sure", "B. No way", "C.C. Why", "Both A. and B."};
  StripOptionLabels(options);
  EXPECT_THAT(options, ElementsAre(" Sure", " No way", " Why", "Both  and "));
}

}  // namespace
