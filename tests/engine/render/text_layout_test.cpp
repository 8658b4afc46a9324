/*
 * Lays strings out through the shared TextEngine and checks line counts, line widths, overall size
 * and the quads to be drawn. Text and a style go in, and a shared, read-only layout comes back
 * with all of these in it. Fonts and the sprite resolver are state of the one engine instance, so
 * the fixture puts them back around each test. Widths and heights are compared with each other or
 * with the box rather than with fixed glyph sizes, which would depend on the fonts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/render/text.h"

using namespace engine;

namespace {

class TextLayoutTest : public ::testing::Test {
 protected:
  // The font chain has to be set here because one test replaces it with an unusable one and
  // TearDown does not restore it.
  void SetUp() override {
    TextEngine::Instance().SetFontChain(TextEngine::DefaultChain());
    TextEngine::Instance().SetSpriteResolver({});
  }
  // Drops the resolver a test installed, since its lambda refers to a texture local to that test.
  void TearDown() override { TextEngine::Instance().SetSpriteResolver({}); }

  static TextStyle Style(float size = 36) {
    TextStyle s;
    s.fontSize = size;
    return s;
  }
  // A wrap of 0 means no width limit. The ppu argument changes the pixel size of the glyph
  // textures but not where lines break.
  static std::shared_ptr<const TextLayout> Lay(std::string_view text, const TextStyle& s, float wrap, float ppu = 1) {
    return TextEngine::Instance().Layout(text, s, wrap, ppu);
  }
  // Sorts a copy, as the layout is const and may be shared through the cache. Left-to-right order
  // identifies runs only when the text is on one line.
  static std::vector<TextQuad> ByX(const TextLayout& l) {
    auto q = l.quads;
    std::sort(q.begin(), q.end(), [](const TextQuad& a, const TextQuad& b) { return a.rect.x < b.rect.x; });
    return q;
  }
};

// Has no newline, so any line count above one comes from wrapping.
const char* kSentence = "The quick brown fox jumps over the lazy dog and keeps running far away";

}  // namespace

TEST_F(TextLayoutTest, WrappingBreaksLinesWithinTheWidthAndHeightGrowsByLines) {
  TextStyle s = Style();
  auto one = Lay(kSentence, s, 0);
  ASSERT_EQ(one->LineCount(), 1);
  ASSERT_GT(one->lineHeight, 30.f);
  EXPECT_FLOAT_EQ(one->size.y, one->lineHeight);

  int previousLines = 1;
  // Widths go from wide to narrow, so the line count may stay equal or grow from one pass to the
  // next but never drop.
  for (float wrap : {800.f, 500.f, 300.f, 180.f}) {
    auto l = Lay(kSentence, s, wrap);
    EXPECT_GE(l->LineCount(), previousLines) << wrap;
    EXPECT_GT(l->LineCount(), 1) << wrap;
    for (float w : l->lineWidths) EXPECT_LE(w, wrap + 0.01f) << wrap;
    EXPECT_FLOAT_EQ(l->size.y, l->lineHeight * static_cast<float>(l->LineCount())) << wrap;
    // Measuring alone must agree with a full layout at the same width.
    EXPECT_FLOAT_EQ(TextEngine::Instance().PreferredSize(kSentence, s, wrap).y, l->size.y) << wrap;
    previousLines = l->LineCount();
  }

  s.lineSpacing = 1.5f;
  auto spaced = Lay(kSentence, s, 300);
  // Spacing scales only the step between lines; the first line keeps its plain height. Four lines
  // at 1.5 would be 1 + 1.5 * 3 = 5.5 line heights.
  EXPECT_FLOAT_EQ(spaced->size.y, spaced->lineHeight * (1 + 1.5f * static_cast<float>(spaced->LineCount() - 1)));

  s.wrap = false;
  EXPECT_EQ(Lay(kSentence, s, 300)->LineCount(), 1);
}

TEST_F(TextLayoutTest, PreferredWidthFitsOnOneLine) {
  // A bubble sized to the preferred width must not wrap its own text.
  for (const char* text : {kSentence, "<b>Bold</b> and <i>italic</i> and <color=red>red</color>", "你好，世界 😀 ok"}) {
    TextStyle s = Style(40);
    Vec2 pref = TextEngine::Instance().PreferredSize(text, s, 0);
    // The measured width is fed back unrounded, so a line exactly as wide as the box has to count
    // as fitting.
    auto l = Lay(text, s, pref.x);
    EXPECT_EQ(l->LineCount(), 1) << text;
    EXPECT_FLOAT_EQ(l->size.x, pref.x) << text;
  }
}

TEST_F(TextLayoutTest, HardBreaksEmptyTextAndTrailingSpaces) {
  TextStyle s = Style();
  struct Case {
    const char* text;
    int lines;
  };
  // Each newline opens another line even if nothing follows it, so "a\n" has two, while "\r\n"
  // counts as a single break. Only the empty string has no lines.
  for (const Case& c : std::vector<Case>{{"", 0}, {"a", 1}, {"a\nb", 2}, {"a\n", 2}, {"\n\n", 3}, {"a\r\nb", 2}}) {
    auto l = Lay(c.text, s, 0);
    EXPECT_EQ(l->LineCount(), c.lines) << c.text;
  }
  EXPECT_EQ(Lay("", s, 0)->size, Vec2(0, 0));
  EXPECT_FLOAT_EQ(Lay("word   ", s, 0)->size.x, Lay("word", s, 0)->size.x);
}

TEST_F(TextLayoutTest, LongWordsAndCjkBreakBetweenCharacters) {
  TextStyle s = Style();
  struct Case {
    const char* text;
    float wrap;
  };
  // Checks that text without usable spaces still breaks, and that no line is left empty, for
  // instance when a long word follows the short "ok".
  for (const Case& c : std::vector<Case>{{"Supercalifragilisticexpialidocious-and-then-some", 200},
                                         {"你好世界你好世界你好世界你好世界", 150},
                                         {"😀😀😀😀😀😀😀😀", 100},
                                         {"ok Supercalifragilisticexpialidocious", 120}}) {
    auto l = Lay(c.text, s, c.wrap);
    EXPECT_GT(l->LineCount(), 2) << c.text;
    for (float w : l->lineWidths) {
      EXPECT_LE(w, c.wrap + 0.01f) << c.text;
      EXPECT_GT(w, 0.f) << c.text;
    }
  }
  // A box narrower than one character still shows every character, one per line.
  EXPECT_EQ(Lay("abc", s, 1)->LineCount(), 3);
  // Closing punctuation stays with the character before it.
  auto unbroken = Lay("你好。", s, 0);
  // One unit too narrow for all three characters. If each were 100 wide, the box would be 299:
  // breaking before the full stop would give 200 and 100, while keeping it with its neighbour
  // gives 100 and 200, the ratio checked below.
  auto tight = Lay("你好。", s, unbroken->size.x - 1);
  ASSERT_EQ(tight->LineCount(), 2);
  EXPECT_NEAR(tight->lineWidths[1], 2 * tight->lineWidths[0], 1.0f);  // "好。" moved down together
}

TEST_F(TextLayoutTest, AlignmentOffsetsLinesWithinTheBox) {
  const float box = 600;
  struct Case {
    HAlign align;
    float expectedOffset;  // as a fraction of the free space
  };
  for (const Case& c : std::vector<Case>{{HAlign::Left, 0}, {HAlign::Center, 0.5f}, {HAlign::Right, 1}}) {
    TextStyle s = Style();
    s.hAlign = c.align;
    auto l = Lay("Hello", s, box);
    ASSERT_EQ(l->quads.size(), 1u);
    float free = box - l->lineWidths[0];
    EXPECT_NEAR(l->quads[0].rect.x, free * c.expectedOffset, 1.0f) << static_cast<int>(c.align);
  }
  // Two lines of different widths are each centred.
  TextStyle s = Style();
  s.hAlign = HAlign::Center;
  auto l = Lay("Hi\nHello there", s, box);
  // Taken in layout order, not through ByX: the shorter first line starts further right once
  // centred, so sorting would swap the two.
  auto quads = l->quads;
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_NEAR(quads[0].rect.x, (box - l->lineWidths[0]) / 2, 1.0f);
  EXPECT_NEAR(quads[1].rect.x, (box - l->lineWidths[1]) / 2, 1.0f);
  EXPECT_GT(quads[0].rect.x, quads[1].rect.x);
}

TEST_F(TextLayoutTest, FallbackFontsDrawCjkAndColourEmoji) {
  auto l = Lay("Hi 你好 😀", Style(), 0);
  auto quads = ByX(*l);
  // One quad per font run; the spaces between the runs add none of their own.
  ASSERT_EQ(quads.size(), 3u);
  std::set<uint64_t> textures;
  for (const auto& q : quads) textures.insert(q.texture->id());
  EXPECT_EQ(textures.size(), 3u);

  // Latin and CJK runs are white pictures tinted by the vertex colour.
  EXPECT_EQ(quads[0].color, Color::White());
  // The emoji is about one line tall and keeps its own colours.
  const TextQuad& emoji = quads[2];
  EXPECT_NEAR(emoji.rect.h, l->lineHeight, l->lineHeight * 0.15f);
  EXPECT_NEAR(emoji.rect.w, emoji.rect.h, emoji.rect.h * 0.2f);
  bool coloured = false;
  const Texture& t = *emoji.texture;
  for (int y = 0; y < t.height() && !coloured; ++y)
    for (int x = 0; x < t.width() && !coloured; ++x) {
      Color c = t.PixelAt(x, y);
      // White or grey pixels fail this, because their blue is as strong as their red.
      coloured = c.a > 0.9f && c.r > 0.8f && c.b < 0.4f;  // the yellow face
    }
  EXPECT_TRUE(coloured);
  // A space after an emoji is an ordinary space, not the emoji font's.
  TextStyle s = Style();
  float spaced = Lay("😀 x", s, 0)->size.x;
  // Laid out alone, " x" has no emoji before it, so its space gives the reference width.
  EXPECT_LT(spaced, Lay("😀", s, 0)->size.x + Lay(" x", s, 0)->size.x + 1.0f);
  // The CJK run sits between the others.
  EXPECT_GT(quads[1].rect.x, quads[0].rect.x + quads[0].rect.w - 1);
  EXPECT_GE(quads[2].rect.x, quads[1].rect.x + quads[1].rect.w - 1);
}

TEST_F(TextLayoutTest, SpansColourAndStyleTheirRuns) {
  TextStyle s = Style();
  auto l = Lay("<color=red>Red</color> plain", s, 0);
  auto quads = ByX(*l);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(quads[1].color, Color::White());

  EXPECT_GT(Lay("<b>Wide words</b>", s, 0)->size.x, Lay("Wide words", s, 0)->size.x);
  // Compares texture pointers: slanted text must get its own picture, not share the upright one.
  EXPECT_NE(Lay("<i>Slant</i>", s, 0)->quads[0].texture, Lay("Slant", s, 0)->quads[0].texture);
}

TEST_F(TextLayoutTest, InlineSpritesAreOneLineTallAndKeepTheirAspect) {
  auto wide = MakeSolidTexture(200, 100, Color{0, 1, 0, 1}, "wide");
  TextEngine::Instance().SetSpriteResolver([&](std::string_view name) { return name == "wide" ? wide : nullptr; });
  TextStyle s = Style();
  auto l = Lay("a<sprite name=\"wide\">b", s, 0);
  auto quads = ByX(*l);
  ASSERT_EQ(quads.size(), 3u);
  const TextQuad& sprite = quads[1];
  EXPECT_EQ(sprite.texture, wide);
  EXPECT_FLOAT_EQ(sprite.rect.h, l->lineHeight);
  // The picture is 200 by 100, so at one line height it is two line heights wide.
  EXPECT_FLOAT_EQ(sprite.rect.w, 2 * l->lineHeight);
  EXPECT_NEAR(l->size.x, Lay("ab", s, 0)->size.x + 2 * l->lineHeight, 1.0f);

  // An unknown sprite takes no room and draws nothing.
  auto missing = Lay("a<sprite name=\"nope\">b", s, 0);
  // The two letters stay separate quads although nothing is drawn between them.
  EXPECT_EQ(missing->quads.size(), 2u);
  for (const auto& q : missing->quads) EXPECT_NE(q.texture, nullptr);
  EXPECT_FLOAT_EQ(missing->size.x, Lay("ab", s, 0)->size.x);
}

TEST_F(TextLayoutTest, LayoutsAreCachedAndLineBreaksIgnoreResolution) {
  TextStyle s = Style();
  auto a = Lay(kSentence, s, 300, 1);
  // Compares pointers, so this passes only if the very same layout object is returned.
  EXPECT_EQ(Lay(kSentence, s, 300, 1), a);
  auto hiRes = Lay(kSentence, s, 300, 2);
  EXPECT_NE(hiRes, a);
  // Exact equality is intended: line widths must not pick up rounding from the raster resolution.
  EXPECT_EQ(hiRes->lineWidths, a->lineWidths);
  // Glyphs are rasterised at the target resolution but occupy the same room.
  ASSERT_FALSE(a->quads.empty());
  EXPECT_NEAR(hiRes->quads[0].texture->height(), 2 * a->quads[0].texture->height(), 2);
  EXPECT_NEAR(hiRes->quads[0].rect.h, a->quads[0].rect.h, 1.0f);

  TextEngine::Instance().ClearCache();
  // The old layout is still held by a, so its address cannot be reused and a different pointer
  // proves a new layout was made.
  EXPECT_NE(Lay(kSentence, s, 300, 1), a);
}

TEST_F(TextLayoutTest, MissingFontsGiveAnEmptyLayout) {
  // The chain's only entry names a file that does not exist, leaving nothing to fall back to. Even
  // non-empty text then has no lines.
  TextEngine::Instance().SetFontChain({{"/nonexistent/font.ttf", 0, 0, "", "", "", ""}});
  auto l = Lay("hello", Style(), 0);
  EXPECT_TRUE(l->quads.empty());
  EXPECT_EQ(l->LineCount(), 0);
}
