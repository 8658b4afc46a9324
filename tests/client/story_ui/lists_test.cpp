// The message list, the offline pop-up, the chats badge, and leaving a chat by un-matching.
#include <gtest/gtest.h>

#include <set>

#include "client/characters/ui/un_match_ui_ctl.h"
#include "client/core/app_hooks.h"
#include "client/story/ui/message_list_slot.h"
#include "client/story/ui/message_list_ui_ctl.h"
#include "client/story/ui/off_line_ui_ctl.h"
#include "client/ui/main_top_tab_ctl.h"
#include "client/ui/ui_controller_registry.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "story_ui_fixture.h"

using namespace solvane;
using namespace solvane::story_ui_test;

namespace {

// OpenList opens the message list and lets it settle; Lock writes a photo record directly, so a
// test can have locked photos without playing the story that sends them.
class Lists : public StoryUiTest {
 protected:
  MessageListUiCtl* OpenList() {
    UiManager::Instance().OpenNormalWindow("MessageListUi");
    Frames(3);
    // Null when the window did not open, so callers assert on it before using the list.
    return UiManager::Instance().GetOpenedWindow<MessageListUiCtl>();
  }
  void Lock(const std::string& role, const std::string& photo) {
    ChattingRecordSystem::Instance().SetRolePhotoRecord(role, PhotoData{photo, false, 15});
  }
};

TEST_F(Lists, TheLastLineOfAConversation) {
  // Messages are built by hand and passed straight to LastLineText, so these cases need no launch,
  // runner or window.
  auto m = [](const std::string& type, const std::string& phrase, const std::string& photo = "") {
    auto msg = std::make_shared<MessageBase>();
    msg->type = type;
    msg->phrase = phrase;
    msg->photoId = photo;
    return msg;
  };
  UserDataManager::LocalData().BasicData.UserName = "Mika";
  struct Case {
    std::vector<MessagePtr> history;
    std::string text;
  };
  // A "Waite" entry is passed over: "Hi" followed by one still reads "Hi", and one standing alone
  // leaves nothing, hence the dots. A photo is not passed over: "Hi" followed by a photo reads as
  // dots, not as "Hi".
  for (const Case& c : std::vector<Case>{{{}, "......"},
                                         {{m("Mate", "Hi"), m("Mate", "", "photo_Rin_1")}, "......"},
                                         {{m("Mate", "Hi [username]")}, "Hi Mika"},
                                         {{m("Mate", "Hi"), m("Waite", "")}, "Hi"},
                                         {{m("Waite", "")}, "......"}})
    EXPECT_EQ(MessageListSlot::LastLineText(c.history, "Rin"), c.text);
}

TEST_F(Lists, RowsForEveryMatchWithTheirLastLinesAndLockedPhotos) {
  WriteCast({"Mei"});
  WritePackageFile("Rin.Chapter1.json",
                   Chapter("c1", {Straight("1", {Msg("Mate", "Hello [username]"),
                                                 R"({"type":"Mate","phrase":"","phraseId":"p","photoId":"photo_Rin_1"})"})}));
  WritePackageFile("EmojisName.json", R"({"order":["smile"]})");
  WritePackageFile("GPTRoleConfig.json", R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
  Launch();
  // The list is opened before anyone is matched, so the rows checked further down have to appear
  // in a window that is already open.
  MessageListUiCtl* list = OpenList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(Active(list, "NoMessage")) << "nobody matched yet";
  EXPECT_FALSE(Active(list, "TitleText"));
  EXPECT_FALSE(Active(list, "MatchedScroll"));

  Match("Rin");
  Match("Mei");
  Frames(3);
  EXPECT_FALSE(Active(list, "NoMessage"));
  EXPECT_TRUE(Active(list, "MatchedScroll"));
  ASSERT_EQ(list->RowCount(), 2u);
  MessageListSlot* rin = list->Row("Rin");
  MessageListSlot* mei = list->Row("Mei");
  ASSERT_TRUE(rin && mei);
  EXPECT_FLOAT_EQ(rin->node().rect().anchoredPosition.y, 0);
  // Rows are 280 high and stack downwards from 0, so the second sits at -280 and two rows need a
  // content height of 560.
  EXPECT_FLOAT_EQ(mei->node().rect().anchoredPosition.y, -280) << "rows stack in match order";
  EXPECT_FLOAT_EQ(list->node().Find("MatchedContent")->Size().y, 560);
  EXPECT_EQ(TextAt(&rin->node(), "NameText"), "Rin");
  EXPECT_EQ(TextAt(&rin->node(), "MessageText"), "......") << "the runners have not said anything yet";

  // Rin's story plays while the list is open: her row follows it.
  auto runner = Runner("Rin");
  // This sets Rin's story going. The first line has arrived after 1.2 seconds and the photo after
  // another 1.2, so each check falls between two messages.
  runner->HandleNextMsg();
  Run(1.2);
  // This test sets no user name, so [username] turns into nothing and the space before it stays.
  EXPECT_EQ(TextAt(&rin->node(), "MessageText"), "Hello ");
  Run(1.2);
  EXPECT_EQ(TextAt(&rin->node(), "MessageText"), "......") << "a photo reads as dots";

  Lock("Mei", "photo_Mei_1");
  Lock("Mei", "photo_Mei_2");
  // Rin's photo came in through her story and Mei's two through Lock, so the total covers both
  // ways a record is made.
  EXPECT_EQ(LockedPhotosOfMatchedRoles(), 3) << "one locked photo of Rin's and two of Mei's";
  ASSERT_TRUE(Hooks().ChatsBadgeCount);
  EXPECT_EQ(Hooks().ChatsBadgeCount(), 3);
  // The refresh is sent by hand after the records were written directly. Rows are then looked up
  // again, not reached through the pointers taken before it.
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshMatchedRoles);
  Frames(3);
  mei = list->Row("Mei");
  ASSERT_NE(mei, nullptr);
  EXPECT_TRUE(mei->node().Find("PhotoBtn/RedDot")->activeSelf());
  EXPECT_EQ(TextAt(&mei->node(), "PhotoBtn/RedDotText"), "2");

  rin = list->Row("Rin");
  rin->node().GetComponent<engine::Button>()->Click();
  Frames(3);
  EXPECT_TRUE(Shown("ChattingUi")) << "tapping a row opens the chat";
  EXPECT_EQ(Chat()->RoleName(), "Rin");
}

// After a relaunch the list is built at window creation, while its scroll area is still
// hidden: every match still gets its own row.
TEST_F(Lists, MatchesKnownWhenTheListIsCreatedEachGetTheirOwnRow) {
  WriteCast({"Mei", "Ann"});
  WritePackageFile("Rin.Chapter1.json", Chapter("c1", {Straight("1", {Msg("Mate", "Hello")})}));
  WritePackageFile("EmojisName.json", R"({"order":["smile"]})");
  WritePackageFile("GPTRoleConfig.json", R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
  Launch();
  for (const char* name : {"Rin", "Mei", "Ann"}) Match(name);
  MessageListUiCtl* list = OpenList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->RowCount(), 3u);
  // Collecting the row nodes in a set exposes sharing: if two names led to the same row, the set
  // would hold fewer than three.
  std::set<engine::Node*> nodes;
  float y = 0;
  for (const char* name : {"Rin", "Mei", "Ann"}) {
    MessageListSlot* row = list->Row(name);
    ASSERT_NE(row, nullptr) << name;
    nodes.insert(&row->node());
    EXPECT_TRUE(row->node().activeInHierarchy()) << name;
    EXPECT_EQ(TextAt(&row->node(), "NameText"), name);
    EXPECT_FLOAT_EQ(row->node().rect().anchoredPosition.y, y) << name;
    // Expected positions run 0, -280, -560 in the order the characters were matched.
    y -= 280;
  }
  EXPECT_EQ(nodes.size(), 3u) << "one row instance per match";
  // The middle row is tapped, so a list that tied its rows to the first or last match would open
  // the wrong chat.
  list->Row("Mei")->node().GetComponent<engine::Button>()->Click();
  Frames(3);
  EXPECT_EQ(Chat()->RoleName(), "Mei");
}

TEST_F(Lists, TheOfflinePopUpOffersUpToThreeOnlineCharacters) {
  WriteCast({"Ann", "Bea", "Cai", "Dee", "Eve"});
  WritePackageFile("Rin.Chapter1.json", Chapter("c1", {Straight("1", {Msg("User", "Hi")})}));
  WritePackageFile("EmojisName.json", R"({"order":["smile"]})");
  WritePackageFile("GPTRoleConfig.json", R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
  Launch();
  for (const char* name : {"Rin", "Ann", "Bea", "Cai", "Dee", "Eve"}) Match(name);
  RoleManager::Instance().GetRoleContact("Rin")->Online = false;
  struct Case {
    int online;  // of the five others
    size_t offered;
  };
  // The cases cover the cap, a partial offer and none: five online still offer three, one offers
  // one, and with nobody online the Swipe part replaces the avatars.
  for (Case c : {Case{5, 3}, Case{1, 1}, Case{0, 0}}) {
    SCOPED_TRACE(c.online);
    int n = 0;
    // The first c.online names go online and the rest offline. With 1, Ann passes 0 < 1 and Bea
    // fails 1 < 1. All five are set each round, so nothing carries over from the case before.
    for (const char* name : {"Ann", "Bea", "Cai", "Dee", "Eve"}) RoleManager::Instance().GetRoleContact(name)->Online = n++ < c.online;
    OffLineUiCtl::Open("Rin");
    Frames(2);
    auto* popup = UiManager::Instance().GetOpenedWindow<OffLineUiCtl>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(TextAt(&popup->node(), "TitleText"), "Rin is offline");
    const auto& offered = popup->Offered();
    EXPECT_EQ(offered.size(), c.offered);
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()).size(), offered.size()) << "each at most once";
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Rin"), 0) << "never the offline character";
    EXPECT_EQ(Active(popup, "Onlines"), c.offered > 0);
    EXPECT_EQ(Active(popup, "Swipe"), c.offered == 0);
    if (c.offered) {
      // Avatar nodes are numbered from 1 while the offered list counts from 0, so Avatar[1] shows
      // offered[0].
      EXPECT_EQ(TextAt(popup->node().Find("Avatars/Avatar[1]"), "NameText"), offered[0]);
    }
    // Closed before the next round, so that each case is checked on a newly opened pop-up.
    popup->Close();
    Frames(2);
  }

