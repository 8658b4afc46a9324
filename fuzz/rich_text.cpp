// Rich-text tags in texts that come from chapters, configuration and replies
// (<b>, <i>, <color=…>, <sprite name="…">). Parsing only: no fonts are needed.
#include "engine/render/text.h"
#include "fuzz/fuzz_support.h"

namespace {

// Parses one text under a base style and holds the spans to it: tags may add bold or italic but
// not take them away, and the spans together hold no more text than came in. The entry point runs
// it under a default and a styled base.
void Check(std::string_view text, const engine::TextStyle& base) {
  std::vector<engine::TextSpan> spans = engine::ParseRichText(text, base);
  size_t shown = 0;
  for (const auto& s : spans) {
    if (!s.spriteName.empty()) FUZZ_CHECK(s.text.empty(), "a sprite span carries text");
    FUZZ_CHECK(!base.bold || s.bold, "a span lost the style's bold");
    FUZZ_CHECK(!base.italic || s.italic, "a span lost the style's italic");
    FUZZ_CHECK(s.color.a <= base.color.a, "a tag colour is more opaque than the style");
    shown += s.text.size();
  }
  FUZZ_CHECK(shown <= text.size(), "the spans hold more text than the input");
  if (text.find('<') == std::string_view::npos) {
    // Empty text must give no span at all, not one empty span.
    FUZZ_CHECK(text.empty() ? spans.empty() : spans.size() == 1 && spans[0].text == text,
               "a text without tags must stay one plain span");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  const std::string text = fuzzing::Text(data, size);
  Check(text, engine::TextStyle{});
  engine::TextStyle styled;
  styled.bold = true;
  styled.italic = true;
  // With alpha at 0.5, a tag colour that ignored the style and came out fully opaque would fail
  // the opacity check.
  styled.color = engine::Color{0.2f, 0.4f, 0.6f, 0.5f};
  Check(text, styled);
  FUZZ_CHECK(engine::StripRichText(text).size() <= text.size(), "stripping tags made the text longer");
  return 0;
}
