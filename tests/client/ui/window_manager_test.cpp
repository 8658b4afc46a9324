/*
 * Opens, reopens, hides and destroys small windows through the real window manager and checks
 * callbacks, stack, sorting and drawing order. The probe controllers append their callbacks to one
 * shared journal, which tests compare whole, so an extra call fails as surely as a missing one. A
 * window needs both its layout and its registered controller before it can open. The last test
 * uses the toast controller instead and steps frames by hand to follow its timing.
 */
#include "ui_fixture.h"

#include "client/core/msg_event_center.h"
#include "client/ui/hint_ui_ctl.h"
#include "client/ui/ui_controller_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

using namespace solvane;
using solvane::testing::UiFixture;

namespace {
// Records what the manager tells it.
struct ProbeCtl : UiController {
  // One journal serves all three probe types, so the order of calls across windows can be compared
  // too. Being static, it outlives a test, which is why SetUp empties it.
  static inline std::vector<std::string> journal;
  void OnCreateWindow() override { journal.push_back(node().name() + ":create"); }
  void OnOpenWindow(const UiArgs& objs) override {
    // The argument must be held as a std::string: a bare literal would be stored as a const char*
    // and make any_cast throw.
    journal.push_back(UiName() + ":open" + (objs.empty() ? "" : ":" + std::any_cast<std::string>(objs[0])));
  }
  void OnCloseWindow(bool destroy) override { journal.push_back(UiName() + (destroy ? ":destroy" : ":hide")); }
  void OnReloadWindow() override { journal.push_back(UiName() + ":reload"); }
};
struct AUiCtl : ProbeCtl {};
struct BUiCtl : ProbeCtl {};
struct CUiCtl : ProbeCtl {};

class Windows : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    ProbeCtl::journal.clear();
    UiControllerRegistry::Register<AUiCtl>("AUiCtl");
    UiControllerRegistry::Register<BUiCtl>("BUiCtl");
    UiControllerRegistry::Register<CUiCtl>("CUiCtl");
    // Needs the base SetUp first, since that creates the folder written to here. The sorting test
    // reads the canvas on Inner.
    for (const char* n : {"AUi", "BUi", "CUi"}) WriteWindow(n, R"({"name":"Inner","components":[{"type":"Canvas"}]})");
  }
};
// A macro ignores the namespace around it: from here to the end of the file every ui token becomes
// a call to Instance().
#define ui UiManager::Instance()
}  // namespace

TEST_F(Windows, OpeningStacksWithoutHidingAndReopenRunsOpenAgain) {
  bool firstClosed = false, secondClosed = false;
  ASSERT_NE(ui.OpenNormalWindow("AUi"), nullptr);
  ui.OpenNormalWindow("BUi", [&] { firstClosed = true; }, UiArgs{std::string("one")});
  ui.OpenNormalWindow("BUi", [&] { secondClosed = true; }, UiArgs{std::string("two")});
  EXPECT_TRUE(ui.Find("AUi")->node().activeInHierarchy()) << "opening never hides another window";
  EXPECT_EQ(ui.StackNames(), (std::vector<std::string>{"AUi", "BUi", "BUi"}));
  EXPECT_EQ(ProbeCtl::journal, (std::vector<std::string>{"AUi:create", "AUi:open", "BUi:create", "BUi:open:one", "BUi:open:two"}));
  ui.CloseWindow("BUi", true);
  EXPECT_FALSE(firstClosed);
  EXPECT_TRUE(secondClosed) << "the callback of the latest open replaces the earlier one";
}

TEST_F(Windows, DestroyingTheTopReloadsTheNextLiveWindowAndHidingShowsNothing) {
  ui.OpenNormalWindow("AUi");
  ui.OpenNormalWindow("BUi");
  ui.OpenNormalWindow("CUi");
  ui.CloseWindow("BUi", true);  // not on top: its stack entry stays for now
  ProbeCtl::journal.clear();
  ui.CloseWindow("CUi", false);  // hiding the top reloads nothing
  EXPECT_EQ(ProbeCtl::journal, (std::vector<std::string>{"CUi:hide"}));
  EXPECT_FALSE(ui.Find("CUi")->node().activeSelf());
  // Brings C back so it can be destroyed from the top, with B's dead entry between it and A.
  ui.OpenNormalWindow("CUi");
  ProbeCtl::journal.clear();
  ui.CloseWindow("CUi", true);
  // The destroyed B entry is skipped; A becomes the top, shown and reloaded.
  EXPECT_EQ(ProbeCtl::journal, (std::vector<std::string>{"CUi:destroy", "AUi:reload"}));
  EXPECT_EQ(ui.StackNames().back(), "AUi");
  EXPECT_FALSE(ui.CloseWindow("Nope", true));
}

