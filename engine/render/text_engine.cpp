// TextEngine: the font chain, the sprite resolver and the caches in front of the layout pass.
#include <SDL2/SDL.h>

#include <bit>
#include <string>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/render/font_finder.h"
#include "engine/render/font_set.h"
#include "engine/render/lru_cache.h"
#include "engine/render/surface_ops.h"
#include "engine/render/text.h"
#include "engine/render/text_layout.h"

namespace engine {
namespace {

// Both layout caches are bounded by number of entries, since their Put calls pass no cost. The run
// cache is bounded by bytes of pixels, because one run's picture can be far larger than another's.
constexpr size_t kLayoutCacheEntries = 2048;
constexpr size_t kPreferredCacheEntries = 4096;
constexpr size_t kRunCacheBytes = 64u << 20;

// Folds v into h so that the order of the fields counts: the same two values swapped between
// fields normally give another hash.
size_t Mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }
size_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

struct LayoutKey {
  std::string text;
  TextStyle style;
  float wrapWidth = 0;
  float pixelsPerUnit = 0;
  bool operator==(const LayoutKey&) const = default;
};

struct LayoutKeyHash {
  size_t operator()(const LayoutKey& k) const {
    const TextStyle& s = k.style;
    size_t h = std::hash<std::string>{}(k.text);
    for (float f : {s.fontSize, s.color.r, s.color.g, s.color.b, s.color.a, s.lineSpacing, k.wrapWidth, k.pixelsPerUnit})
      h = Mix(h, FloatBits(f));
    // Four switches take bits 0 to 3, hAlign starts at bit 4 and vAlign at bit 6. Bold and wrap
    // with an hAlign value of 1 give 1 + 4 + 16 = 21. Overlapping bits would only cost collisions,
    // since equality compares the whole style.
    size_t flags = (s.bold ? 1u : 0u) | (s.italic ? 2u : 0u) | (s.wrap ? 4u : 0u) | (s.richText ? 8u : 0u) |
                   (static_cast<size_t>(s.hAlign) << 4) | (static_cast<size_t>(s.vAlign) << 6);
    return Mix(h, flags);
  }
};

// Colour is absent because the quad carries it, so one picture serves the same text in several
// colours.
struct RunKey {
  std::string text;
  int face = 0, style = 0, pixelSize = 0, targetHeight = 0;
  Shaping shaping;
  bool operator==(const RunKey&) const = default;
};

struct RunKeyHash {
  size_t operator()(const RunKey& k) const {
    size_t h = std::hash<std::string>{}(k.text);
    for (int v : {k.face, k.style, k.pixelSize, k.targetHeight}) h = Mix(h, static_cast<size_t>(v));
    h = Mix(h, (static_cast<size_t>(k.shaping.script) << 1) | (k.shaping.rtl ? 1u : 0u));
    return h;
  }
};

}  // namespace

struct TextEngine::Impl {
  FontSet fonts;
  std::unique_ptr<FontFinder> finder;
  std::string cjkLanguage;
  bool chainChosen = false;
  bool reportedNoFont = false;
  std::function<TexturePtr(std::string_view)> resolver;
  std::function<TexturePtr(std::string_view)> spriteLookup;
  // Names already warned about, so a sprite that stays unknown is logged once and not on every
  // layout.
  std::unordered_set<std::string> missingSprites;
  LruCache<LayoutKey, std::shared_ptr<const TextLayout>, LayoutKeyHash> layouts{kLayoutCacheEntries};
  LruCache<LayoutKey, Vec2, LayoutKeyHash> preferred{kPreferredCacheEntries};
  LruCache<RunKey, TexturePtr, RunKeyHash> runs{kRunCacheBytes};

  // The lambda captures this and reads resolver at call time, so a resolver set later is picked up
  // without rebuilding it.
  Impl() {
    spriteLookup = [this](std::string_view name) -> TexturePtr {
      TexturePtr tex = resolver ? resolver(name) : nullptr;
      if (!tex && missingSprites.emplace(name).second) Log::Warning("text: unknown sprite '{}'", name);
      return tex;
    };
  }

  FontFinder& Finder() {
    if (!finder) finder = MakePlatformFontFinder();
    return *finder;
  }

  const std::string& Language() {
    if (cjkLanguage.empty()) cjkLanguage = SystemCjkLanguage();
    return cjkLanguage;
  }

  // Leaves chainChosen to the callers. The platform finder is reached through Finder() inside the
  // lambda, so it is created only once something needs it.
  void UseChain(std::vector<FontFace> chain, bool findMore) {
    fonts.SetChain(std::move(chain));
    fonts.SetFinder(findMore ? [this](char32_t c, std::string_view lang) { return Finder().FaceFor(c, lang); }
                             : FontSet::Finder{});
    fonts.SetCjkLanguage(Language());
  }

