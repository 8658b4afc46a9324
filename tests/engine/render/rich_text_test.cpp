/*
 * Checks how marked-up text is split into styled spans and how the markup is stripped. Expected
 * results are built with Span and Sprite and compared as whole lists, so an extra, missing or
 * wrongly split span fails the case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/text.h"

using namespace engine;

namespace {
TextSpan Span(std::string text, Color c = Color::White(), bool bold = false, bool italic = false) {
  TextSpan s;
  s.text = std::move(text);
  s.color = c;
  s.bold = bold;
  s.italic = italic;
  return s;
}
// A sprite span has no text of its own but still takes the colour in force around it.
TextSpan Sprite(std::string name, Color c = Color::White()) {
  TextSpan s;
  s.spriteName = std::move(name);
  s.color = c;
  return s;
}
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
}  // namespace

TEST(RichText, ParsesTagsIntoSpans) {
  // Parsed with the engine's own function, so the case checks that the tag carries the colour
  // through, not the hex conversion itself.
  const Color violet = *Color::Parse("#a659ff");
  struct Case {
    const char* input;
    std::vector<TextSpan> expected;
  };
  std::vector<Case> cases = {
      {"plain text", {Span("plain text")}},
      {"a<b>b</b>c", {Span("a"), Span("b", Color::White(), true), Span("c")}},
      {"<i>x</i>", {Span("x", Color::White(), false, true)}},
      {"<B>upper</B>", {Span("upper", Color::White(), true)}},
      {"<color=red>r</color>w", {Span("r", kRed), Span("w")}},
      {"<color=#a659ff>v</color>", {Span("v", violet)}},
      {"<color=\"red\">q</color>", {Span("q", kRed)}},
      {"<b><i>bi</i>b</b>", {Span("bi", Color::White(), true, true), Span("b", Color::White(), true)}},
      {"<color=red>a<color=blue>b</color>c</color>", {Span("a", kRed), Span("b", kBlue), Span("c", kRed)}},
      // Tags close per kind, so crossing ranges still pair up.
      {"<b>a<i>b</b>c</i>",
       {Span("a", Color::White(), true), Span("b", Color::White(), true, true), Span("c", Color::White(), false, true)}},
      {"hi<sprite name=\"emoji_3\">there", {Span("hi"), Sprite("emoji_3"), Span("there")}},
      {"<sprite name=emoji_3>", {Sprite("emoji_3")}},
      {"<sprite=\"heart\">", {Sprite("heart")}},
      {"<color=red><sprite name=\"x\"></color>", {Sprite("x", kRed)}},
      // Unknown, malformed and unbalanced tags stay as written.
      {"<u>under</u>", {Span("<u>under</u>")}},
      {"x</b>y", {Span("x</b>y")}},
      {"<b>never closed", {Span("<b>never closed")}},
      {"<b>a</b></b>", {Span("a", Color::White(), true), Span("</b>")}},
      {"<color=nonsense>x</color>", {Span("<color=nonsense>x</color>")}},
      {"<sprite>", {Span("<sprite>")}},
      {"<sprite name=\"\">", {Span("<sprite name=\"\">")}},
      {"1 < 2 and 3 > 2", {Span("1 < 2 and 3 > 2")}},
      {"<<b>x</b>", {Span("<"), Span("x", Color::White(), true)}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // Uses a plain base style. Empty input must give no spans at all, not one empty span.
    EXPECT_EQ(ParseRichText(c.input, TextStyle{}), c.expected) << c.input;
  }
}

TEST(RichText, SpansStartFromTheBaseStyle) {
  TextStyle base;
  base.bold = true;
  base.color = {0, 1, 0, 0.5f};
  auto spans = ParseRichText("g<color=red>r</color>", base);
  ASSERT_EQ(spans.size(), 2u);
  // The base's bold and colour apply without any tag being present.
  EXPECT_EQ(spans[0], Span("g", base.color, true));
  // A tag colour keeps the base opacity, so fading the whole text fades every span.
  EXPECT_EQ(spans[1], Span("r", Color{1, 0, 0, 0.5f}, true));
  // </b> has no partner when the base is bold: it is literal.
  EXPECT_EQ(ParseRichText("a</b>", base).front().text, "a</b>");
}

TEST(RichText, StripKeepsOnlyWhatIsShownAsText) {
  // The sprite leaves nothing behind, so no space or placeholder appears before the exclamation
  // mark.
  EXPECT_EQ(StripRichText("<b>Hi</b> <color=#fff>there</color><sprite name=\"s\">!"), "Hi there!");
  // Tags the parser treats as literal text are shown to the user, so stripping keeps them: here an
  // unknown tag pair and a bold tag that is never closed.
  EXPECT_EQ(StripRichText("<u>kept</u> <b>open"), "<u>kept</u> <b>open");
}
