// Pointer routing: hit tests in draw order, canvas groups, press/click pairing and drags.
#include <string>
#include <vector>

#include "ui_fixture.h"

using namespace ui_test;

namespace {

struct Journal {
  std::vector<std::string> lines;
  bool Has(const std::string& s) const { return std::find(lines.begin(), lines.end(), s) != lines.end(); }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

struct PressProbe : Component, IPointerHandler {
  Journal* j;
  std::string tag;
  PressProbe(Journal* jj, std::string t) : j(jj), tag(std::move(t)) {}
  void OnPointerDown(PointerEvent&) override { j->lines.push_back(tag + ":down"); }
  void OnPointerUp(PointerEvent&) override { j->lines.push_back(tag + ":up"); }
  void OnPointerClick(PointerEvent&) override { j->lines.push_back(tag + ":click"); }
};

struct DragProbe : Component, IDragHandler {
  Journal* j;
  Vec2 lastCanvasDelta, total;
  DragProbe(Journal* jj) : j(jj) {}
  void OnBeginDrag(PointerEvent&) override { j->lines.push_back("begin"); }
  void OnDrag(PointerEvent& e) override {
    j->lines.push_back("drag");
    total = total + e.canvasDelta;
  }
  void OnEndDrag(PointerEvent&) override { j->lines.push_back("end"); }
};

class InputRouting : public UiFixture {};

TEST_F(InputRouting, TopMostDrawnGraphicTakesTheHit) {
  Node* back = Box(canvas, "Back", {0, 0}, {600, 600});
  Node* backChild = Box(back, "BackChild", {0, 0}, {200, 200});
  Node* front = Box(canvas, "Front", {200, 0}, {300, 300});  // later sibling: drawn over Back and its child
  Node* hidden = Box(canvas, "Hidden", {0, 0}, {1000, 1000});
  hidden->SetActive(false);
  Node* label = canvas->AddChild("Label");  // a text over everything, not a raycast target
  label->rect().sizeDelta = {1080, 1920};
  label->AddComponent<Text>()->text = "over";

  // A second root canvas later in the tree but sorted below, and one sorted above.
  Node* low = scene.CreateRoot("Low");
  low->AddComponent<Canvas>()->sortingOrder = -1;
  Node* lowBox = Box(low, "LowBox", {0, 0}, {1080, 1920});
  Node* high = scene.CreateRoot("High");
  high->AddComponent<Canvas>()->sortingOrder = 5;
  Node* highBox = Box(high, "HighBox", {-200, 200}, {100, 100});  // over Back

  auto& ui = UiSystem::Instance();
  Vec2 c = Center(canvas);
  struct Case { Vec2 px; Node* expected; };
  std::vector<Case> cases = {
      {c, backChild},                          // child drawn after its parent
      {c + Vec2{200, 0}, front},               // later sibling over earlier subtree
      {c + Vec2{-250, 0}, back},
      {c + Vec2{-500, 900}, lowBox},           // only the low canvas there
      {ui.ScreenCenter(*highBox), highBox},   // higher sorting order wins over the main canvas
  };
  for (auto& k : cases) EXPECT_EQ(ui.HitTest(k.px), k.expected) << k.expected->name();

  Journal j;
  front->AddComponent<PressProbe>(&j, "front");
  back->AddComponent<PressProbe>(&j, "back");
  Tap(c + Vec2{200, 0});
  EXPECT_EQ(j.lines, (std::vector<std::string>{"front:down", "front:up", "front:click"}));
  j.lines.clear();
  Tap(c);  // the child has no handler: the press goes up to its parent
  EXPECT_EQ(j.lines, (std::vector<std::string>{"back:down", "back:up", "back:click"}));
}

TEST_F(InputRouting, CanvasGroupsControlHitsAndInteraction) {
  int under = 0, over = 0;
  Node* underBtn = Box(canvas, "Under", {0, 0}, {800, 800});
  AddButton(underBtn, &under);
  Node* overlay = canvas->AddChild("Overlay");
  overlay->rect().Stretch();
  auto* group = overlay->AddComponent<CanvasGroup>();
  Node* overBtn = Box(overlay, "Over", {0, 0}, {400, 400});
  AddButton(overBtn, &over);
  auto& ui = UiSystem::Instance();
  Vec2 c = Center(overBtn);

  struct Case {
    const char* what;
    bool interactable, blocks;
    Node* hit;
    int under, over;
  };
  std::vector<Case> cases = {
      {"normal", true, true, overBtn, 0, 1},
      {"blocksRaycasts off: the press reaches the button beneath", true, false, underBtn, 1, 0},
      {"not interactable: the hit is caught, nobody clicks", false, true, overBtn, 0, 0},
  };
  for (auto& k : cases) {
    group->interactable = k.interactable;
    group->blocksRaycasts = k.blocks;
    under = over = 0;
    EXPECT_EQ(ui.HitTest(c), k.hit) << k.what;
    Tap(c);
    EXPECT_EQ(under, k.under) << k.what;
    EXPECT_EQ(over, k.over) << k.what;
  }
  // A group that ignores its parents starts afresh.
  group->interactable = false;
  auto* inner = overBtn->AddComponent<CanvasGroup>();
  inner->ignoreParentGroups = true;
  over = 0;
  Tap(c);
  EXPECT_EQ(over, 1);
  // A button's own flag: it takes the press but does not click.
  inner->Destroy();
  FlushDestroyed();
  group->interactable = true;
  overBtn->GetComponent<Button>()->interactable = false;
  under = over = 0;
  Tap(c);
  EXPECT_EQ(over + under, 0);
}

TEST_F(InputRouting, ClickNeedsPressAndReleaseOnTheSameHandler) {
  Journal j;
  Node* a = Box(canvas, "A", {-300, 0}, {200, 200});
  Node* b = Box(canvas, "B", {300, 0}, {200, 200});
  a->AddComponent<PressProbe>(&j, "a");
  b->AddComponent<PressProbe>(&j, "b");
  UiSystem::Instance().SetDragThreshold(10000);  // no drag handler anyway; keep moves harmless
  Press(Center(a));
  MoveTo(Center(b));
  Release(Center(b));
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a:down", "a:up"}));
  j.lines.clear();
  Press(Vec2{5, 5});  // nothing there
  Release(Center(a));
  EXPECT_TRUE(j.lines.empty());
}

TEST_F(InputRouting, DragBeginsPastTheThresholdAndSuppressesTheClick) {
  Journal j;
  Node* card = Box(canvas, "Card", {0, 0}, {400, 600});
  card->AddComponent<PressProbe>(&j, "card");
  auto* drag = card->AddComponent<DragProbe>(&j);
  Vec2 c = Center(card);
  float sf = UiSystem::Instance().ScaleFactor();

  // Below the threshold: a click, no drag.
  Drag(c, c + Vec2{5, 0}, 2);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"card:down", "card:up", "card:click"}));

  j.lines.clear();
  Drag(c, c + Vec2{200, -100}, 4);
  EXPECT_EQ(j.lines.front(), "card:down");
  EXPECT_EQ(j.Count("begin"), 1);
  EXPECT_GE(j.Count("drag"), 3);
  EXPECT_EQ(j.lines.back(), "end");
  EXPECT_FALSE(j.Has("card:click"));
  EXPECT_TRUE(j.Has("card:up"));
  // Canvas deltas add up to the whole move, in canvas units with y up.
  EXPECT_NEAR(drag->total.x, 200 / sf, 0.01);
  EXPECT_NEAR(drag->total.y, 100 / sf, 0.01);

  // A release that never arrives (focus lost mid-drag): the next press ends the old gesture
  // first, without a click.
  j.lines.clear();
  Press(c);
  MoveTo(c + Vec2{0, 100});
  Press(c);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"card:down", "begin", "drag", "card:up", "end", "card:down"}));
  Release(c);
}

