/*
 * Drives a four-tab bar and its badges through the real window manager and message centre, then
 * checks screen insets and canvas scaling for several screen shapes. The pages behind the tabs are
 * stubs that add their name to one shared list, so a test reads from it which page opened and in
 * what order. Controllers and layouts have to be in place before the bar is opened, because
 * opening it already opens the first page.
 */
#include "ui_fixture.h"

#include "client/core/msg_event_center.h"
#include "client/core/ui_util.h"
#include "client/ui/main_top_tab_ctl.h"
#include "client/ui/safe_area.h"
#include "client/ui/ui_controller_registry.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"

using namespace solvane;
using solvane::testing::UiFixture;

namespace {
// One stub class stands in for all four pages; UiName() tells them apart. The list is static
// because the manager owns the controllers, so SetUp must clear it or names from an earlier test
// would remain.
struct PageCtl : UiController {
  static inline std::vector<std::string> opened;
  void OnOpenWindow(const UiArgs&) override { opened.push_back(UiName()); }
};

class TabBar : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    PageCtl::opened.clear();
    UiControllerRegistry::Register<MainTopTabCtl>("MainTopTabCtl");
    for (const char* page : {"SeedsUi", "MessageListUi", "ShopUi", "MySettingUI"}) {
      // The controller key is the window name plus "Ctl", so "SeedsUi" is registered as
      // "SeedsUiCtl".
      UiControllerRegistry::Register<PageCtl>(std::string(page) + "Ctl");
      WriteWindow(page);
    }
    // Only one TabItem is laid out, although the tests expect four tabs from it. The tests look up
    // TabText, RedDot and RedDotText by name, so these names must stay.
    WriteLayout("MainTopTab", R"({"name":"MainTopTab","stretch":true,"children":[
      {"name":"TabsContent","anchorMin":[0,0],"anchorMax":[1,0],"sizeDelta":[0,190],"children":[
        {"name":"TabItem","components":[{"type":"Image"},{"type":"Button"}],"children":[
          {"name":"TabIcon","components":[{"type":"Image"}]},
          {"name":"TabText","components":[{"type":"Text"}]},
          {"name":"RedDot","active":false,"children":[{"name":"RedDotText","components":[{"type":"Text"}]}]}]}]}]})");
  }
  // The badge sources are static, while the lambdas stored in them refer to locals of a test body
  // that has already ended. They are cleared before the base teardown so that nothing can call
  // them after this point.
  void TearDown() override {
    MainTopTabCtl::ChatsBadgeCount = nullptr;
    MainTopTabCtl::ShopBadgeOn = nullptr;
    UiFixture::TearDown();
  }
  MainTopTabCtl* Open() {
    return static_cast<MainTopTabCtl*>(UiManager::Instance().OpenWindow("MainTopTab", EUiType::PopupTip, EUiLayer::MainTopBar));
  }
};
}  // namespace

TEST_F(TabBar, StartsOnTheSeedsTabAndReselectRunsItsEventAgain) {
  MainTopTabCtl* tab = Open();
  ASSERT_NE(tab, nullptr);
  auto tabs = tab->TabBar()->Tabs();
  ASSERT_EQ(tabs.size(), 4u);
  EXPECT_EQ(tabs[3]->node().Find("TabText")->GetComponent<engine::Text>()->text, "Setting");
  EXPECT_EQ(PageCtl::opened, (std::vector<std::string>{"SeedsUi"}));
  EXPECT_TRUE(tabs[0]->IsOn());
  // The parameter is a zero-based tab index: 2 means tabs[2], the ShopUi page. Unlike a click, a
  // message for the tab already selected opens its page again, hence two ShopUi entries.
  MsgEventCenter::Instance().Send(EMessageSubject::SetMainBottomTab, MsgParams{2});
  MsgEventCenter::Instance().Send(EMessageSubject::SetMainBottomTab, MsgParams{2});
  MsgEventCenter::Instance().Send(EMessageSubject::SetMainBottomTab, MsgParams{7});  // out of range: ignored
  EXPECT_EQ(PageCtl::opened, (std::vector<std::string>{"SeedsUi", "ShopUi", "ShopUi"}));
  tabs[2]->OnClickTab();  // clicking the selected tab does nothing
  tabs[1]->OnClickTab();
  EXPECT_EQ(PageCtl::opened.back(), "MessageListUi");
  // Three entries from before plus MessageListUi make four, which proves that the click on the
  // selected tab added none.
  EXPECT_EQ(PageCtl::opened.size(), 4u);
  EXPECT_FALSE(tabs[2]->IsOn());
}