TEST_F(Windows, EachNewWindowsCanvasesSortTenAboveThePrevious) {
  ui.OpenNormalWindow("AUi");
  ui.OpenNormalWindow("BUi");
  ui.OpenNormalWindow("CUi");
  int orders[3];
  int i = 0;
  for (const char* n : {"AUi", "BUi", "CUi"}) orders[i++] = ui.Find(n)->node().Find("Inner")->GetComponent<engine::Canvas>()->sortingOrder;
  EXPECT_EQ(orders[0], 10);
  EXPECT_EQ(orders[1], 20);
  EXPECT_EQ(orders[2], 30);
}

TEST_F(Windows, LayersDecideDrawingOrderAmongTheRootsChildren) {
  // Opened as A, B, C but expected to draw as B, A, C, so the layer outranks the opening order.
  ui.OpenWindow("AUi", EUiType::PopupTip, EUiLayer::Tips);
  ui.OpenWindow("BUi", EUiType::Normal, EUiLayer::Normal);
  ui.OpenWindow("CUi", EUiType::PopupTip, EUiLayer::Debug);
  auto index = [&](const char* n) { return ui.Find(n)->node().SiblingIndex(); };
  EXPECT_LT(index("BUi"), index("AUi")) << "a lower layer opened later still draws below";
  EXPECT_LT(index("AUi"), index("CUi"));
  EXPECT_EQ(ui.GetOpenedWindow<BUiCtl>(), ui.Find("BUi"));
}

TEST_F(Windows, MissingLayoutOrControllerFailsCleanly) {
  EXPECT_EQ(ui.OpenNormalWindow("NoSuchUi"), nullptr);
  // The layout exists this time, so only the absent controller can make the open fail.
  WriteWindow("OrphanUi");
  EXPECT_EQ(ui.OpenNormalWindow("OrphanUi"), nullptr) << "no OrphanUiCtl is registered";
  EXPECT_TRUE(ui.RegisteredNames().empty());
}

TEST_F(Windows, ToastsShowTogetherRiseAndFadeAndTheListenerGoesWithTheWindow) {
  UiControllerRegistry::Register<HintUiCtl>("HintUiCtl");
  WriteLayout("HintUi", R"({"name":"HintUi","stretch":true,"children":[{"name":"UiContent","stretch":true,"children":[
      {"name":"Content","sizeDelta":[600,100],"components":[{"type":"Image"}],
       "children":[{"name":"Text","stretch":true,"components":[{"type":"Text"}]}]}]}]})");
  HintUiCtl::Open("first");
  HintUiCtl::Open("second");
  EXPECT_EQ(MsgEventCenter::Instance().ListenerCount(EMessageSubject::Hint), 1u);
  engine::Node* content = ui.Find("HintUi")->node().Find("UiContent");
  std::vector<engine::Node*> toasts;
  // The layout's own Content child is skipped by name, which leaves the toasts in child order:
  // toasts[1] is the second message.
  for (auto& c : content->children())
    if (c->name() != "Content" && c->activeSelf()) toasts.push_back(c.get());
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[1]->Find("Text")->GetComponent<engine::Text>()->text, "second");
  for (int i = 0; i < 60; ++i) Frame();  // 1 s: full opacity, half way up
  auto* group = toasts[0]->GetComponent<engine::CanvasGroup>();
  EXPECT_NEAR(group->alpha, 1.0f, 1e-3);
  EXPECT_NEAR(toasts[0]->LocalPosition().y, 100.f, 2.f);
  // 60 + 59 = 119 frames, about 1.98 s, is just short of the end at 2 s. The three frames further
  // on make 122, so rounding in the 1/60 steps cannot decide the outcome.
  for (int i = 0; i < 59; ++i) Frame();
  EXPECT_NEAR(group->alpha, 0.5f, 0.02f);
  EXPECT_TRUE(toasts[0]->activeSelf());
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_FALSE(toasts[0]->activeSelf()) << "back in the pool once it reached 200";
  // The pointers collected earlier still hold, because a finished toast is deactivated and reused,
  // not destroyed.
  HintUiCtl::Open("third");
  EXPECT_TRUE(toasts[0]->activeSelf()) << "the pushed-back toast is handed out again";
  EXPECT_EQ(toasts[0]->Find("Text")->GetComponent<engine::Text>()->text, "third");
  ui.CloseWindow("HintUi", true);
  EXPECT_EQ(MsgEventCenter::Instance().ListenerCount(EMessageSubject::Hint), 0u);
}
