// Layout loading: every kind of field, nesting, app components, cloning and bad input.
#include <filesystem>
#include <fstream>

#include "ui_fixture.h"

using namespace ui_test;

namespace {

namespace fs = std::filesystem;

// An app component declared in layouts, read through the property accessor.
struct AvatarSlot : Component {
  std::string role;
  float size = 0;
  int level = 0;
  bool online = false;
  Color tint;
  Vec2 offset;
  // Starts out true so that the false expected later can only come from the factory having written
  // it.
  bool hasMissing = true;
  std::string TypeName() const override { return "AvatarSlot"; }
  // Copies every field through the copy constructor, so a new field needs no change here unless it
  // refers to another node or component.
  std::unique_ptr<Component> Clone() const override { return std::make_unique<AvatarSlot>(*this); }
};

// Each test writes its own JSON files with Write and loads them by name through LayoutLibrary. The
// libraries and the component registry are shared instances, so SetUp points them at this
// fixture's directory and registrations before the test body runs.
class Layouts : public UiFixture {
 protected:
  fs::path dir;
  LogCapture logs;

  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's files. Tests
    // within one process reuse the path in turn, each removing it in TearDown.
    dir = fs::temp_directory_path() / ("solvane_layouts_" + std::to_string(::getpid()));
    fs::create_directories(dir / "layouts");
    LayoutLibrary::Instance().SetRoot(dir.string());
    // With no resolver set, a name is looked up as layouts/<name>.json under the root, which is
    // where Write puts it.
    LayoutLibrary::Instance().SetResolver(nullptr);
    // Registers a picture made in memory, so "icons/dot" needs no image file. Its 8 pixel width is
    // what a test checks to know that this sprite was found.
    SpriteLibrary::Instance().Register("icons/dot", MakeSolidTexture(8, 8, Color{0, 0, 1, 1}));
    // The factory adds the component to the node and returns it. The fallbacks for size and level,
    // 1 and -1, differ from the struct's own 0, so a field that was absent can be told from one
    // that was not read at all.
    ComponentRegistry::Instance().Register("AvatarSlot", [](Node& n, const PropertyReader& p) -> Component* {
      auto* a = n.AddComponent<AvatarSlot>();
      a->role = p.GetString("role");
      a->size = p.GetFloat("size", 1);
      a->level = p.GetInt("level", -1);
      a->online = p.GetBool("online", false);
      a->tint = p.GetColor("tint", Color::White());
      a->offset = p.GetVec2("offset", {});
      a->hasMissing = p.Has("missing");
      return a;
    });
  }
  void TearDown() override {
    LayoutLibrary::Instance().SetRoot("content/resources");
    // The error_code overload reports a failed removal through ec instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A name may contain slashes, as in "Items/Badge", so the parent directories are made first. The
  // stream is a temporary that closes at the end of its statement, so the file is complete before
  // a layout is loaded from it.
  void Write(const std::string& name, const std::string& json) {
    fs::create_directories((dir / "layouts" / (name + ".json")).parent_path());
    std::ofstream(dir / "layouts" / (name + ".json")) << json;
  }
};

TEST_F(Layouts, EveryFieldKindIsRead) {
  // The fields are written in different forms on purpose: vectors as lists or as x/y objects,
  // colours as hex, lists or names, "anchor" for both anchors at once and a single "scale" for
  // both axes. "colour" is a deliberate misspelling that must be reported without failing the
  // load.
  Write("Panel", R"({
    "name": "Panel", "stretch": true, "sizeDelta": [-40, -60],
    "components": [{"type": "Canvas", "sortingOrder": 7, "overrideSorting": true},
                   {"type": "CanvasGroup", "alpha": 0.5, "blocksRaycasts": false}],
    "children": [
      {"name": "Icon", "anchor": [0, 1], "pivot": [0, 1], "anchoredPosition": {"x": 10, "y": -20},
       "sizeDelta": [64, 32], "scale": 2, "rotation": 45,
       "components": [{"type": "Image", "sprite": "icons/dot", "color": "#ff000080", "colour": 1,
                       "material": "Grey", "imageType": "Filled", "fillMethod": "Radial360", "fillOrigin": "Top",
                       "fillAmount": 0.25, "fillClockwise": false, "raycastTarget": false}]},
      {"name": "Title", "active": false,
       "components": [{"type": "Text", "text": "Hi <b>there</b>", "fontSize": 48, "color": [0, 1, 0],
                       "alignment": "MiddleCenter", "wrap": false, "richText": true, "italic": true}]},
      {"name": "Go", "components": [{"type": "Image"}, {"type": "Button", "interactable": false,
                                     "targetGraphic": ".", "pressedColor": "red"}]},
      {"name": "Volume", "children": [{"name": "Fill", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                       "components": [{"type": "Image"}]}],
       "components": [{"type": "Slider", "minValue": 0, "maxValue": 10, "value": 4, "wholeNumbers": true,
                       "direction": "BottomToTop"}]},
      {"name": "Slot", "components": [{"type": "AvatarSlot", "role": "Mia", "size": 2.5, "level": 3,
                                       "online": true, "tint": "#00ff00", "offset": [1, 2]}]}
    ]})");
  Node* panel = LayoutLibrary::Instance().Instantiate("Panel", canvas);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->name(), "Panel");
  EXPECT_EQ(panel->parent(), canvas);
  // A stretched node takes its parent's size plus sizeDelta, so on the 1080 x 1920 canvas it is
  // 1040 x 1860.
  EXPECT_EQ(panel->Size(), (Vec2{1080 - 40, 1920 - 60}));
  EXPECT_EQ(panel->GetComponent<Canvas>()->sortingOrder, 7);
  EXPECT_TRUE(panel->GetComponent<Canvas>()->overrideSorting);
  EXPECT_FALSE(panel->GetComponent<CanvasGroup>()->blocksRaycasts);

  Node* icon = panel->Find("Icon");
  EXPECT_EQ(icon->rect().anchorMin, (Vec2{0, 1}));
  EXPECT_EQ(icon->rect().anchorMax, (Vec2{0, 1}));
  EXPECT_EQ(icon->rect().anchoredPosition, (Vec2{10, -20}));
  EXPECT_EQ(icon->rect().localScale, (Vec2{2, 2}));
  EXPECT_EQ(icon->rect().rotation, 45);
  auto* img = icon->GetComponent<Image>();
  EXPECT_EQ(img->sprite->width(), 8);
  EXPECT_EQ(img->spriteName, "icons/dot");
  // The last pair of "#ff000080" is the alpha: hex 80 is 128, giving 128 / 255, about 0.502.
  EXPECT_NEAR(img->color.a, 128 / 255.f, 1e-4);
  EXPECT_EQ(img->material, Material::Grey);
  EXPECT_EQ(img->type, ImageType::Filled);
  EXPECT_EQ(img->fillMethod, FillMethod::Radial360);
  EXPECT_EQ(img->fillOrigin, static_cast<int>(RadialOrigin::Top));
  EXPECT_FALSE(img->fillClockwise);
  EXPECT_FALSE(img->raycastTarget);
  EXPECT_TRUE(logs.Contains("colour", "/children/0/components/0"));  // an unknown field is a warning

  Node* title = panel->Find("Title");
  EXPECT_FALSE(title->activeSelf());
  auto* text = title->GetComponent<Text>();
  EXPECT_EQ(text->text, "Hi <b>there</b>");
  EXPECT_EQ(text->fontSize, 48);
  EXPECT_EQ(text->color, (Color{0, 1, 0, 1}));
  // The single string "MiddleCenter" sets both alignments, the vertical one from its first word
  // and the horizontal one from its second.
  EXPECT_EQ(text->hAlign, HAlign::Center);
  EXPECT_EQ(text->vAlign, VAlign::Middle);
  EXPECT_FALSE(text->wrap);
  EXPECT_TRUE(text->italic);

  auto* button = panel->Find("Go")->GetComponent<Button>();
  EXPECT_FALSE(button->interactable);
  // A target of "." means the node that carries the button.
  EXPECT_EQ(button->TargetGraphic(), panel->Find("Go")->GetComponent<Image>());
  EXPECT_EQ(button->pressedColor, (Color{1, 0, 0, 1}));

  auto* slider = panel->Find("Volume")->GetComponent<Slider>();
  EXPECT_EQ(slider->value(), 4);
  EXPECT_EQ(slider->direction, SliderDirection::BottomToTop);
  // Value 4 in the range 0 to 10 fills 0.4 of the slider, and BottomToTop applies it to the y
  // anchor rather than x.
  EXPECT_FLOAT_EQ(panel->Find("Volume/Fill")->rect().anchorMax.y, 0.4f);

  auto* slot = panel->Find("Slot")->GetComponent<AvatarSlot>();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->role, "Mia");
  EXPECT_EQ(slot->size, 2.5f);
  EXPECT_EQ(slot->level, 3);
  EXPECT_TRUE(slot->online);
  EXPECT_EQ(slot->tint, (Color{0, 1, 0, 1}));
  EXPECT_EQ(slot->offset, (Vec2{1, 2}));
  EXPECT_FALSE(slot->hasMissing);

  // Each instantiation is a fresh tree from the cached description.
  EXPECT_TRUE(LayoutLibrary::Instance().IsCached("Panel"));
  // Both panels stay under the canvas with the same name, so they are told apart by pointer.
  Node* second = LayoutLibrary::Instance().Instantiate("Panel", canvas);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, panel);
  EXPECT_NE(second->Find("Icon"), icon);
}

