// Dates: the configuration's background lists, and the date window stepping the runner's
// date mode from the chat's invitation back to the chat.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "client/story/message_handler.h"
#include "client/story/ui/date_manager.h"
#include "client/story/ui/date_ui_ctl.h"
#include "engine/ui/button.h"
#include "story_ui_fixture.h"

using namespace solvane;
using namespace solvane::story_ui_test;

namespace {

// The helpers build on one another: WriteDateStory puts the story files in place, GoOnTheDate
// launches with them and plays up to the date window, and Line reads what its panels show. The
// files must be written before GoOnTheDate runs, because that is where the launch happens.
class Dates : public StoryUiTest {
 protected:
  // Gives null while no date window is open, and the tests use that to see that the date has
  // ended.
  DateUiCtl* Date() { return UiManager::Instance().GetOpenedWindow<DateUiCtl>(); }
  // A first chat chapter of one line, then the date.
  void WriteDateStory(const std::vector<std::string>& dateEntries) {
    // Three chapters in a row let a test see both edges of the date: how the chat leads into it
    // and how the chat picks up again. The true passed to Chapter sets the date chapter apart from
    // the two chat chapters.
    WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("Mate", "Meet me tonight")})})},
                {"Rin.Date1", Chapter("d1", dateEntries, true)},
                {"Rin.Chapter2", Chapter("c2", {Straight("1", {Msg("Mate", "That was fun")})})}});
    // The order of the two names matters: the first background change is expected to show
    // datebg_market and the second datebg_fireworks.
    WritePackageFile("DateConfig.json", R"([{"Name":"Rin","DateBg":{"Date1":["datebg_market","datebg_fireworks"]}}])");
    WritePicture("datebg_market", 54, 96);
    WritePicture("datebg_fireworks", 54, 96);
  }
  // Plays the chat chapter and takes the date invitation.
  DateUiCtl* GoOnTheDate() {
    // The name is set before any line is played, since the date's first line replaces [username]
    // with it.
    UserDataManager::LocalData().BasicData.UserName = "Mika";
    Launch();
    // Recording starts ahead of the invitation, so that the EnterDate event falls inside it.
    RecordAnalytics();
    Match("Rin");
    ChattingUiCtl* chat = OpenChat();
    // ASSERT macros need a function returning void, so a failure is handed back as null and the
    // calling test asserts on the result.
    if (!chat) return nullptr;
    RunUntilHistory(1);
    // The chapter's one line is in the history by now; the extra 0.2 seconds let the invitation
    // come up after it.
    Run(0.2);
    EXPECT_TRUE(Active(chat, "GoDate")) << "the story reached the date";
    ExpectApart(chat->node().Find("GoDate"), chat->node().Find("MessageScroll"), "the invitation covers no line");
    ExpectApart(chat->node().Find("GoDate"), chat->node().Find("ChattingTop"), "nor the header");
    chat->node().Find("DateBtn")->GetComponent<engine::Button>()->Click();
    Frames(4);
    EXPECT_EQ(UiManager::Instance().Find("ChattingUi"), nullptr) << "the date button closes the chat";
    return Date();
  }
  // Two boxes overlap when their ranges cross on both axes. The comparisons are strict, so boxes
  // that merely touch count as apart: y 0..100 against y 100..200 fails the test 100 < 100. A
  // missing node ends this helper but not its caller.
  static void ExpectApart(const engine::Node* a, const engine::Node* b, const char* what) {
    ASSERT_TRUE(a && b) << what;
    auto box = [](const engine::Node* n) {
      engine::Vec2 c[4];
      // Corners 0 and 2 lie opposite each other, so their minimum and maximum give the box as
      // left, low y, right, high y, whichever of the two comes first.
      n->RootCorners(c);
      return std::array<float, 4>{std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y), std::max(c[0].x, c[2].x),
                                  std::max(c[0].y, c[2].y)};
    };
    const auto p = box(a), q = box(b);
    EXPECT_FALSE(p[0] < q[2] && q[0] < p[2] && p[1] < q[3] && q[1] < p[3])
        << what << ": y " << p[1] << ".." << p[3] << " and " << q[1] << ".." << q[3];
  }
  // The window is looked up afresh on each call, so a line read after the date has closed yields a
  // readable mismatch instead of a null dereference.
  std::string Line(const char* panel, const char* text = "Text") {
    return Date() ? TextAt(Date()->node().Find(panel), text) : "<no date window>";
  }
};