  // Picking an offered character leaves for that character's chat.
  for (const char* name : {"Ann", "Bea", "Cai", "Dee", "Eve"}) RoleManager::Instance().GetRoleContact(name)->Online = true;
  ChattingUiCtl* chat = OpenChat("Rin");
  ASSERT_NE(chat, nullptr);
  OffLineUiCtl::Open("Rin");
  Frames(2);
  auto* popup = UiManager::Instance().GetOpenedWindow<OffLineUiCtl>();
  // The name is copied before the click, because the click closes the pop-up that holds the list.
  // Entry 1 belongs to Avatar[2].
  const std::string picked = popup->Offered().at(1);
  popup->node().Find("Avatars/Avatar[2]")->GetComponent<engine::Button>()->Click();
  Frames(3);
  EXPECT_FALSE(Shown("OffLineUi"));
  ASSERT_NE(Chat(), nullptr);
  EXPECT_EQ(Chat()->RoleName(), picked);
}

// The pop-up's sign for "offline" is a moon on a round night-blue disc, drawn as such.
TEST_F(Lists, TheOfflinePopUpShowsAMoonOnARoundDisc) {
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("Mate", "Hi")})})}});
  Launch();
  Match("Rin");
  OffLineUiCtl::Open("Rin");
  Frames(2);
  auto* popup = UiManager::Instance().GetOpenedWindow<OffLineUiCtl>();
  ASSERT_NE(popup, nullptr);
  engine::DrawList list;
  engine::UiSystem::Instance().BuildDrawList(list);
  engine::RendererOptions o;
  // The picture has the same size as the canvas, so one root unit is one pixel and node corners
  // can be turned into pixel positions without scaling.
  o.deviceWidth = 1080;
  o.deviceHeight = 1920;
  auto renderer = engine::Renderer::Create(nullptr, o);
  ASSERT_TRUE(renderer);
  renderer->Render(list);
  engine::Vec2 c[4];
  popup->node().Find("Moon")->RootCorners(c);
  // Root space is the 1080 x 1920 canvas, y up, centred; pixels are y down from the top.
  auto px = [](engine::Vec2 p) { return engine::Vec2{p.x + 540, 960 - p.y}; };
  // Corner 1 is the top left and corner 3 the bottom right. The conversion moves the origin and
  // flips y: root (0, 0) becomes pixel (540, 960), and root (-540, 960) becomes pixel (0, 0).
  const engine::Vec2 tl = px(c[1]), br = px(c[3]);
  const int x0 = static_cast<int>(tl.x), y0 = static_cast<int>(tl.y), x1 = static_cast<int>(br.x), y1 = static_cast<int>(br.y);
  // The size check keeps the pixel loop from being empty and gives the fixed offsets of 8 and 12
  // pixels used below enough room to work.
  ASSERT_GT(x1 - x0, 100);
  int moon = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      engine::Rgba8 p = renderer->ReadPixel(x, y);
      // Strong red and green with weaker blue counts as moon. White does not, as its blue is too
      // high, so a light background cannot pass for one.
      if (p.r > 220 && p.g > 200 && p.b < 200) ++moon;  // warm moonlight
    }
  // The moon must fill more than a twelfth of the box; for a box of 120 by 120 that is more than
  // 1200 pixels.
  EXPECT_GT(moon, (x1 - x0) * (y1 - y0) / 12) << "a moon is drawn";
  const engine::Rgba8 centre = renderer->ReadPixel(x1 - 8, (y0 + y1) / 2);  // the disc, beside the moon
  // In a box wider than 100 pixels, a point 12 in from both edges lies outside the inscribed
  // circle. With a side of 120 it is 48 off centre both ways, about 68 from the middle against a
  // radius of 60.
  const engine::Rgba8 corner = renderer->ReadPixel(x0 + 12, y0 + 12);
  // Brightness is compared as the sum of the three channels, from 0 to 765, and the corner must
  // lead by more than 200, so slight shading differences do not decide the result.
  EXPECT_GT(corner.r + corner.g + corner.b, centre.r + centre.g + centre.b + 200)
      << "the disc is round: its bounding box's corner shows the card";
}