TEST_F(Layouts, WrongFieldTypesFallBackToDefaultsWithTheirPath) {
  // Every value here except the names and the text has the wrong type or cannot be parsed. "wrap":
  // 1 counts as wrong too, since a number is not taken as a boolean.
  Write("Sloppy", R"({"children": [{"name": "T", "rotation": "left",
      "components": [{"type": "Text", "fontSize": "big", "wrap": 1, "color": "#zzzzzz", "alignment": "Centre",
                      "text": "still here"}]}]})");
  Node* root = LayoutLibrary::Instance().Instantiate("Sloppy", canvas);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), "Sloppy");  // a root without a name takes the layout's
  auto* t = root->Find("T")->GetComponent<Text>();
  // Comparing with a fresh Text keeps the test valid if the component's defaults change.
  Text defaults;
  EXPECT_EQ(t->text, "still here");
  EXPECT_EQ(t->fontSize, defaults.fontSize);
  EXPECT_EQ(t->wrap, defaults.wrap);
  EXPECT_EQ(t->color, defaults.color);
  EXPECT_EQ(t->hAlign, defaults.hAlign);
  EXPECT_EQ(root->Find("T")->rect().rotation, 0);
  for (const char* field : {"fontSize", "wrap", "color", "alignment"})
    EXPECT_TRUE(logs.Contains("layout 'Sloppy'", std::string("/children/0/components/0/") + field)) << field;
  EXPECT_TRUE(logs.Contains("layout 'Sloppy'", "/children/0/rotation"));
}

