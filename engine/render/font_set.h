#pragma once
// The fonts of the fallback chain, opened on demand: one TTF_Font per (face, style, pixel
// size), kept open until the chain changes. Also answers which face draws a character and
// measures runs. Main thread only. SDL2_ttf is initialised on first use.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/render/text.h"

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace engine {

enum FontStyleBits : int { kStyleBold = 1, kStyleItalic = 2 };

// Vertical metrics of a face at one pixel size.
struct FaceMetrics {
  int ascent = 0, height = 0, lineSkip = 0;
};

class FontSet {
 public:
  static constexpr int kProbePixelSize = 32;  // coverage checks; glyph coverage does not depend on size

  FontSet() = default;
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // Replaces the chain and closes every font of the old one.
  void SetChain(std::vector<FontFace> chain);
  int FaceCount() const { return static_cast<int>(_faces.size()); }
  // A fixed-size bitmap face (colour emoji): ignores style and pixel size.
  bool IsBitmap(int face) const { return _faces[face].fixedPixelSize > 0; }

  // The first face providing `c`, or -1 when none does. `preferBitmap` (after U+FE0F) picks
  // a bitmap face that has it first; `avoidBitmap` (after U+FE0E) skips bitmap faces.
  int FaceFor(char32_t c, bool preferBitmap = false, bool avoidBitmap = false);
  bool Provides(int face, char32_t c);

  // Whether the face's file opens at all.
  bool Usable(int face) { return Get(face, 0, kProbePixelSize) != nullptr; }
  // The font for a face at a style and pixel size; nullptr (logged once per file) when it
  // cannot be opened.
  TTF_Font* Get(int face, int style, int pixelSize);
  FaceMetrics Metrics(int face, int style, int pixelSize);
  // Width in pixels of `text` (valid UTF-8) set in that font; 0 when the font is missing.
  int MeasurePx(int face, int style, int pixelSize, std::string_view text);
  // Renders white text (colour for bitmap faces) as a new RGBA32 surface; nullptr on failure.
  SDL_Surface* Render(int face, int style, int pixelSize, std::string_view text);

 private:
  struct Opened {
    TTF_Font* font = nullptr;
    FaceMetrics metrics;
  };
  static uint64_t Key(int face, int style, int pixelSize);
  const Opened& Open(int face, int style, int pixelSize);
  TTF_Font* OpenBitmap(const FontFace& f);
  bool EnsureTtf();

  std::vector<FontFace> _faces;
  std::unordered_map<uint64_t, Opened> _open;
  std::unordered_map<char32_t, int> _firstFace;  // first-provider cache
  std::unordered_map<uint64_t, bool> _provides;   // (face, char) → glyph present
  std::unordered_map<std::string, int> _measured; // measure cache
  std::unordered_set<std::string> _reported;      // files already logged as unusable
  bool _ttfStarted = false;
  bool _ttfFailed = false;
};

}  // namespace engine