TEST_F(Lists, ConfirmingAnUnmatchWhileChattingLandsOnTheMessageTab) {
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("Mate", "Hi")})})}});
  Launch();
  // Both controllers are registered before their windows open, so that GetOpenedWindow can find
  // them by type later on.
  UiControllerRegistry::Register<MainTopTabCtl>("MainTopTabCtl");
  UiControllerRegistry::Register<UnMatchUiCtl>("UnMatchUiCtl");
  // The tab bar is opened by hand here, because the test follows how it hides behind the chat and
  // comes back.
  UiManager::Instance().OpenWindow("MainTopTab", EUiType::PopupTip, EUiLayer::MainTopBar);
  Frames(2);
  Match("Rin");
  ChattingUiCtl* chat = OpenChat();
  ASSERT_NE(chat, nullptr);
  RunUntilHistory(1);
  // An open chat hides the tab bar, which gives the later check that it is shown again its
  // meaning.
  EXPECT_FALSE(Shown("MainTopTab"));
  UnMatchUiCtl::Open("Rin");
  Frames(2);
  auto* confirm = UiManager::Instance().GetOpenedWindow<UnMatchUiCtl>();
  ASSERT_NE(confirm, nullptr);
  confirm->node().Find("UnMatchBtn")->GetComponent<engine::Button>()->Click();
  Frames(3);
  EXPECT_EQ(UiManager::Instance().Find("ChattingUi"), nullptr) << "the chat is closed";
  EXPECT_TRUE(Shown("MainTopTab"));
  auto* tabs = UiManager::Instance().GetOpenedWindow<MainTopTabCtl>();
  ASSERT_NE(tabs->TabBar(), nullptr);
  EXPECT_TRUE(Shown("MessageListUi")) << "the message tab's page";
  auto names = UiManager::Instance().StackNames();
  // The last name on the stack is the window on top, so the message list must be in front and not
  // merely open somewhere below.
  EXPECT_EQ(names.back(), "MessageListUi");
  auto* list = UiManager::Instance().GetOpenedWindow<MessageListUiCtl>();
  // Rin was the one match, so removing her leaves no rows and brings back the empty notice.
  EXPECT_EQ(list->RowCount(), 0u);
  EXPECT_TRUE(Active(list, "NoMessage"));
}