TEST_F(Layouts, NestedLayoutsWithOverrides) {
  Write("Items/Badge", R"({"name": "Badge", "sizeDelta": [50, 50],
      "components": [{"type": "Image", "color": "yellow"}],
      "children": [{"name": "Count", "components": [{"type": "Text", "text": "0"}]}]})");
  // The first entry takes the badge as it is. The second overrides its name, position and active
  // flag, while its children and components are added to those of the badge instead of replacing
  // them.
  Write("Card", R"({"name": "Card", "children": [
      {"layout": "Items/Badge"},
      {"layout": "Items/Badge", "name": "Second", "anchoredPosition": [100, 0], "active": false,
       "children": [{"name": "Extra"}],
       "components": [{"type": "CanvasGroup", "alpha": 0.3}]}]})");
  Node* card = LayoutLibrary::Instance().Instantiate("Card", canvas);
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(card->ChildCount(), 2u);
  Node* first = card->Child(0);
  Node* second = card->Child(1);
  EXPECT_EQ(first->name(), "Badge");
  EXPECT_EQ(first->Size(), (Vec2{50, 50}));
  EXPECT_EQ(first->Find("Count")->GetComponent<Text>()->text, "0");
  EXPECT_EQ(second->name(), "Second");
  EXPECT_EQ(second->rect().anchoredPosition, (Vec2{100, 0}));
  EXPECT_EQ(second->Size(), (Vec2{50, 50}));  // the nested rectangle is kept where not overridden
  EXPECT_FALSE(second->activeSelf());
  EXPECT_NE(second->FindChild("Extra"), nullptr);
  EXPECT_NE(second->FindChild("Count"), nullptr);
  EXPECT_NEAR(second->GetComponent<CanvasGroup>()->alpha, 0.3f, 1e-6);
  EXPECT_NE(second->GetComponent<Image>(), nullptr);
  // Overriding a nested layout is ordinary use, so it must not log even a warning.
  EXPECT_TRUE(logs.lines.empty()) << logs.lines.front();
}

