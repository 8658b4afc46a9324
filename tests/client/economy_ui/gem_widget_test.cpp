// The gem counter widget: the count roll and pulse on RefreshGem, the instant figure, the
// shop button and the slides.
#include <gmock/gmock.h>

#include "client/widgets/gem.h"
#include "client/services/user_info_manager.h"
#include "economy_ui_fixture.h"
#include "engine/tween/node_tweens.h"

using namespace solvane;
using namespace economy_test;

namespace {

class GemWidgetTest : public EconomyUiTest {
 protected:
  void SetUp() override {
    EconomyUiTest::SetUp();
    std::ofstream(dir / "res/layouts/GemHost.json")
        << R"({"name":"GemHost","stretch":true,"children":[{"layout":"Gem","name":"Gem"},)"
           R"({"layout":"Gem","name":"AutoGem","components":[{"type":"Gem","autoHide":true}]},)"
           // Pinned by its right edge in a narrow slot, as in the chat headers.
           R"({"layout":"Gem","name":"RightGem","anchor":[1,0],"pivot":[1,0],"anchoredPosition":[-20,58],"sizeDelta":[236,88]}]})";
    UserDataManager::LocalData().CurrencyData.Gem = 10;
    host = ResourceManager::Instance().InstantiateUi("GemHost", engine::SceneManager::Instance().Find("RootCanvas"));
    ASSERT_NE(host, nullptr);
    gem = host->Find("Gem")->GetComponent<Gem>();
    autoGem = host->Find("AutoGem")->GetComponent<Gem>();
    ASSERT_NE(gem, nullptr);
    ASSERT_NE(autoGem, nullptr);
    ASSERT_EQ(host->Find("AutoGem")->components().size(), 1u) << "the override configures, it does not add a second";
    Frame();
  }
  std::string Shown(Gem* g) { return g->node().Find("CountText")->GetComponent<engine::Text>()->text; }
  // The figures the counter shows, one per 0.015 s step.
  std::vector<std::string> Roll() {
    std::vector<std::string> seen;
    for (int i = 0; i < 40; ++i) {
      Frame(0.015);
      if (seen.empty() || seen.back() != Shown(gem)) seen.push_back(Shown(gem));
    }
    return seen;
  }
  engine::Node* host = nullptr;
  Gem* gem = nullptr;
  Gem* autoGem = nullptr;
};

TEST_F(GemWidgetTest, AGainRollsFromTheShownFigureAndPulses) {
  EXPECT_EQ(Shown(gem), "10");
  UserInfoManager::Instance().GetGem(7, "test", false);
  EXPECT_THAT(Roll(), ::testing::ElementsAre("10", "11", "12", "13", "14", "15", "16", "17"));
  EXPECT_EQ(gem->ShownGem(), 17);
  Run(1.0);
  EXPECT_FLOAT_EQ(gem->node().rect().localScale.x, 1.0f) << "the pulse ends at its natural size";
  EXPECT_TRUE(gem->node().Find("Add")->activeSelf());
  EXPECT_FALSE(autoGem->node().Find("Add")->activeSelf()) << "autoHide hides the plus sign after the pulse";
  EXPECT_FALSE(autoGem->node().Find("AddBtn")->GetComponent<engine::Button>()->IsInteractable());
}

TEST_F(GemWidgetTest, ASpendShowsTheNewFigureAtOnceThenReplaysTheRoll) {
  ASSERT_TRUE(UserInfoManager::Instance().UseGem(4, false));  // RefreshGem true, then false
  EXPECT_EQ(Shown(gem), "6") << "the [false] that follows shows the balance at once";
  std::vector<std::string> seen = Roll();
  EXPECT_EQ(seen.front(), "10") << "the roll started by [true] replays from the old figure";
  EXPECT_THAT(seen, ::testing::Contains("8"));
  EXPECT_EQ(seen.back(), "6");
  EXPECT_EQ(gem->ShownGem(), 6);
}

TEST_F(GemWidgetTest, TheButtonLeavesTheAiChatForTheShopTab) {
  WriteBlankPage("AIChatUi");
  UiControllerRegistry::Register<BlankPageCtl>("AIChatUiCtl");
  UiManager::Instance().OpenNormalWindow("AIChatUi");
  ASSERT_TRUE(host->Find("Gem/AddBtn")->GetComponent<engine::Button>()->Click());
  // A null result means the chat window is gone and not just hidden.
  EXPECT_EQ(UiManager::Instance().Find("AIChatUi"), nullptr);
  EXPECT_THAT(sent, ::testing::Contains("SetMainBottomTab 2"));
}

TEST_F(GemWidgetTest, SlidesMoveTheContentAndCallBackAfterTheirDelay) {
  engine::Node* content = gem->node().Find("Content");
  int called = 0;
  // The slide is due from 1.0 s to 1.5 s. The first check at 0.9 s falls before it, and the second
  // at 1.6 s after it.
  gem->Hide(0.5f, [&] { ++called; }, 0.0f);
  Run(0.9);
  EXPECT_FLOAT_EQ(content->LocalPosition().x, 0.0f) << "a hide waits one second before moving";
  EXPECT_FALSE(gem->Moving);
  Run(0.7);
  EXPECT_FLOAT_EQ(content->LocalPosition().x, Gem::HideX);
  EXPECT_EQ(called, 1);
  // Here the 0.5 s delay follows the move. At 0.7 s the content is in place but the callback has
  // not run, and by 1.2 s it has.
  gem->Show(0.5f, [&] { ++called; }, 0.5f);
  Run(0.3);
  EXPECT_TRUE(gem->Moving);
  Run(0.4);
  EXPECT_FLOAT_EQ(content->LocalPosition().x, Gem::ShowX);
  EXPECT_EQ(called, 1) << "the callback waits for the delay";
  Run(0.5);
  EXPECT_EQ(called, 2);
}

// The counter is pinned by its right edge: showing it leaves the content where the layout
// put it, inside the widget, not centred on the widget's pivot (half off its parent).
TEST_F(GemWidgetTest, ShowingACounterPinnedByItsRightEdgeKeepsItsContentInside) {
  Gem* right = host->Find("RightGem")->GetComponent<Gem>();
  engine::Node* content = right->node().Find("Content");
  right->Hide(0.2f);
  Run(1.5);
  right->Show(0.2f);
  Run(0.5);
  EXPECT_FLOAT_EQ(content->RootCenter().x, right->node().RootCenter().x);
  EXPECT_FLOAT_EQ(content->RootCenter().y, right->node().RootCenter().y);
}

// From three digits on the figure needs more room than the narrow slot gives: the widget
// widens (leftwards, away from its right-edge pivot) so that "+" covers no digit.
TEST_F(GemWidgetTest, LargeFiguresWidenTheCounterInsteadOfHidingBehindThePlus) {
  Gem* right = host->Find("RightGem")->GetComponent<Gem>();
  const float rightEdge = right->node().RootCenter().x + right->node().Size().x / 2;
  for (int balance : {9, 100, 1000, 25000}) {
    UserDataManager::LocalData().CurrencyData.Gem = balance;
    MsgEventCenter::Instance().Send(EMessageSubject::RefreshGem, MsgParams{false});
    Frame();
    auto* text = right->node().Find("CountText")->GetComponent<engine::Text>();
    engine::Node* add = right->node().Find("AddBtn");
    ASSERT_EQ(text->text, std::to_string(balance));
    const float textLeft = text->node().RootCenter().x - text->node().Size().x / 2;
    const float addLeft = add->RootCenter().x - add->Size().x / 2;
    EXPECT_LE(textLeft + text->PreferredWidth(), addLeft) << balance;
    EXPECT_FLOAT_EQ(right->node().RootCenter().x + right->node().Size().x / 2, rightEdge) << "the right edge stays put";
  }
}

}  // namespace
