// Keyboard navigation: Tab order and the focus ring, Enter on a focused button, keys that
// scroll lists, and context menus (secondary click, long press).
#include <string>
#include <vector>

#include "ui_fixture.h"

using namespace ui_test;

namespace {

class KeyboardNavigation : public UiFixture {
 protected:
  static void Chord(const std::string& key, bool shift) {
    InputEvent e;
    e.type = InputType::KeyDown;
    e.key = key;
    e.shift = shift;
    Send({e});
  }
  static std::string FocusName() {
    Component* c = UiSystem::Instance().KeyFocus();
    return c ? c->node().name() : "none";
  }
  // Quads of the frame's draw list with the ring's colour.
  static int RingQuads() {
    DrawList list;
    UiSystem::Instance().BuildDrawList(list);
    int n = 0;
    for (size_t i = 0; i < list.vertices().size(); i += 4) {
      Color c = list.vertices()[i].color;
      n += c.b > 0.9f && c.r < 0.3f && c.a == 1.f;
    }
    return n;
  }
};

TEST_F(KeyboardNavigation, TabVisitsReachableFieldsAndButtonsInReadingOrder) {
  // Built out of order on purpose: two on the top row (right one first), a field below.
  int clicks = 0;
  Node* right = Box(canvas, "TopRight", {300, 600}, {200, 100});
  AddButton(right, &clicks);
  Node* left = Box(canvas, "TopLeft", {-300, 610}, {200, 100});  // a little off the row's line
  AddButton(left, &clicks);
  Node* fieldNode = Box(canvas, "Field", {0, 0}, {600, 100});
  fieldNode->AddChild("Text")->AddComponent<Text>();
  auto* field = fieldNode->AddComponent<InputField>();
  Node* off = Box(canvas, "Disabled", {0, -300}, {200, 100});
  AddButton(off, &clicks)->SetInteractable(false);
  Node* gone = Box(canvas, "Hidden", {0, -500}, {200, 100});
  AddButton(gone, &clicks);
  gone->SetActive(false);

  EXPECT_EQ(RingQuads(), 0);  // nothing focused: no ring
  std::vector<std::string> order;
  for (int i = 0; i < 4; ++i) {
    Key("Tab");
    order.push_back(FocusName());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"TopLeft", "TopRight", "Field", "TopLeft"}));  // wraps
  Chord("Tab", true);
  EXPECT_EQ(FocusName(), "Field");
  EXPECT_TRUE(field->isFocused());  // a field reached by Tab takes typing
  Type("hi");
  EXPECT_EQ(field->text(), "hi");
  EXPECT_EQ(RingQuads(), 4);

  // A press hides the ring (pointer use) and moves the focus as before.
  Tap(Center(fieldNode));
  EXPECT_TRUE(field->isFocused());
  EXPECT_EQ(RingQuads(), 0);

  // A pop-up covering the screen: only its controls can be reached.
  Node* popup = Box(canvas, "Popup", {0, 0}, {1080, 1920}, {0, 0, 0, 0.5f});
  Node* ok = Box(popup, "Ok", {0, -600}, {300, 100});
  AddButton(ok, &clicks);
  Key("Escape");  // ends the edit
  Key("Tab");
  EXPECT_EQ(FocusName(), "Ok");
  Key("Tab");
  EXPECT_EQ(FocusName(), "Ok");
  Key("Space");
  Key("Return");
  EXPECT_EQ(clicks, 2);
  popup->Destroy();
  FlushDestroyed();
  EXPECT_EQ(FocusName(), "none");  // a destroyed focus is no focus
}

TEST_F(KeyboardNavigation, EscapeOnAFocusedButtonDropsTheFocusAndStillReachesTheListeners) {
  int clicks = 0, escapes = 0;
  Node* b = Box(canvas, "B", {0, 0}, {200, 100});
  AddButton(b, &clicks);
  int id = UiSystem::Instance().AddKeyListener([&](const InputEvent& e) { escapes += e.key == "Escape"; });
  Key("Tab");
  Key("Escape");
  EXPECT_EQ(FocusName(), "none");
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(clicks, 0);
  UiSystem::Instance().RemoveKeyListener(id);
}

