/*
 * Runs the main tab bar against stub pages that log each opening, then checks how screen cut-outs
 * become insets and how canvases, strips and bars use them. Tab choices come in as messages or
 * clicks, badges from hook functions read again on a refresh message, and the inset tests go from
 * pixel values to canvas units to node geometry. Screen profile, screen size and the inset cache
 * are shared by the whole process, so the tests that change them put back the 1080 x 1920 phone
 * before they end.
 */
#include "ui_fixture.h"

#include <memory>

#include "client/core/app_hooks.h"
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
// One controller stands in for all four pages and tells them apart by window name. The log keeps
// duplicates, so opening the same page twice shows as two entries; being static it outlives a
// test, and SetUp has to empty it.
struct PageCtl : UiController {
  static inline std::vector<std::string> opened;
  void OnOpenWindow(const UiArgs&) override { opened.push_back(UiName()); }
};

class TabBar : public UiFixture {
 protected:
  // Each page is registered under its window name plus "Ctl", so "ShopUi" goes with "ShopUiCtl".
  // The tab layout holds a single TabItem, yet the bar ends up with four tabs: the other entries
  // come from that one item, so its child names are what the tests look up in every tab.
  void SetUp() override {
    UiFixture::SetUp();
    PageCtl::opened.clear();
    UiControllerRegistry::Register<MainTopTabCtl>("MainTopTabCtl");
    for (const char* page : {"SeedsUi", "MessageListUi", "ShopUi", "MySettingUI"}) {
      UiControllerRegistry::Register<PageCtl>(std::string(page) + "Ctl");
      WriteWindow(page);
    }
    WriteLayout("MainTopTab", R"({"name":"MainTopTab","stretch":true,"children":[
      {"name":"TabsContent","anchorMin":[0,0],"anchorMax":[1,0],"sizeDelta":[0,190],"children":[
        {"name":"TabItem","components":[{"type":"Image"},{"type":"Button"}],"children":[
          {"name":"TabIcon","components":[{"type":"Image"}]},
          {"name":"TabText","components":[{"type":"Text"}]},
          {"name":"RedDot","active":false,"children":[{"name":"RedDotText","components":[{"type":"Text"}]}]}]}]}]})");
  }
  // The unchecked cast relies on SetUp having registered MainTopTabCtl under this window's name.
  // Opening already selects the first tab, so SeedsUi is in the log before a test does anything
  // else.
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
  // The message carries a zero-based tab index, so 2 is ShopUi. Sending it twice opens the page
  // twice, whereas a click on the selected tab is dropped; with four tabs, 7 adds nothing and the
  // log stays at three entries.
  MsgEventCenter::Instance().Send(EMessageSubject::SetMainBottomTab, MsgParams{2});
  MsgEventCenter::Instance().Send(EMessageSubject::SetMainBottomTab, MsgParams{2});
  MsgEventCenter::Instance().Send(EMessageSubject::SetMainBottomTab, MsgParams{7});  // out of range: ignored
  EXPECT_EQ(PageCtl::opened, (std::vector<std::string>{"SeedsUi", "ShopUi", "ShopUi"}));
  tabs[2]->OnClickTab();  // clicking the selected tab does nothing
  tabs[1]->OnClickTab();
  EXPECT_EQ(PageCtl::opened.back(), "MessageListUi");
  EXPECT_EQ(PageCtl::opened.size(), 4u);
  EXPECT_FALSE(tabs[2]->IsOn());
}

TEST_F(TabBar, BadgesFollowTheirSources) {
  // Both hooks capture these locals by reference, so changing a variable changes what the next
  // refresh reads. They must not be called once this test body has returned.
  int locked = 3;
  bool adLeft = false;
  Hooks().ChatsBadgeCount = [&] { return locked; };
  Hooks().ShopBadgeOn = [&] { return adLeft; };
  MainTopTabCtl* tab = Open();
  auto tabs = tab->TabBar()->Tabs();
  engine::Node* chats = tabs[1]->node().Find("RedDot");
  engine::Node* shop = tabs[2]->node().Find("RedDot");
  EXPECT_TRUE(chats->activeSelf());
  EXPECT_EQ(chats->Find("RedDotText")->GetComponent<engine::Text>()->text, "3");
  EXPECT_FALSE(shop->activeSelf());
  locked = 0;
  adLeft = true;
  // One message refreshes both badges: the count falls from 3 to 0 and hides the chats dot, while
  // the flag turns the shop dot on.
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshMatchedRoles);
  EXPECT_FALSE(chats->activeSelf());
  EXPECT_TRUE(shop->activeSelf());
  // Closing must drop the bar's subscription; a listener left behind would be called for a
  // controller that is gone.
  UiManager::Instance().CloseWindow("MainTopTab", true);
  EXPECT_EQ(MsgEventCenter::Instance().ListenerCount(EMessageSubject::RefreshMatchedRoles), 0u);
}