TEST_F(InputRouting, ButtonInsideAScrollViewScrollsInsteadOfClicking) {
  Node* scroll = canvas->AddChild("Scroll");
  scroll->rect().sizeDelta = {800, 1000};
  scroll->AddComponent<Image>()->color = Color{0, 0, 0, 0.2f};
  Node* viewport = scroll->AddChild("Viewport");
  viewport->rect().Stretch();
  Node* content = viewport->AddChild("Content");
  content->rect().anchorMin = {0, 1};
  content->rect().anchorMax = {1, 1};
  content->rect().pivot = {0.5f, 1};
  content->rect().sizeDelta = {0, 3000};
  auto* sv = scroll->AddComponent<ScrollView>();
  sv->inertia = false;
  int clicks = 0;
  Node* button = Box(content, "Button", {0, -300}, {400, 200});
  button->rect().anchorMin = button->rect().anchorMax = {0.5f, 1};
  AddButton(button, &clicks);

  Vec2 c = Center(button);
  Tap(c);
  EXPECT_EQ(clicks, 1);

  Drag(c, c + Vec2{0, -300}, 6);  // finger moves up: content scrolls down the list
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->GetComponent<Button>()->IsPressed());
  EXPECT_NEAR(sv->contentPosition().y, 300 / UiSystem::Instance().ScaleFactor(), 0.5);
  EXPECT_LT(sv->verticalNormalizedPosition(), 1.f);
}