TEST_F(Dates, DateChaptersPickTheirBackgroundListInStoryOrder) {
  WritePackageFile("RoleConfig.json",
                   R"([{"Name":"Rin","Chapters":["Rin.C1","Rin.C2","Rin.C3","Rin.Date1","Rin.C4","Rin.C5","Rin.C6","Rin.Date2"]}])");
  WritePackageFile("GPTRoleConfig.json", R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
  WritePackageFile("DateConfig.json",
                   R"([{"Name":"Rin","DateBg":{"Date1":["a1","a2"],"Date2":["b1"]}},{"Name":"Rin","DateBg":{"Date1":["x"],"Date2":["y1","y2"]}}])");
  // Roles are loaded first, so the chapter order is known before any date chapter is matched to
  // its background list.
  AwaitVoid(RoleManager::Instance().LoadAllRoleModelsAsync());
  auto& dates = DateManager::Instance();
  AwaitVoid(dates.LoadDateConfigAsync());
  EXPECT_EQ(dates.GetRoleDateBgName("Rin", "Rin.Date1", 0), "x") << "a later entry of the same name replaces the earlier";
  EXPECT_EQ(dates.GetRoleDateDataByIndex("Rin", "Rin.Date2"), (std::vector<std::string>{"y1", "y2"}));
  EXPECT_EQ(dates.GetRoleDateBgName("Rin", "Rin.Date2", 1), "y2");
  EXPECT_EQ(dates.GetRoleDateBgName("Rin", "Rin.Date2", 2), "") << "past the list";
  EXPECT_TRUE(dates.GetRoleDateDataByIndex("Rin", "Rin.C4").empty()) << "not a date chapter";
  EXPECT_TRUE(dates.GetRoleDateDataByIndex("Mei", "Rin.Date1").empty()) << "no entry";
  // The lookup by index tells two cases apart: a role with no entry yields no value at all, while
  // a known role whose index has no list yields a present but empty one. The chapter-name lookup
  // above gives an empty list in both situations.
  EXPECT_FALSE(dates.GetRoleDateDataByIndex("Mei", 0).has_value());
  EXPECT_EQ(dates.GetRoleDateDataByIndex("Rin", 5), std::vector<std::string>{});

  DateConfig broken;
  std::string error;
  // A plain string where a list belongs must make reading fail, and the error has to lead to the
  // spot: entry 0, then DateBg, then Date1.
  EXPECT_FALSE(ReadJson(R"([{"Name":"Rin","DateBg":{"Date1":"x"}}])", broken, error));
  EXPECT_NE(error.find("DateConfig[0].DateBg.Date1"), std::string::npos) << error;
}

TEST_F(Dates, ADateFromInvitationToChatWithItsChoiceAndBackgrounds) {
  // Background changes and the character's appearance need no tap of their own; the story runs
  // through them to the next line. The first "Change back" is therefore already done when the date
  // opens on its first line.
  WriteDateStory({Entry("Change back"), Entry("Character appear"),
                  Straight("s", {Msg("Mate", "Hi [username] [emoji:smile]"), Msg("Description", "Lanterns glow.")}),
                  Entry("Change back"),
                  Variative("v", {Choice("One", {Msg("Mate", "You chose one")}), Choice("Two", {Msg("Mate", "You chose two")}),
                                  Choice("Three", {Msg("Mate", "You chose three")}), Choice("Four", {Msg("Mate", "Four!")})}),
                  Straight("e", {Msg("Bubble", "(What a night)"), Msg("User", "Goodnight")})});
  // 60 by 120 is taller than wide, which selects the full-window Character node over the small
  // CharacterBG in the panel.
  WritePicture("dating_Rin", 60, 120);
  DateUiCtl* date = GoOnTheDate();
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(Line("MateChatPanel"), "Hi Mika <sprite name=\"emoji_0\">") << "placeholders and emoji are converted";
  EXPECT_EQ(TextAt(date->node().Find("MateChatPanel"), "NameText"), "Rin");
  EXPECT_EQ(SpriteAt(&date->node(), "BackgroundImage"), "datebg_market");
  EXPECT_TRUE(date->node().FindChild("Character")->activeSelf()) << "a tall picture fills the window";
  EXPECT_FALSE(date->node().Find("MateChatPanel/CharacterBG")->activeSelf());

  // One tap moves from the Mate line to the Description line, and the panel changes with the
  // line's type.
  date->OnTap();
  EXPECT_TRUE(Active(date, "AsideChatBG"));
  EXPECT_FALSE(Active(date, "MateChatPanel"));
  EXPECT_EQ(Line("AsideChatBG"), "Lanterns glow.");

  date->OnTap();  // a second "Change back", then the choice
  Frames(3);
  EXPECT_EQ(SpriteAt(&date->node(), "BackgroundImage"), "datebg_fireworks") << "each change moves on through the list";
  EXPECT_EQ(date->BackgroundChanges(), 2);
  auto options = date->Options();
  ASSERT_EQ(options.size(), 4u);
  for (size_t i = 0; i < options.size(); ++i) {
    // Options are spaced 211 apart starting at 100, so the four sit at y 100, 311, 522 and 733.
    EXPECT_FLOAT_EQ(options[i]->rect().anchoredPosition.y, 100 + 211 * static_cast<float>(i));
    EXPECT_TRUE(options[i]->activeInHierarchy());
  }
  EXPECT_EQ(TextAt(options[2], "MessageText"), "Three");
  EXPECT_FALSE(Active(date, "AsideChatBG")) << "panels give way to the options";
  EXPECT_FALSE(date->CouldTouchToContinue());
  date->OnTap();  // taps do nothing while the options are shown
  EXPECT_EQ(date->Options().size(), 4u);

  // Choosing an option shows its reply at once, with no tap in between. After that reply the story
  // goes on with the entry following the choice.
  options[2]->Find("SendBtn")->GetComponent<engine::Button>()->Click();
  EXPECT_EQ(Line("MateChatPanel"), "You chose three");
  date->OnTap();
  EXPECT_EQ(Line("BubblePanel", "BubbleText"), "(What a night)");
  date->OnTap();
  EXPECT_EQ(Line("MyChatPanel"), "Goodnight") << "the date's last line stays up until the player taps";
  // Some frames pass without a tap to show that the window does not close by itself after the last
  // line.
  Frames(3);
  ASSERT_EQ(Date(), date);
  date->OnTap();
  Frames(3);
  EXPECT_EQ(Date(), nullptr) << "the end of the date closes its window";
  // The earlier chat window was closed by the date button, so the chat has to be fetched again
  // here.
  ChattingUiCtl* chat = Chat();
  ASSERT_NE(chat, nullptr) << "and opens the chat again";
  ASSERT_NE(chat->Handler(), nullptr);
  EXPECT_FALSE(chat->Handler()->IsDate);
  // The one line counted is the chat chapter's "Meet me tonight", although several lines were
  // shown during the date.
  EXPECT_EQ(chat->HistoryCount(), 1) << "the date's lines are not in the chat";
  auto entered = Events("EnterDate");
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0].properties.at("role").ToString(), "Rin");
  EXPECT_EQ(entered[0].properties.at("Chapter").ToString(), "Rin.Date1");
  auto left = Events("ExitDate");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].properties.at("role").ToString(), "Rin");
  // No tap or button is needed here: the chapter after the date starts in the reopened chat, and
  // its line becomes the second in the history.
  RunUntilHistory(2);
  EXPECT_EQ(chat->HistoryAt(1)->phrase, "That was fun") << "the story goes on";
}

TEST_F(Dates, AWidePortraitSitsInTheCharactersPanel) {
  // The chapter has no "Character appear" entry, so the portrait must turn up in the panel with
  // the spoken line alone.
  WriteDateStory({Straight("s", {Msg("Mate", "Hello")})});
  WritePicture("dating_Rin", 120, 60);
  DateUiCtl* date = GoOnTheDate();
  ASSERT_NE(date, nullptr);
  EXPECT_FALSE(date->node().FindChild("Character")->activeSelf());
  EXPECT_TRUE(date->node().Find("MateChatPanel/CharacterBG")->activeSelf());
  EXPECT_EQ(SpriteAt(date->node().Find("MateChatPanel"), "Character"), "dating_Rin");
  EXPECT_FALSE(Logged("No Character Sprite"));
}

}  // namespace