// A badge source belongs to the world that set it: after the app's reset and a new world
// (a restart in the same process, the next test), the tab bar never calls the old one, even
// when what it captured is gone; start-up plugs in the new world's sources.
TEST_F(TabBar, ANewWorldNeverCallsTheBadgeSourceOfTheOldOne) {
  struct Page {
    int locked = 3;
  };
  auto page = std::make_shared<Page>();
  int calledAfterItsWorld = 0;
  // The hook holds only a weak pointer, so it doesn't keep the page alive and can tell a call made
  // in its own world from a late one.
  Hooks().ChatsBadgeCount = [&calledAfterItsWorld, weak = std::weak_ptr<Page>(page)] {
    std::shared_ptr<Page> alive = weak.lock();
    // The comma expression counts the late call and then returns 0, so the badge alone would not
    // reveal it; the counter does.
    if (!alive) return ++calledAfterItsWorld, 0;
    return alive->locked;
  };
  MainTopTabCtl* tab = Open();
  EXPECT_TRUE(tab->TabBar()->Tabs()[1]->node().Find("RedDot")->activeSelf()) << "the source of this world counts";

  // Ending and restarting the world by hand stays balanced, because the framework's own TearDown
  // then matches the second SetUp. The page is released only after the teardown, so just calls
  // from the new world are counted as late. The old tab pointer is dead from here until it is
  // assigned again.
  TearDown();  // the world ends with what its hooks captured
  page.reset();
  SetUp();
  tab = Open();
  ASSERT_NE(tab, nullptr);
  engine::Node* chats = tab->TabBar()->Tabs()[1]->node().Find("RedDot");
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshMatchedRoles);
  EXPECT_EQ(calledAfterItsWorld, 0) << "the old world's badge source ran in the new world";
  EXPECT_FALSE(chats->activeSelf());
  EXPECT_EQ(tab->CheckMsgListRedDot(), 0) << "no source plugged in yet: no badge";

  int locked = 2;
  // The new source takes effect at the next refresh, without reopening the bar.
  Hooks().ChatsBadgeCount = [&] { return locked; };  // the new world's start-up
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshMatchedRoles);
  EXPECT_TRUE(chats->activeSelf());
  EXPECT_EQ(calledAfterItsWorld, 0);
}

TEST(SafeArea, InsetsByScreenShape) {
  struct Case { const char* profile; float top; float bottom; };
  // The notch profile reports its cut-outs (132 and 66 pixels; its canvas is 1080 units
  // wide, one pixel a unit): they are used as reported. 1080 × 1920 reports none: 0.
  for (Case c : {Case{"notch", 132, 66}, Case{"phone", 0, 0}}) {
    ASSERT_TRUE(engine::Screen::SetProfile(c.profile));
    // The insets are cached, so the reset has to follow each profile change, or the values of the
    // previous screen would be read.
    UiUtil::ResetSafeAreaCache();
    EXPECT_FLOAT_EQ(UiUtil::GetScreenTopBanner(), c.top) << c.profile;
    EXPECT_FLOAT_EQ(UiUtil::GetScreenBottomBanner(), c.bottom) << c.profile;
  }
  engine::Screen::SetProfile("phone");
  UiUtil::ResetSafeAreaCache();
}

