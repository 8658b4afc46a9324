/*
 * Keeps one shared copy menu under the window root, built on first use and afterwards only shown
 * and hidden. Open stores the text, raises the menu and places its panel near the pointer. The
 * entry copies that text, and a press on the backdrop just closes. The text lives outside the
 * menu's nodes and is cleared on closing.
 */
#include "client/ui/message_copy_menu.h"

#include <algorithm>

#include "engine/scene/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_clipboard.h"
#include "engine/ui/ui_system.h"

namespace solvane {

namespace {

constexpr int kMenuSortingOrder = 30000;  // above every window's canvases
constexpr engine::Vec2 kPanelSize{300, 120};
constexpr float kLabelSize = 44;
constexpr float kPointerGap = 16;  // canvas units between the pointer and the menu

// One text is enough because there is only one menu: opening it for another message replaces the
// text. As a function-local static it is constructed on first use.
std::string& PendingText() {
  static std::string text;
  return text;
}

// The backdrop: a press anywhere outside the entry closes the menu. Not a button, so Tab
// does not stop on it.
class DismissOnPress : public engine::Clonable<DismissOnPress>, public engine::IPointerHandler {
 public:
  std::string TypeName() const override { return "MessageCopyMenuBackdrop"; }
  void OnPointerClick(engine::PointerEvent&) override { MessageCopyMenu::Close(); }
};

engine::Node* WindowRoot() { return engine::SceneManager::Instance().Find("RootCanvas"); }

// Looked up by name each time instead of being cached, so no pointer is left dangling if the root
// or the menu is destroyed.
engine::Node* MenuNode() {
  engine::Node* root = WindowRoot();
  return root ? root->FindChild(MessageCopyMenu::kMenuName) : nullptr;
}

// Anchors on opposite corners with a zero sizeDelta make the node exactly as large as its parent,
// and it follows when the parent is resized.
void Stretch(engine::Node& n) {
  engine::RectTransform& rt = n.rect();
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 1};
  rt.sizeDelta = {0, 0};
  rt.anchoredPosition = {0, 0};
}

// The menu's nodes: a transparent backdrop that closes it and the panel with the entry.
engine::Node* BuildMenu(engine::Node& root) {
  engine::Node* menu = root.AddChild(MessageCopyMenu::kMenuName);
  Stretch(*menu);
  auto* canvas = menu->AddComponent<engine::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = kMenuSortingOrder;

  // Added before the panel, so the panel is the later sibling and lies on top of it.
  engine::Node* backdrop = menu->AddChild("Backdrop");
  Stretch(*backdrop);
  backdrop->AddComponent<engine::Image>()->color = {0, 0, 0, 0};
  backdrop->AddComponent<DismissOnPress>();

  engine::Node* panel = menu->AddChild("CopyButton");
  engine::RectTransform& rt = panel->rect();
  // Anchor and pivot are both the top-left corner, so anchoredPosition is the panel's corner
  // measured from the screen's. Open relies on this when it places the panel.
  rt.anchorMin = rt.anchorMax = {0, 1};
  rt.pivot = {0, 1};
  rt.sizeDelta = kPanelSize;
  panel->AddComponent<engine::Image>()->color = {0.13f, 0.13f, 0.16f, 0.94f};
  auto* copy = panel->AddComponent<engine::Button>();
  copy->onClick.AddListener([] { MessageCopyMenu::CopyAndClose(); });
  engine::Node* label = panel->AddChild("Label");
  Stretch(*label);
  auto* text = label->AddComponent<engine::Text>();
  text->fontSize = kLabelSize;
  text->color = engine::Color::White();
  text->hAlign = engine::HAlign::Center;
  text->vAlign = engine::VAlign::Middle;
  // The label covers the whole panel, so it must let pointer hits through to the button.
  text->raycastTarget = false;
  text->SetText(MessageCopyMenu::kCopyLabel);
  return menu;
}

}  // namespace

void MessageCopyMenu::OnContextMenu(engine::PointerEvent& e) { Open(_text, e.position); }

void MessageCopyMenu::Open(const std::string& text, engine::Vec2 screenPoint) {
  if (text.empty()) return;
  engine::Node* root = WindowRoot();
  if (!root) return;
  engine::Node* menu = MenuNode();
  if (!menu) menu = BuildMenu(*root);
  PendingText() = text;
  menu->SetAsLastSibling();
  menu->SetActive(true);
  // Beside the pointer, kept inside the screen (canvas units from the top-left corner).
  auto& ui = engine::UiSystem::Instance();
  float sf = ui.ScaleFactor(*root);
  engine::Vec2 canvas = root->Size();
  // Screen pixels become canvas units before the gap is added: at a scale factor of 2, a pointer
  // at (600, 400) gives (316, 216).
  float x = screenPoint.x / sf + kPointerGap, y = screenPoint.y / sf + kPointerGap;
  // The panel's far edge must stay on the canvas: on one 720 wide, x is at most 720 - 300 = 420.
  // The inner max keeps the upper bound from falling below 0 on a canvas smaller than the panel,
  // since std::clamp is undefined when its bounds are reversed.
  x = std::clamp(x, 0.f, std::max(0.f, canvas.x - kPanelSize.x));
  y = std::clamp(y, 0.f, std::max(0.f, canvas.y - kPanelSize.y));
  // y was measured downwards, but anchored positions grow upwards, hence the sign.
  if (engine::Node* panel = menu->FindChild("CopyButton")) panel->rect().anchoredPosition = {x, -y};
}

bool MessageCopyMenu::IsOpen() {
  engine::Node* menu = MenuNode();
  return menu && menu->activeSelf();
}

bool MessageCopyMenu::CopyAndClose() {
  if (!IsOpen()) return false;
  // Must come before Close, which clears the pending text.
  engine::UiClipboard::SetText(PendingText());
  return Close();
}

bool MessageCopyMenu::Close() {
  engine::Node* menu = MenuNode();
  // Closing a hidden or never built menu changes nothing and returns false, so callers can tell
  // whether there was a menu to dismiss.
  if (!menu || !menu->activeSelf()) return false;
  menu->SetActive(false);
  PendingText().clear();
  return true;
}

}  // namespace solvane