TEST_F(TabBar, BadgesFollowTheirSources) {
  int locked = 3;
  bool adLeft = false;
  // The sources capture by reference, so the test can change the values later without setting the
  // sources again.
  MainTopTabCtl::ChatsBadgeCount = [&] { return locked; };
  MainTopTabCtl::ShopBadgeOn = [&] { return adLeft; };
  MainTopTabCtl* tab = Open();
  auto tabs = tab->TabBar()->Tabs();
  engine::Node* chats = tabs[1]->node().Find("RedDot");
  engine::Node* shop = tabs[2]->node().Find("RedDot");
  EXPECT_TRUE(chats->activeSelf());
  EXPECT_EQ(chats->Find("RedDotText")->GetComponent<engine::Text>()->text, "3");
  EXPECT_FALSE(shop->activeSelf());
  locked = 0;
  adLeft = true;
  // Changing the locals does not touch the bar; this message makes it ask its sources again. A
  // count of 0 hides the chats dot.
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshMatchedRoles);
  EXPECT_FALSE(chats->activeSelf());
  EXPECT_TRUE(shop->activeSelf());
  UiManager::Instance().CloseWindow("MainTopTab", true);
  EXPECT_EQ(MsgEventCenter::Instance().ListenerCount(EMessageSubject::RefreshMatchedRoles), 0u);
}

TEST(SafeArea, InsetsByScreenShape) {
  struct Case { const char* profile; float top; float bottom; };
  // 1080 × 2340 is a tall phone: fixed insets whatever the platform reports; 1080 × 1920
  // uses the reported (empty) safe area.
  for (Case c : {Case{"notch", 35, 50}, Case{"phone", 0, 0}}) {
    ASSERT_TRUE(engine::Screen::SetProfile(c.profile));
    // Insets are cached, so without this reset the second case could still see those of the first.
    UiUtil::ResetSafeAreaCache();
    EXPECT_FLOAT_EQ(UiUtil::GetScreenTopBanner(), c.top) << c.profile;
    EXPECT_FLOAT_EQ(UiUtil::GetScreenBottomBanner(), c.bottom) << c.profile;
  }
  // This test has no fixture to clean up after it, so it puts the profile back itself.
  engine::Screen::SetProfile("phone");
  UiUtil::ResetSafeAreaCache();
}

TEST_F(TabBar, SafeCanvasMatchesByAspect) {
  struct Case { int w, h; float expected; };
  // Width over height decides: 1080/1920 = 0.5625 keeps the laid-out 0.3, the narrower 1080/2400 =
  // 0.45 gives 0, and the wider 1536/2048 = 0.75 gives 1.
  for (Case c : {Case{1080, 1920, 0.3f}, Case{1080, 2400, 0.f}, Case{1536, 2048, 1.f}}) {
    engine::UiSystem::Instance().SetScreen(c.w, c.h);
    engine::Node* root = engine::SceneManager::Instance().ActiveScene()->CreateRoot("Safe");
    auto* scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->matchWidthOrHeight = 0.3f;  // as laid out
    auto* safe = root->AddComponent<SafeCanvas>();
    safe->areas.emplace_back("Area");
    safe->Adapt();
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, c.expected) << c.w << "x" << c.h;
    engine::DestroyImmediate(root);
  }
  // Tests without UiFixture would otherwise run with the last case's 1536 x 2048 screen.
  engine::UiSystem::Instance().SetScreen(1080, 1920);
}