TEST(SafeArea, ReportedInsetsBecomeCanvasUnitsAndTallPhonesWithoutThemKeepTheirMargins) {
  struct Case {
    const char* what;
    int width, height;
    // In pixels as x, y, width, height, with y counted from the bottom edge. For the first case
    // the bottom inset is 66 and the top one 2340 - 66 - 2142 = 132.
    engine::ScreenRect safe;
    // Pixel insets are divided by pixelsPerUnit; the expected top and bottom are in canvas units.
    float pixelsPerUnit, top, bottom;
  };
  // In the second case 2532 - 102 - 2289 leaves 141 pixels at the top, about 130.2 units, and 102
  // pixels at the bottom become about 94.2. A tall screen whose safe area is the full screen gets
  // 35 and 50 instead, but a cut-out at the side counts as a report and keeps both at 0.
  const Case cases[] = {
      {"notch, one pixel a unit", 1080, 2340, {0, 66, 1080, 2142}, 1, 132, 66},
      {"390 x 844 phone at 3 px a point, canvas 1080 wide", 1170, 2532, {0, 102, 1170, 2289}, 1170.f / 1080, 141 * 1080.f / 1170,
       102 * 1080.f / 1170},
      {"tall phone reporting nothing", 1080, 2400, {0, 0, 1080, 2400}, 1, 35, 50},
      {"side cut-out only is a report", 1080, 2340, {90, 0, 990, 2340}, 1, 0, 0},
      {"16:9 without cut-outs", 1080, 1920, {0, 0, 1080, 1920}, 1, 0, 0},
      {"tablet matched by height", 1536, 2048, {0, 0, 1536, 2048}, 2048.f / 1920, 0, 0},
  };
  for (const Case& c : cases) {
    UiUtil::Insets in = UiUtil::SafeInsetsFor(c.width, c.height, c.safe, c.pixelsPerUnit);
    EXPECT_NEAR(in.top, c.top, 0.01) << c.what;
    EXPECT_NEAR(in.bottom, c.bottom, 0.01) << c.what;
  }
}

TEST_F(TabBar, SafeCanvasMatchesByAspect) {
  struct Case { int w, h; float expected; };
  // A match of 0 scales by width and 1 by height. The 16:9 screen keeps the laid-out 0.3, the
  // taller one goes to width, and the squarer tablet goes to height so that the full canvas height
  // still fits.
  for (Case c : {Case{1080, 1920, 0.3f}, Case{1080, 2400, 0.f}, Case{1536, 2048, 1.f}}) {
    engine::UiSystem::Instance().SetScreen(c.w, c.h);
    engine::Node* root = engine::SceneManager::Instance().ActiveScene()->CreateRoot("Safe");
    auto* scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->matchWidthOrHeight = 0.3f;  // as laid out
    auto* safe = root->AddComponent<SafeCanvas>();
    safe->areas.emplace_back("Area");
    safe->Adapt();
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, c.expected) << c.w << "x" << c.h;
    // Removed at once, so that the next case doesn't start with a second root of the same name.
    engine::DestroyImmediate(root);
  }
  engine::UiSystem::Instance().SetScreen(1080, 1920);
}