TEST_F(InputRouting, ScrollContentOutsideTheViewportTakesNoHits) {
  Node* viewport = Box(canvas, "Viewport", {0, 0}, {400, 400}, Color{1, 1, 1, 0});
  viewport->AddComponent<RectMask>();
  Node* inside = Box(viewport, "Long", {0, 0}, {400, 1600});
  auto& ui = UiSystem::Instance();
  EXPECT_EQ(ui.HitTest(Center(viewport)), inside);
  EXPECT_EQ(ui.HitTest(Center(viewport) + Vec2{0, 500}), nullptr);  // on Long, but clipped away
}

TEST_F(InputRouting, InputFieldFocusTypingAndSubmit) {
  Node* fieldNode = Box(canvas, "Field", {0, 0}, {600, 100});
  Node* textNode = fieldNode->AddChild("Text");
  textNode->rect().Stretch();
  auto* text = textNode->AddComponent<Text>();
  Node* placeholder = fieldNode->AddChild("Placeholder");
  placeholder->AddComponent<Text>()->text = "Say something";
  auto* field = fieldNode->AddComponent<InputField>();
  field->characterLimit = 8;
  std::vector<std::string> changes, submits, ends;
  field->onValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
  field->onSubmit.AddListener([&](const std::string& s) { submits.push_back(s); });
  field->onEndEdit.AddListener([&](const std::string& s) { ends.push_back(s); });
  int keys = 0;
  int listener = UiSystem::Instance().AddKeyListener([&](const InputEvent&) { ++keys; });

  Type("ignored");  // no focus yet
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(placeholder->activeSelf());

  Tap(Center(fieldNode));
  EXPECT_TRUE(field->isFocused());
  Type("h\xC3\xA9llo w\xC3\xB6rld!");  // "héllo wörld!": cut at 8 characters, not bytes
  EXPECT_EQ(field->text(), "h\xC3\xA9llo w\xC3\xB6");
  EXPECT_EQ(text->text, field->text());
  EXPECT_FALSE(placeholder->activeSelf());
  Key("Backspace");  // removes the two-byte character whole
  EXPECT_EQ(field->text(), "h\xC3\xA9llo w");
  Key("Left");
  Type("X");
  EXPECT_EQ(field->text(), "h\xC3\xA9llo Xw");
  Key("M");  // keys belong to the focused field
  EXPECT_EQ(keys, 0);
  Key("Return");
  EXPECT_EQ(submits, std::vector<std::string>{"h\xC3\xA9llo Xw"});
  EXPECT_EQ(ends, submits);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(changes.size(), 3u);
  Key("M");
  EXPECT_EQ(keys, 1);

  // A press elsewhere ends the edit.
  Tap(Center(fieldNode));
  Tap(Vec2{10, 10});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends.size(), 2u);

  // Content types drop what they do not allow.
  field->SetText("");
  field->contentType = InputContentType::IntegerNumber;
  field->ActivateInputField();
  Type("-12a3-");
  EXPECT_EQ(field->text(), "-123");
  field->DeactivateInputField();  // ends the edit while the listeners' vectors still exist
  EXPECT_EQ(ends.back(), "-123");
  UiSystem::Instance().RemoveKeyListener(listener);
}

TEST_F(InputRouting, SliderFollowsPressAndDrag) {
  Node* sliderNode = Box(canvas, "Slider", {0, 0}, {1000, 60});
  Node* fill = sliderNode->AddChild("Fill");
  fill->rect().Stretch();
  fill->AddComponent<Image>();
  auto* slider = sliderNode->AddComponent<Slider>();
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  std::vector<float> values;
  slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  auto bounds = UiSystem::Instance().ScreenBounds(*sliderNode);
  float y = bounds.center().y;
  auto at = [&](float f) { return Vec2{bounds.x0 + f * bounds.width(), y}; };

  Press(at(0.26f));
  EXPECT_EQ(slider->value(), 3);
  EXPECT_FLOAT_EQ(fill->rect().anchorMax.x, 0.3f);
  for (float f : {0.5f, 0.9f, 1.4f}) MoveTo(at(f));
  Release(at(1.4f));
  EXPECT_EQ(slider->value(), 10);
  EXPECT_EQ(values, (std::vector<float>{3, 5, 9, 10}));
  slider->SetValue(-4);
  EXPECT_EQ(slider->value(), 0);
  EXPECT_FLOAT_EQ(fill->rect().anchorMax.x, 0.f);
}

}  // namespace