TEST_F(Layouts, CloningCopiesComponentsAndRemapsReferencesButNotListeners) {
  // "Ok/Face" is a path from the root of the layout, not from the button's own node, which is Ok
  // itself.
  Write("Dialog", R"({"name": "Dialog", "children": [
      {"name": "Ok", "components": [{"type": "Image"}, {"type": "Button", "targetGraphic": "Ok/Face"}],
       "children": [{"name": "Face", "components": [{"type": "Image"}]}]}]})");
  Node* dialog = LayoutLibrary::Instance().Instantiate("Dialog", canvas);
  ASSERT_NE(dialog, nullptr);
  auto* button = dialog->Find("Ok")->GetComponent<Button>();
  ASSERT_EQ(button->TargetGraphic(), dialog->Find("Ok/Face")->GetComponent<Image>());
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });

  Node* copy = canvas->AdoptChild(dialog->Clone());
  auto* copied = copy->Find("Ok")->GetComponent<Button>();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, button);
  // The reference must lead to the Face inside the copy. Copying the pointer alone would leave the
  // new button tinting the original dialog's image.
  EXPECT_EQ(copied->TargetGraphic(), copy->Find("Ok/Face")->GetComponent<Image>());
  EXPECT_EQ(copied->onClick.ListenerCount(), 0u);
  // The listener count alone would not show a shared event, so both buttons are clicked: the copy
  // must leave the counter at 0 and the original must raise it to 1.
  copied->Click();
  EXPECT_EQ(clicks, 0);
  button->Click();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Layouts, MalformedLayoutsGiveNullWithTheReason) {
  struct Case {
    const char* name;
    const char* json;
    const char* logged;  // part of the log line besides the layout name
  };
  // One bad node at any depth rejects the whole layout, even when its siblings are fine, as in
  // ChildNotAnObject. Indexes in the logged paths start at 0, so "/children/1" is the second
  // child, the 7. SelfNesting must be caught by name, or loading it would never end.
  std::vector<Case> cases = {
      {"Syntax", R"({"name": "X", "children": [)", "not valid JSON"},
      {"NotAnObject", R"([1, 2, 3])", "a node must be an object"},
      {"ChildrenNotAList", R"({"children": {"name": "A"}})", "/children"},
      {"ChildNotAnObject", R"({"children": [{"name": "A"}, 7]})", "/children/1"},
      {"UnknownComponent", R"({"children": [{"components": [{"type": "Imagee"}]}]})", "unknown component type 'Imagee'"},
      {"NoComponentType", R"({"components": [{"color": "red"}]})", "/components/0"},
      {"MissingNested", R"({"children": [{"layout": "DoesNotExist"}]})", "DoesNotExist"},
      {"SelfNesting", R"({"children": [{"children": [{"layout": "SelfNesting"}]}]})", "nests itself"},
  };
  for (auto& k : cases) {
    Write(k.name, k.json);
    // Cleared for each case, so a message from an earlier one cannot satisfy the check.
    logs.lines.clear();
    // The count is compared after the failure to show that no half-built tree stays attached to
    // the canvas.
    size_t before = canvas->ChildCount();
    EXPECT_EQ(LayoutLibrary::Instance().Instantiate(k.name, canvas), nullptr) << k.name;
    EXPECT_EQ(canvas->ChildCount(), before) << k.name;
    EXPECT_TRUE(logs.Contains(std::string("layout '") + k.name + "'", k.logged)) << k.name;
  }
  logs.lines.clear();
  EXPECT_EQ(LayoutLibrary::Instance().Instantiate("NoSuchFile", canvas), nullptr);
  EXPECT_TRUE(logs.Contains("NoSuchFile", "cannot read"));
  // The broken file from the first case is still on disk. Preload must report the failure and
  // leave nothing in the cache for a later Instantiate to pick up.
  EXPECT_FALSE(LayoutLibrary::Instance().Preload("Syntax"));
  EXPECT_FALSE(LayoutLibrary::Instance().IsCached("Syntax"));
}

TEST_F(Layouts, TheAppResolverFindsLayoutsByItsOwnIndex) {
  Write("deep/folder/RealName", R"({"name": "Found"})");
  // The resolver maps a name to a full file path, so "Alias" loads a file whose own name and
  // folder are quite different. Other names get no path, and "Other" must then give null.
  LayoutLibrary::Instance().SetResolver([this](std::string_view name) {
    return name == "Alias" ? (dir / "layouts/deep/folder/RealName.json").string() : std::string();
  });
  Node* n = LayoutLibrary::Instance().Instantiate("Alias", canvas);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->name(), "Found");
  EXPECT_EQ(LayoutLibrary::Instance().Instantiate("Other", canvas), nullptr);
  // The lambda holds this fixture's this pointer, so it must be removed before the fixture is
  // destroyed.
  LayoutLibrary::Instance().SetResolver(nullptr);
}

}  // namespace