TEST_F(KeyboardNavigation, PageKeysAndHomeEndScrollTheListUnderThePointer) {
  Node* view = Box(canvas, "Scroll", {0, 0}, {800, 1000});
  Node* viewport = view->AddChild("Viewport");
  viewport->rect().Stretch();
  viewport->AddComponent<Image>();
  viewport->AddComponent<RectMask>();
  Node* content = viewport->AddChild("Content");
  content->rect().anchorMin = {0, 1};
  content->rect().anchorMax = {1, 1};
  content->rect().pivot = {0.5f, 1};
  content->rect().sizeDelta = {0, 5000};
  auto* sv = view->AddComponent<ScrollView>();
  sv->movementType = ScrollMovement::Clamped;
  sv->inertia = false;
  Frame();
  ASSERT_FLOAT_EQ(sv->verticalNormalizedPosition(), 1.f);
  MoveTo(Center(view));  // the mouse over the list (no press)

  Key("PageDown");
  EXPECT_NEAR(sv->contentPosition().y, 900, 1);  // a page less a tenth
  Key("PageDown");
  EXPECT_NEAR(sv->contentPosition().y, 1800, 1);
  Key("PageUp");
  EXPECT_NEAR(sv->contentPosition().y, 900, 1);
  Key("End");
  EXPECT_NEAR(sv->verticalNormalizedPosition(), 0.f, 1e-3);
  Key("PageDown");  // stays at the end
  EXPECT_NEAR(sv->contentPosition().y, 4000, 1);
  Key("Home");
  EXPECT_NEAR(sv->verticalNormalizedPosition(), 1.f, 1e-3);

  // With the pointer elsewhere the largest list shown still takes them; a focused field
  // keeps its own Home / End.
  MoveTo({5, 5});
  Key("End");
  EXPECT_NEAR(sv->verticalNormalizedPosition(), 0.f, 1e-3);
  Node* fieldNode = Box(canvas, "Field", {0, 800}, {600, 80});
  fieldNode->AddChild("Text")->AddComponent<Text>();
  fieldNode->AddComponent<InputField>()->ActivateInputField();
  Key("Home");
  EXPECT_NEAR(sv->verticalNormalizedPosition(), 0.f, 1e-3);
}

struct MenuProbe : Component, IContextMenuHandler {
  std::vector<Vec2> at;
  void OnContextMenu(PointerEvent& e) override { at.push_back(e.position); }
};

TEST_F(KeyboardNavigation, SecondaryClickOrLongPressOpensTheContextMenuAndTheHoldClicksNothing) {
  Node* message = Box(canvas, "Message", {0, 0}, {600, 200});
  auto* probe = message->AddComponent<MenuProbe>();
  Node* bubble = Box(message, "Bubble", {0, 0}, {500, 150});  // the hit lands on a child
  int clicks = 0;
  AddButton(bubble, &clicks);
  Vec2 c = Center(bubble);

  Send({Pointer(InputType::ContextMenu, c)});
  ASSERT_EQ(probe->at.size(), 1u);
  EXPECT_EQ(probe->at[0], c);
  EXPECT_EQ(clicks, 0);

  // A short tap clicks, a hold opens the menu once and the release clicks nothing.
  Tap(c);
  EXPECT_EQ(clicks, 1);
  Press(c);
  Time().unscaledTime += UiSystem::kLongPressSeconds / 2;
  Send({});
  EXPECT_EQ(probe->at.size(), 1u);
  Time().unscaledTime += UiSystem::kLongPressSeconds;
  Send({});
  Send({});
  EXPECT_EQ(probe->at.size(), 2u);
  Release(c);
  EXPECT_EQ(clicks, 1);
  // A drag is no long press.
  Press(c);
  MoveTo(c + Vec2{0, 80});
  Time().unscaledTime += UiSystem::kLongPressSeconds * 2;
  Send({});
  Release(c + Vec2{0, 80});
  EXPECT_EQ(probe->at.size(), 2u);
  // Nothing happens where no handler is.
  Send({Pointer(InputType::ContextMenu, {5, 5})});
  EXPECT_EQ(probe->at.size(), 2u);
}

}  // namespace