  // Runs before each build. A chain given through SetFontChain has already set the flag, so the
  // platform default never replaces it.
  void EnsureChain() {
    if (chainChosen) return;
    chainChosen = true;
    UseChain(Finder().BaseChain(Language()), true);
  }

  // A failed render returns null without being stored, so the next request for that run tries
  // again.
  TexturePtr Rasterise(const RunRequest& req) {
    RunKey key{std::string(req.text), req.face, req.style, req.pixelSize, req.targetHeight, req.shaping};
    if (TexturePtr* hit = runs.Get(key)) return *hit;
    SDL_Surface* s = fonts.Render(req.face, req.style, req.pixelSize, req.text, req.shaping);
    if (!s) return nullptr;
    // Pictures are only ever shrunk, keeping their proportions: 136 by 128 with a target of 32
    // becomes 34 by 32. The minimum of 1 keeps a very narrow run from rounding to zero width.
    if (req.targetHeight > 0 && req.targetHeight < s->h) {
      int w = std::max(1, static_cast<int>(std::lround(static_cast<double>(s->w) * req.targetHeight / s->h)));
      SDL_Surface* small = DownscaleArea(s, w, req.targetHeight);
      SDL_FreeSurface(s);
      s = small;
      if (!s) return nullptr;
    }
    auto tex = std::make_shared<Texture>(s, "text-run");
    size_t bytes = static_cast<size_t>(tex->width()) * tex->height() * 4;
    return runs.Put(std::move(key), tex, bytes);
  }

  // With rasterise false the context has no callback, so the layout pass measures and breaks lines
  // but emits no quads and draws no runs.
  TextLayout Build(std::string_view text, const TextStyle& style, float wrapWidth, float ppu, bool rasterise) {
    EnsureChain();
    LayoutContext ctx{fonts, spriteLookup, {}};
    if (rasterise) ctx.rasterise = [this](const RunRequest& r) { return Rasterise(r); };
    TextLayout out = BuildTextLayout(ctx, text, style, wrapWidth, ppu);
    if (out.lineHeight == 0 && !reportedNoFont) {
      reportedNoFont = true;
      Log::Error("text: no usable font in the fallback chain ({} faces); text is not drawn", fonts.FaceCount());
    }
    return out;
  }
};

TextEngine& TextEngine::Instance() {
  static TextEngine engine;
  return engine;
}

TextEngine::TextEngine() : _impl(std::make_unique<Impl>()) {}
TextEngine::~TextEngine() = default;

std::vector<FontFace> TextEngine::DefaultChain() {
  Impl& impl = *Instance()._impl;
  return impl.Finder().BaseChain(impl.Language());
}

// The caches must go because run keys hold face indices, which may name other fonts in the new
// chain.
void TextEngine::SetFontChain(std::vector<FontFace> chain, bool findMore) {
  ClearCache();
  _impl->UseChain(std::move(chain), findMore);
  _impl->chainChosen = true;
  _impl->reportedNoFont = false;
}

// An empty string selects the system language, as Language() fills it in again.
void TextEngine::SetCjkLanguage(std::string language) {
  ClearCache();
  _impl->cjkLanguage = std::move(language);
  _impl->fonts.SetCjkLanguage(_impl->Language());
}

const std::string& TextEngine::CjkLanguage() const { return _impl->Language(); }

void TextEngine::SetSpriteResolver(std::function<TexturePtr(std::string_view)> resolver) {
  ClearCache();
  _impl->resolver = std::move(resolver);
  _impl->missingSprites.clear();
}

// The result is shared, so a caller may keep its layout after the cache evicts or clears it.
std::shared_ptr<const TextLayout> TextEngine::Layout(std::string_view text, const TextStyle& style, float wrapWidth,
                                                     float pixelsPerUnit) {
  LayoutKey key{std::string(text), style, wrapWidth, pixelsPerUnit};
  if (auto* hit = _impl->layouts.Get(key)) return *hit;
  auto layout = std::make_shared<const TextLayout>(_impl->Build(text, style, wrapWidth, pixelsPerUnit, true));
  return _impl->layouts.Put(std::move(key), std::move(layout));
}

// The width is that of the unwrapped text, while the height counts wrapped lines. Text 300 units
// wide that breaks into two lines of 20 at a wrap width of 200, with line spacing 1, gives 300 by
// 40.
Vec2 TextEngine::PreferredSize(std::string_view text, const TextStyle& style, float wrapWidth) {
  LayoutKey key{std::string(text), style, wrapWidth, 0};
  if (Vec2* hit = _impl->preferred.Get(key)) return *hit;
  Vec2 size = _impl->Build(text, style, 0, 1, false).size;
  if (style.wrap && wrapWidth > 0) size.y = _impl->Build(text, style, wrapWidth, 1, false).size.y;
  return _impl->preferred.Put(std::move(key), size);
}

void TextEngine::ClearCache() {
  _impl->layouts.Clear();
  _impl->preferred.Clear();
  _impl->runs.Clear();
}

}  // namespace engine
