// The one back action (Escape, the system back key) and the window keys: a pop-up closes, a
// sub-screen goes back through its own back button, a main screen stays; Enter confirms the
// top dialog; the message menu copies a message.
#include "ui_fixture.h"

#include "client/ui/message_copy_menu.h"
#include "client/ui/ui_controller_registry.h"
#include "engine/core/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_clipboard.h"

using namespace solvane;
using solvane::testing::UiFixture;

namespace {

// A window whose named buttons record their presses.
struct KeyProbeCtl : UiController {
  static inline std::vector<std::string> journal;
  void OnCreateWindow() override {
    for (const char* name : {"BackBtn", "CancelButton", "NameConfirmBtn", "ShareBtn"})
      if (engine::Node* n = node().Find(name))
        if (auto* b = n->GetComponent<engine::Button>()) {
          std::string what = node().name() + "/" + name;
          b->onClick.AddListener([what] { journal.push_back(what); });
        }
  }
};
struct MainUiCtl : KeyProbeCtl {};
struct SubUiCtl : KeyProbeCtl {};
struct PopUiCtl : KeyProbeCtl {};
struct ToastUiCtl : KeyProbeCtl {};
struct AskUiCtl : KeyProbeCtl {};

// A sub-screen whose back button leaves it, as the app's do.
struct LeavingUiCtl : UiController {
  void OnCreateWindow() override {
    BindEvent("BackBtn", nullptr, [this](engine::Node*) { Close(); });
  }
};

const char* kButton = R"({"type":"Image","color":"#808080"},{"type":"Button"})";

std::string Child(const std::string& name, int x, int y, int w = 200, int h = 100) {
  return R"({"name":")" + name + R"(","anchoredPosition":[)" + std::to_string(x) + "," + std::to_string(y) +
         R"(],"sizeDelta":[)" + std::to_string(w) + "," + std::to_string(h) + R"(],"components":[)" + kButton + "]}";
}

class BackAndKeys : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    KeyProbeCtl::journal.clear();
    UiControllerRegistry::Register<MainUiCtl>("MainUiCtl");
    UiControllerRegistry::Register<SubUiCtl>("SubUiCtl");
    UiControllerRegistry::Register<PopUiCtl>("PopUiCtl");
    UiControllerRegistry::Register<ToastUiCtl>("ToastUiCtl");
    UiControllerRegistry::Register<AskUiCtl>("AskUiCtl");
    UiControllerRegistry::Register<LeavingUiCtl>("LeavingUiCtl");
    engine::UiClipboard::Connect(nullptr, nullptr);
    WriteWindow("MainUi", Child("ShareBtn", 0, 700));
    WriteWindow("SubUi", Child("BackBtn", -400, 800));
    WriteWindow("LeavingUi", Child("BackBtn", -400, 800));
    // A pop-up with its own close button and, inside it, a dialog with a cancel button that
    // covers the pop-up's close button while shown.
    WriteWindow("PopUi", Child("BackBtn", -400, 800) + "," +
                             R"({"name":"Dialog","stretch":true,"active":false,"components":[{"type":"Image","color":"#00000080"}],"children":[)" +
                             Child("CancelButton", 0, -200) + "," + Child("NameConfirmBtn", 0, 0) + "]}");
    // A toast: no backdrop, so it covers nothing.
    WriteLayout("ToastUi", R"({"name":"ToastUi","anchoredPosition":[0,-850],"sizeDelta":[600,100]})");
    // A pop-up that wants an answer: no back control.
    WriteWindow("AskUi", Child("NameConfirmBtn", 0, 0));
  }
  static void Press(const std::string& key) {
    engine::InputEvent e;
    e.type = engine::InputType::KeyDown;
    e.key = key;
    engine::UiSystem::Instance().Dispatch({e});
  }
  static std::vector<std::string>& Journal() { return KeyProbeCtl::journal; }
};
#define ui UiManager::Instance()