// The row creates its character's runner; tapping it before the runner is there opens a chat
// that waits for that same runner and shows the rebuilt history.
TEST_F(Lists, AfterARestartTheRowAndTheChatShareOneRunner) {
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("Mate", "Hi"), Msg("Mate", "There")})})}});
  Launch();
  Match("Rin");
  auto first = Runner("Rin");
  first->HandleNextMsg();
  // Three seconds are enough for both lines to arrive; the count below confirms it before the
  // relaunch, so a short history afterwards cannot be blamed on the first run.
  Run(3);
  ASSERT_EQ(first->CurrentMessageList().size(), 2u);
  Relaunch();
  MessageListUiCtl* list = OpenList();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->Row("Rin"), nullptr);
  list->Row("Rin")->node().GetComponent<engine::Button>()->Click();
  Frames(5);
  ASSERT_NE(Chat(), nullptr);
  ASSERT_NE(Chat()->Handler(), nullptr);
  // The handlers are compared by identity: if the chat had made a runner of its own, it would
  // differ from the one the manager holds for Rin.
  EXPECT_EQ(Chat()->Handler(), MessageHandlerManager::Instance().FindMessageHandler("Rin"));
  // Two lines, as before the relaunch: the history is neither lost nor played a second time.
  EXPECT_EQ(Chat()->HistoryCount(), 2);
  // The row under the chat must show the same rebuilt history, ending in its last line.
  EXPECT_EQ(TextAt(&list->Row("Rin")->node(), "MessageText"), "There");
}
}  // namespace
