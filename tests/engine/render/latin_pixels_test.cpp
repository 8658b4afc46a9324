// Latin text must draw exactly as it did with the fixed font paths the engine used before the
// platform's font finder and per-script shaping: same quads, same pixels, at several sizes,
// scales and alignments, with rich-text styles.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/render/text.h"

using namespace engine;

namespace {

// FNV-1a over every quad's rectangle and picture.
uint64_t HashLayouts() {
  const char* texts[] = {
      "The quick brown fox jumps over the lazy dog, and keeps running far away!",
      "Hey <b>you</b>! <i>Maybe</i> <color=#a659ff>café</color> naïve — “quotes” 1,234.56 € (ok) ✓ ★ …",
      "Settings\nPrivacy Policy\tTerms of Service",
      "Luna: Hmm. Telescope. The scientific answer is complicated.",
      "Bold <b>Italic <i>Both</i></b> done.",
      "ÀÉÎÕÜ ñ ß ø å æ œ Ł ğ ş ț",
  };
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  for (const char* t : texts)
    for (float size : {24.f, 36.f, 48.f})
      for (float ppu : {1.f, 2.25f})
        for (HAlign a : {HAlign::Left, HAlign::Center, HAlign::Right}) {
          TextStyle st;
          st.fontSize = size;
          st.hAlign = a;
          auto l = TextEngine::Instance().Layout(t, st, 600, ppu);
          for (const TextQuad& q : l->quads) {
            for (float f : {q.rect.x, q.rect.y, q.rect.w, q.rect.h}) {
              uint32_t u;
              std::memcpy(&u, &f, 4);
              h = (h ^ u) * 1099511628211ull;
            }
            if (!q.texture || !q.texture->surface()) continue;
            SDL_Surface* s = q.texture->surface();
            for (int y = 0; y < s->h; ++y)
              for (int x = 0; x < s->w * 4; ++x) mix(static_cast<const uint8_t*>(s->pixels)[y * s->pitch + x]);
          }
        }
  return h;
}

}  // namespace

TEST(LatinPixels, LatinTextDrawsByteForByteAsWithTheFixedFontChain) {
  TextEngine::Instance().SetFontChain(TextEngine::DefaultChain(), true);
  TextEngine::Instance().SetSpriteResolver({});
  // Recorded with the fixed chain (Noto Sans, Noto Sans CJK SC, Noto Color Emoji) and
  // no script or direction set for shaping, on Debian 12's fonts; a change here changes every screen.
  EXPECT_EQ(HashLayouts(), 0x46fb9749654cfab5ull);
}