TEST_F(BackAndKeys, EscapeClosesThePopupLeavesTheSubScreenAndLeavesTheMainScreenAlone) {
  ui.OpenNormalWindow("MainUi");
  ui.OpenNormalWindow("LeavingUi");
  ui.OpenPopWindow("PopUi");
  ui.OpenWindow("ToastUi", EUiType::PopupTip, EUiLayer::Debug);
  Frame();

  // The pop-up's dialog is open: back presses the dialog's cancel, not what it covers.
  ui.Find("PopUi")->node().Find("Dialog")->SetActive(true);
  Press("Escape");
  EXPECT_EQ(Journal(), std::vector<std::string>{"PopUi/CancelButton"});
  ui.Find("PopUi")->node().Find("Dialog")->SetActive(false);
  // The toast covers nothing: back goes past it to the pop-up's own back button.
  Press("Back");  // the system back key is the same action
  EXPECT_EQ(Journal().back(), "PopUi/BackBtn");
  ui.CloseWindow("PopUi", true);
  Frame();
  // The sub-screen goes back through its back button, which closes it.
  Press("Escape");
  EXPECT_EQ(ui.Find("LeavingUi"), nullptr);
  EXPECT_NE(ui.Find("MainUi"), nullptr);
  // On the main screen back does nothing (the app does not quit on a stray Escape).
  Journal().clear();
  EXPECT_FALSE(ui.Back());
  Press("Escape");
  EXPECT_TRUE(Journal().empty());
  EXPECT_TRUE(ui.Find("MainUi")->node().activeInHierarchy());
}

TEST_F(BackAndKeys, APopupWithoutBackControlKeepsBackFromTheScreensBelowAndEnterConfirmsIt) {
  ui.OpenNormalWindow("SubUi");
  ui.OpenPopWindow("AskUi");
  Frame();
  Press("Escape");
  EXPECT_TRUE(Journal().empty()) << "the sub-screen's back button is covered by the question";
  Press("Return");
  EXPECT_EQ(Journal(), std::vector<std::string>{"AskUi/NameConfirmBtn"});
  ui.CloseWindow("AskUi", true);
  Frame();
  Press("Return");  // no dialog to confirm: nothing
  Press("Escape");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"AskUi/NameConfirmBtn", "SubUi/BackBtn"}));
}

TEST_F(BackAndKeys, TheMessageMenuCopiesTheMessageAndBackClosesItFirst) {
  ui.OpenNormalWindow("SubUi");
  Frame();
  engine::Node* msg = ui.Find("SubUi")->node().AddChild("Message");
  msg->rect().sizeDelta = {600, 150};
  msg->AddComponent<engine::Image>();
  auto* copy = msg->AddComponent<MessageCopyMenu>();
  copy->SetText("see you at eight");
  engine::UiClipboard::SetText("before");
  auto& sys = engine::UiSystem::Instance();
  engine::Vec2 at = sys.ScreenCenter(*msg);
  engine::InputEvent right;
  right.type = engine::InputType::ContextMenu;
  right.position = at;
  sys.Dispatch({right});
  ASSERT_TRUE(MessageCopyMenu::IsOpen());
  Frame();
  Press("Escape");  // closes the menu only
  EXPECT_FALSE(MessageCopyMenu::IsOpen());
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(engine::UiClipboard::Text(), "before");

  sys.Dispatch({right});
  Frame();
  engine::Node* entry = engine::SceneManager::Instance().Find("RootCanvas")->Find("MessageCopyMenu/CopyButton");
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(sys.IsReachable(*entry));
  engine::Vec2 c = sys.ScreenCenter(*entry);
  engine::InputEvent down;
  down.type = engine::InputType::PointerDown;
  down.position = c;
  engine::InputEvent up = down;
  up.type = engine::InputType::PointerUp;
  sys.Dispatch({down, up});
  EXPECT_EQ(engine::UiClipboard::Text(), "see you at eight");
  EXPECT_FALSE(MessageCopyMenu::IsOpen());
  // A press beside the entry closes the menu and copies nothing; Tab stops only on the entry.
  engine::UiClipboard::SetText("after");
  sys.Dispatch({right});
  Frame();
  EXPECT_EQ(sys.Focusables(), std::vector<engine::Component*>{entry->GetComponent<engine::Button>()});
  down.position = up.position = {5, 5};
  sys.Dispatch({down, up});
  EXPECT_FALSE(MessageCopyMenu::IsOpen());
  EXPECT_EQ(engine::UiClipboard::Text(), "after");
  // An empty text (a photo) offers nothing.
  copy->SetText("");
  sys.Dispatch({right});
  EXPECT_FALSE(MessageCopyMenu::IsOpen());
}

}  // namespace