// On the notch screen (132 / 66 canvas units cut off): the top bar grows under the notch
// with its title kept at the bar's bottom, content hung from the top moves down, a list
// stretched between the bars loses the insets at both ends, and the bottom controls rise
// above the gesture bar; the strips themselves take the insets' heights.
TEST_F(TabBar, SafeStripsAndBannerClearTheCutOuts) {
  // Profile, screen size, canvases and cache are all brought up to date before any strip is
  // attached, since the strips read the insets and the nodes are measured against the resized
  // canvas.
  ASSERT_TRUE(engine::Screen::SetProfile("notch"));
  engine::UiSystem::Instance().SetScreen(1080, 2340);
  engine::UiSystem::Instance().RefreshCanvases();
  UiUtil::ResetSafeAreaCache();
  engine::Node* win = engine::SceneManager::Instance().Find("RootCanvas")->AddChild("Win");
  win->rect().anchorMin = {0, 0};
  win->rect().anchorMax = {1, 1};
  win->rect().sizeDelta = {0, 0};
  auto place = [&](const char* name, engine::Vec2 aMin, engine::Vec2 aMax, engine::Vec2 pivot, engine::Vec2 pos, engine::Vec2 size) {
    engine::Node* n = win->AddChild(name);
    n->rect() = {.anchorMin = aMin, .anchorMax = aMax, .pivot = pivot, .anchoredPosition = pos, .sizeDelta = size};
    return n;
  };
  engine::Node* bar = place("TopBar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 170});
  engine::Node* title = bar->AddChild("Title");
  title->rect() = {.anchorMin = {0.5f, 0}, .anchorMax = {0.5f, 0}, .pivot = {0.5f, 0}, .anchoredPosition = {0, 30}, .sizeDelta = {600, 90}};
  engine::Node* header = place("Header", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -200}, {1000, 500});
  engine::Node* list = place("List", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, -400});
  engine::Node* tabs = place("Tabs", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 190});
  // Stretched between the bars but hung from its top edge (pivot at the top).
  engine::Node* grid = place("Grid", {0.5f, 0}, {0.5f, 1}, {0.5f, 1}, {0, -870}, {1000, -1050});
  // Attaching is what applies the insets: no frame runs before the expectations. The nodes named
  // in the lists must therefore exist, and the lists be filled, before the strip is attached.
  auto attach = [](engine::Node* n, auto component) { n->AttachComponent(std::move(component)); };
  auto top = std::make_unique<SafeTop>();
  top->below = {"Header", "List", "Grid"};
  auto bottom = std::make_unique<SafeBottom>();
  // List and Grid stand in both lists and lose height at both ends; Header and Tabs stand in one
  // each and only move.
  bottom->above = {"Tabs", "List", "Grid"};
  engine::Node* topStrip = place("SafeTop", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
  engine::Node* bottomStrip = place("SafeBottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 0});
  attach(topStrip, std::move(top));
  attach(bottomStrip, std::move(bottom));
  attach(bar, std::make_unique<ExpansionTopBanner>());

  const float canvasTop = 2340 / 2.f;  // the window's pivot is its centre
  EXPECT_FLOAT_EQ(topStrip->Size().y, 132);
  EXPECT_FLOAT_EQ(bottomStrip->Size().y, 66);
  EXPECT_FLOAT_EQ(bar->Size().y, 170 + 132);
  // The title's top edge: the bar's bottom + 30 + 90, now 132 lower than before.
  EXPECT_FLOAT_EQ(title->RootPosition().y, canvasTop - 302 + 30);
  EXPECT_FLOAT_EQ(bar->RootPosition().y - bar->Size().y, canvasTop - 302);
  EXPECT_FLOAT_EQ(header->RootPosition().y, canvasTop - 200 - 132);
  // The list starts at 2340 - 400 = 1940 units and ends at 1742. Its pivot is in the middle, so
  // unequal insets also shift it down by (132 - 66) / 2 = 33.
  EXPECT_FLOAT_EQ(list->LocalRect().h, 2340 - 400 - 132 - 66);
  // LocalRect is measured from the pivot, so root position plus y gives the bottom edge, and
  // adding h gives the top edge.
  EXPECT_FLOAT_EQ(list->RootPosition().y + list->LocalRect().y + list->LocalRect().h, canvasTop - 200 - 132);
  EXPECT_FLOAT_EQ(list->RootPosition().y + list->LocalRect().y, -canvasTop + 200 + 66);
  EXPECT_FLOAT_EQ(tabs->RootPosition().y, -canvasTop + 66);
  // Returns the top edge first, then the bottom edge, wherever the pivot is.
  auto edges = [](engine::Node* n) {
    engine::Rect r = n->LocalRect();
    float y = n->RootPosition().y;
    return std::pair{y + r.y + r.h, y + r.y};
  };
  EXPECT_FLOAT_EQ(edges(grid).first, canvasTop - 870 - 132);
  // Before the insets the grid is 2340 - 1050 = 1290 high and hangs 870 below the top, which
  // leaves 180 under it. With its pivot at the top, moving it down by 132 is not enough: its
  // height must also shrink by 198, to 1092, for the gap to become 246.
  EXPECT_FLOAT_EQ(edges(grid).second, -canvasTop + 180 + 66);
  engine::Screen::SetProfile("phone");
  engine::UiSystem::Instance().SetScreen(1080, 1920);
  UiUtil::ResetSafeAreaCache();
}
