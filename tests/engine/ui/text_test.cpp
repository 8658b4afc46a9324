// The Text component over the TextEngine: preferred sizes with rich text and wrapping, and
// where its glyphs land in the rectangle.
#include "ui_fixture.h"

using namespace ui_test;

namespace {

class TextComponent : public UiFixture {
 protected:
  Text* MakeText(const std::string& s, float width) {
    Node* n = canvas->AddChild("Label");
    n->rect().sizeDelta = {width, 400};
    auto* t = n->AddComponent<Text>();
    t->fontSize = 40;
    t->text = s;
    return t;
  }
};

TEST_F(TextComponent, PreferredHeightGrowsByALinePerWrappedLine) {
  Text* t = MakeText("word", 300);
  float one = t->PreferredHeight();
  ASSERT_GT(one, 0);
  float lineAdvance = 0;
  float previous = one;
  std::string s = "word";
  for (int lines = 2; lines <= 4;) {
    s += " word";
    t->text = s;
    float h = t->PreferredHeight();
    if (h > previous + 1) {
      if (lineAdvance == 0) lineAdvance = h - previous;
      EXPECT_NEAR(h - previous, lineAdvance, 0.5f) << s;  // each further line adds the same advance
      previous = h;
      ++lines;
    }
    ASSERT_LT(s.size(), 200u) << "text never wrapped";
  }
  EXPECT_NEAR(previous, one + 3 * lineAdvance, 1.f);
  // Unwrapped the same text is one line, and its preferred width exceeds the box.
  t->wrap = false;
  EXPECT_NEAR(t->PreferredHeight(), one, 0.5f);
  EXPECT_GT(t->PreferredWidth(), 300);
}

TEST_F(TextComponent, RichTagsTakeNoRoomButInlineSpritesDo) {
  SpriteLibrary::Instance().Register("test_heart", MakeSolidTexture(64, 64, Color{1, 0, 0, 1}));
  SpriteLibrary::Instance().InstallTextResolver();
  Text* t = MakeText("Hello there", 2000);
  float plain = t->PreferredWidth();
  t->text = "<color=#a659ff>Hello</color> <i>there</i>";
  EXPECT_NEAR(t->PreferredWidth(), plain, plain * 0.05f);  // italic may lean a little
  t->text = "<color=red>Hello there</color>";
  EXPECT_NEAR(t->PreferredWidth(), plain, 0.5f);
  t->text = "Hello there<sprite name=\"test_heart\">";
  EXPECT_GT(t->PreferredWidth(), plain + 10);
  t->richText = false;  // tags shown as typed: the text gets longer
  t->text = "<color=red>Hello there</color>";
  EXPECT_GT(t->PreferredWidth(), plain * 1.5f);
}

TEST_F(TextComponent, GlyphsAreAlignedInsideTheRectangle) {
  Text* t = MakeText("Hi", 600);
  t->hAlign = HAlign::Center;
  t->vAlign = VAlign::Middle;
  t->color = Color{0, 1, 0, 0.5f};
  DrawList list;
  UiSystem::Instance().BuildDrawList(list);
  ASSERT_FALSE(list.vertices().empty());
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (auto& v : list.vertices()) {
    x0 = std::min(x0, v.pos.x);
    x1 = std::max(x1, v.pos.x);
    y0 = std::min(y0, v.pos.y);
    y1 = std::max(y1, v.pos.y);
    EXPECT_NEAR(v.color.a, 0.5f, 1e-4);
    EXPECT_NEAR(v.color.g, 1.f, 1e-4);
  }
  EXPECT_NEAR((x0 + x1) / 2, 540, 4);  // the screen centre is the rectangle's centre
  EXPECT_NEAR((y0 + y1) / 2, 960, 8);

  list.Clear();
  t->hAlign = HAlign::Left;
  t->vAlign = VAlign::Top;
  UiSystem::Instance().BuildDrawList(list);
  float left = 1e9f, top = 1e9f;
  for (auto& v : list.vertices()) {
    left = std::min(left, v.pos.x);
    top = std::min(top, v.pos.y);
  }
  EXPECT_NEAR(left, 540 - 300, 6);
  EXPECT_NEAR(top, 960 - 200, 12);
}

// A text that does not fit is cut to the box and ends in "…"; one that fits, or one left to
// overflow, is drawn as written. Wrapped texts keep the lines that fit the height.
TEST_F(TextComponent, EllipsisCutsWhatDoesNotFitTheRectangle) {
  const std::string ellipsis = "\u2026";
  struct Case {
    const char* name;
    std::string text;
    bool wrap;
    float width, height;
    bool cut;
  };
  const std::string longName = "Maximiliana Evangelina Montgomery-Whitfield";
  const std::vector<Case> cases = {
      {"short name fits", "Ann Lee", false, 600, 80, false},
      {"long name on one line", longName, false, 400, 80, true},
      {"wrapped, room for all lines", longName, true, 400, 400, false},
      {"wrapped, room for one line", longName, true, 400, 50, true},
      {"rich text cut plain", "<color=red>" + longName + "</color>", false, 400, 80, true},
  };
  for (const Case& c : cases) {
    Text* t = MakeText(c.text, c.width);
    t->owner()->rect().sizeDelta = {c.width, c.height};
    t->wrap = c.wrap;
    t->overflow = TextOverflow::Ellipsis;
    const std::string shown = t->DisplayedText();
    if (!c.cut) {
      EXPECT_EQ(shown, c.text) << c.name;
      continue;
    }
    ASSERT_GE(shown.size(), ellipsis.size()) << c.name;
    EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis) << c.name << ": " << shown;
    EXPECT_EQ(shown.find('<'), std::string::npos) << c.name << ": " << shown;
    const std::string kept = shown.substr(0, shown.size() - ellipsis.size());
    EXPECT_GT(kept.size(), 3u) << c.name << ": keeps as much as fits";
    EXPECT_EQ(longName.rfind(kept, 0), 0u) << c.name << ": a prefix of the text, " << shown;
    EXPECT_NE(kept.back(), ' ') << c.name;
    auto layout = t->CurrentLayout(1.0f);
    EXPECT_LE(layout->size.x, c.width + 0.5f) << c.name;
    if (c.wrap) {
      EXPECT_EQ(layout->LineCount(), 1) << c.name;
    }
    // The drawn glyphs stay inside the rectangle (the canvas centre is the rectangle's).
    DrawList list;
    UiSystem::Instance().BuildDrawList(list);
    float x1 = -1e9f;
    for (auto& v : list.vertices()) x1 = std::max(x1, v.pos.x);
    EXPECT_LE(x1, 540 + c.width / 2 + 4) << c.name;
    // Left to overflow, the same text is drawn whole.
    t->overflow = TextOverflow::Overflow;
    EXPECT_EQ(t->DisplayedText(), c.text) << c.name;
    EXPECT_GT(t->CurrentLayout(1.0f)->size.x + t->CurrentLayout(1.0f)->size.y, layout->size.x + layout->size.y)
        << c.name;
    t->owner()->SetActive(false);
  }
}

}  // namespace
