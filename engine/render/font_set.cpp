/*
 * Chooses the face that draws a character, opens fonts lazily, and measures and renders runs with
 * them. FaceFor tries the language's faces, then any bitmap or outline preference, then the chain
 * in order, and asks the finder last; a face found that way is appended, so earlier face indices
 * stay valid until SetChain. Font access goes through Open, whose cache also remembers failures.
 * Script and direction are settings on the shared TTF_Font, so MeasurePx and Render both obtain it
 * through Shaped just before use.
 */
#include "engine/render/font_set.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/render/font_finder.h"
#include "engine/render/surface_ops.h"

namespace engine {
namespace {
// A full measure cache is emptied outright, which bounds its memory without tracking what was used
// last.
constexpr size_t kMeasureCacheLimit = 32768;
}  // namespace

FontSet::~FontSet() {
  // Fonts have to be closed while SDL2_ttf is still running, so this comes before TTF_Quit.
  SetChain({});
  if (_ttfStarted) TTF_Quit();
}

bool FontSet::EnsureTtf() {
  if (_ttfStarted) return true;
  // A failed start is remembered, so it is neither retried nor logged again for each font.
  if (_ttfFailed) return false;
  if (TTF_Init() != 0) {
    Log::Error("text: cannot start the font rasteriser: {}", TTF_GetError());
    _ttfFailed = true;
    return false;
  }
  _ttfStarted = true;
  return true;
}

void FontSet::SetChain(std::vector<FontFace> chain) {
  for (auto& [key, o] : _open)
    if (o.font) TTF_CloseFont(o.font);
  // These caches are keyed by face index or hold results of the old chain, so they must go
  // together with it. _languages may stay, as its numbers do not depend on the chain.
  _open.clear();
  _firstFace.clear();
  _provides.clear();
  _measured.clear();
  _reported.clear();
  _languageFace.clear();
  _faces = std::move(chain);
}

void FontSet::SetFinder(Finder finder) {
  _finder = std::move(finder);
  // Both caches may hold -1 from the previous finder, which would keep the new one from being
  // asked. _provides depends only on the faces and remains valid.
  _firstFace.clear();
  _languageFace.clear();
}

// Returns the index of the found face, or -1 when it does not provide `c` after all. A face
// already in the chain under the same path, index and language is not added twice.
int FontSet::Adopt(const FontFace& found, char32_t c) {
  for (int f = 0; f < FaceCount(); ++f)
    if (_faces[f].path == found.path && _faces[f].faceIndex == found.faceIndex &&
        _faces[f].language == found.language)
      return Provides(f, c) ? f : -1;
  // Growing the vector may move the faces, which invalidates references obtained from Face().
  _faces.push_back(found);
  int f = FaceCount() - 1;
  if (Provides(f, c)) return f;
  return -1;
}

int FontSet::LanguageFace(char32_t c, std::string_view language) {
  size_t lang = 0;
  while (lang < _languages.size() && _languages[lang] != language) ++lang;
  if (lang == _languages.size()) _languages.emplace_back(language);
  // The language's number sits above the 32-bit character: number 1 with U+4E00 gives 0x100004E00.
  const uint64_t key = (static_cast<uint64_t>(lang) << 32) | c;
  auto it = _languageFace.find(key);
  if (it != _languageFace.end()) return it->second;
  int found = -1;
  for (int f = 0; f < FaceCount() && found < 0; ++f)
    if (_faces[f].language == language && Provides(f, c)) found = f;
  if (found < 0 && _finder)
    if (std::optional<FontFace> more = _finder(c, language)) {
      // Tagging the face lets the loop above find it for the language's next character without
      // asking the finder again.
      if (more->language.empty()) more->language = std::string(language);
      found = Adopt(*more, c);
    }
  _languageFace.emplace(key, found);
  return found;
}

uint64_t FontSet::Key(int face, int style, int pixelSize) {
  // Size fills the low 32 bits, style starts at bit 32 and face at bit 40: face 2, bold, 32 pixels
  // gives 0x20100000020.
  return (static_cast<uint64_t>(face) << 40) | (static_cast<uint64_t>(style) << 32) | static_cast<uint32_t>(pixelSize);
}

TTF_Font* FontSet::OpenBitmap(const FontFace& f) {
  // For a bitmap font SDL2_ttf reads the size as the index of a strike (clamped to the ones
  // the file has): take the strike whose height is closest to the requested pixel size.
  TTF_Font* best = nullptr;
  int bestDiff = 0, lastHeight = -1;
  for (int strike = 0; strike < 16; ++strike) {
    TTF_Font* font = TTF_OpenFontIndex(f.path.c_str(), strike, f.faceIndex);
    if (!font) break;
    int h = TTF_FontHeight(font);
    if (h == lastHeight) {  // clamped: no more strikes
      TTF_CloseFont(font);
      break;
    }
    lastHeight = h;
    int diff = std::abs(h - f.fixedPixelSize);
    // With a wanted size of 109 and strikes 64 and 128 high, the differences are 45 and 19, so the
    // second replaces the first. On a tie the earlier strike stays. Every font not kept is closed.
    if (!best || diff < bestDiff) {
      if (best) TTF_CloseFont(best);
      best = font;
      bestDiff = diff;
    } else {
      TTF_CloseFont(font);
    }
  }
  return best;
}

// The returned reference survives later opens, since unordered_map does not move its elements, but
// not SetChain.
const FontSet::Opened& FontSet::Open(int face, int style, int pixelSize) {
  const FontFace& f = _faces[face];
  // A bitmap face ignores both values, so all requests for it share one cache entry. For other
  // faces the next line raises a size of zero or less to 1.
  if (f.fixedPixelSize > 0) style = 0, pixelSize = 0;
  pixelSize = pixelSize > 0 || f.fixedPixelSize > 0 ? pixelSize : 1;
  uint64_t key = Key(face, style, pixelSize);
  auto it = _open.find(key);
  if (it != _open.end()) return it->second;

  Opened o;
  if (EnsureTtf()) {
    if (f.fixedPixelSize > 0) {
      o.font = OpenBitmap(f);
      if (!o.font && _reported.insert(f.path).second)
        Log::Error("text: cannot open font '{}': {}", f.path, TTF_GetError());
    } else {
      // A styled file when the face has one; whatever it lacks is synthesised.
      bool bold = style & kStyleBold, italic = style & kStyleItalic;
      std::string path = f.path;
      // The style bits still to be synthesised. Bold italic (3) with only a bold file opens that
      // file and leaves 3 & ~1 = 2, so just the italic is synthesised.
      int synth = style;
      if (bold && italic && !f.boldItalicPath.empty()) path = f.boldItalicPath, synth = 0;
      else if (bold && !f.boldPath.empty()) path = f.boldPath, synth = style & ~kStyleBold;
      else if (italic && !f.italicPath.empty()) path = f.italicPath, synth = style & ~kStyleItalic;
      o.font = TTF_OpenFontIndex(path.c_str(), pixelSize, f.faceIndex);
      // An unreadable styled file falls back to the regular one with the whole style synthesised.
      // The error is logged first because the next open may overwrite TTF_GetError.
      if (!o.font && path != f.path) {
        if (_reported.insert(path).second) Log::Error("text: cannot open font '{}': {}", path, TTF_GetError());
        o.font = TTF_OpenFontIndex(f.path.c_str(), pixelSize, f.faceIndex);
        synth = style;
      }
      if (!o.font && _reported.insert(f.path).second)
        Log::Error("text: cannot open font '{}' (face {}): {}", f.path, f.faceIndex, TTF_GetError());
      if (o.font) {
        int ttfStyle = ((synth & kStyleBold) ? TTF_STYLE_BOLD : 0) | ((synth & kStyleItalic) ? TTF_STYLE_ITALIC : 0);
        TTF_SetFontStyle(o.font, ttfStyle);
      }
    }
    if (o.font) o.metrics = {TTF_FontAscent(o.font), TTF_FontHeight(o.font), TTF_FontLineSkip(o.font)};
  }
  // Stored even when the font is null, so a file that failed is not opened again for the same key.
  return _open.emplace(key, o).first->second;
}

TTF_Font* FontSet::Get(int face, int style, int pixelSize) {
  if (face < 0 || face >= FaceCount()) return nullptr;
  return Open(face, style, pixelSize).font;
}

FaceMetrics FontSet::Metrics(int face, int style, int pixelSize) {
  if (face < 0 || face >= FaceCount()) return {};
  return Open(face, style, pixelSize).metrics;
}

bool FontSet::Provides(int face, char32_t c) {
  uint64_t key = (static_cast<uint64_t>(face) << 32) | c;
  auto it = _provides.find(key);
  if (it != _provides.end()) return it->second;
  // A face that cannot be opened counts as providing nothing, which makes the searches skip it.
  TTF_Font* probe = Get(face, 0, kProbePixelSize);
  bool has = probe && TTF_GlyphIsProvided32(probe, c) != 0;
  _provides.emplace(key, has);
  return has;
}

int FontSet::FaceFor(char32_t c, bool preferBitmap, bool avoidBitmap, std::string_view language) {
  // 0x1100 is the lowest code point IsCjk accepts, so the comparison spares Latin and similar text
  // the range checks. If no face of the language has the character, the general search below still
  // runs.
  if (c >= 0x1100 && !language.empty() && IsCjk(c)) {
    int f = LanguageFace(c, language);
    if (f >= 0) return f;
  }
  // Both preferences are handled before the _firstFace lookup, whose key is the character alone.
  // Neither is binding: when no face of the wanted kind has the character, the plain chain order
  // decides.
  if (preferBitmap) {
    for (int f = 0; f < FaceCount(); ++f)
      if (IsBitmap(f) && Provides(f, c)) return f;
  }
  if (avoidBitmap) {
    for (int f = 0; f < FaceCount(); ++f)
      if (!IsBitmap(f) && Provides(f, c)) return f;
  }
  auto it = _firstFace.find(c);
  if (it != _firstFace.end()) return it->second;
  int found = -1;
  for (int f = 0; f < FaceCount() && found < 0; ++f)
    if (Provides(f, c)) found = f;
  if (found < 0 && _finder)
    if (std::optional<FontFace> more = _finder(c, {})) found = Adopt(*more, c);
  // -1 is cached as well, so the finder is asked once per character until the chain or finder is
  // replaced.
  _firstFace.emplace(c, found);
  return found;
}

TTF_Font* FontSet::Shaped(int face, int style, int pixelSize, Shaping shaping) {
  if (face < 0 || face >= FaceCount()) return nullptr;
  // Open hands out a const entry, but its shaping must be updated along with the font's settings,
  // or the comparison below would trust a stale value.
  Opened& o = const_cast<Opened&>(Open(face, style, pixelSize));
  if (o.font && !(o.shaping == shaping)) {
    char tag[5] = "Zzzz";  // unknown: the shaper guesses the script from the text
    // Unpacks the tag from the highest byte down: 0x41726162 becomes "Arab".
    if (shaping.script)
      for (int i = 0; i < 4; ++i) tag[i] = static_cast<char>((shaping.script >> (24 - 8 * i)) & 0xFF);
    TTF_SetFontScriptName(o.font, tag);
    TTF_SetFontDirection(o.font, shaping.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    o.shaping = shaping;
  }
  return o.font;
}

int FontSet::MeasurePx(int face, int style, int pixelSize, std::string_view text, Shaping shaping) {
  if (text.empty()) return 0;
  if (face < 0 || face >= FaceCount()) return 0;
  std::string key;
  key.reserve(text.size() + 20);
  key.append(text);
  key.push_back('\0');
  // Bitmap faces enter as style 0 and size 0, as in Open, so the same text is measured once for
  // all sizes.
  for (int v : {face, IsBitmap(face) ? 0 : style, IsBitmap(face) ? 0 : pixelSize})
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
  if (!(shaping == Shaping{}))  // runs texts never hold U+0000, so the longer key cannot collide
    for (int v : {static_cast<int>(shaping.script), shaping.rtl ? 1 : 0})
      key.append(reinterpret_cast<const char*>(&v), sizeof v);
  auto it = _measured.find(key);
  if (it != _measured.end()) return it->second;
  TTF_Font* font = Shaped(face, style, pixelSize, shaping);
  // Nothing is cached for a missing font, whereas a failed measurement below is stored as width 0.
  if (!font) return 0;
  int w = 0, h = 0;
  // A string_view need not end in a zero byte, which SDL2_ttf requires.
  std::string zeroTerminated(text);
  if (TTF_SizeUTF8(font, zeroTerminated.c_str(), &w, &h) != 0) w = 0;
  if (_measured.size() >= kMeasureCacheLimit) _measured.clear();
  _measured.emplace(std::move(key), w);
  return w;
}

SDL_Surface* FontSet::Render(int face, int style, int pixelSize, std::string_view text, Shaping shaping) {
  TTF_Font* font = Shaped(face, style, pixelSize, shaping);
  // Shaped returns null for a face out of range, so the _faces lookup in the error message below
  // is within bounds.
  if (!font || text.empty()) return nullptr;
  std::string zeroTerminated(text);
  // White leaves the colour to the vertices, whose colour is multiplied with the texel.
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, zeroTerminated.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) {
    Log::Error("text: cannot render a {}-byte run with '{}': {}", text.size(), _faces[face].path, TTF_GetError());
    return nullptr;
  }
  return ConvertToRgba32(s, true);
}

}  // namespace engine
