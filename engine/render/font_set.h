#pragma once
// The fonts of the fallback chain, opened on demand: one TTF_Font per (face, style, pixel
// size), kept open until the chain changes. Also answers which face draws a character (asking
// a finder for one more face when the chain has none), and measures and renders runs shaped
// for their script and direction. Main thread only. SDL2_ttf is initialised on first use.
#include <cstdint>
#include <functional>
#include <optional>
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

// How a run is shaped: its script (an ISO 15924 tag packed as HarfBuzz does, 0: the shaper
// guesses from the text) and its direction.
struct Shaping {
  uint32_t script = 0;
  bool rtl = false;
  bool operator==(const Shaping&) const = default;
};

// Vertical metrics of a face at one pixel size.
struct FaceMetrics {
  int ascent = 0, height = 0, lineSkip = 0;
};

class FontSet {
 public:
  static constexpr int kProbePixelSize = 32;  // coverage checks; glyph coverage does not depend on size

  // Another face for a character in a language (empty: any), or nullopt.
  using Finder = std::function<std::optional<FontFace>(char32_t, std::string_view)>;

  FontSet() = default;
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // Replaces the chain and closes every font of the old one.
  void SetChain(std::vector<FontFace> chain);
  // Consulted for a character no face of the chain has; the face found joins the chain.
  void SetFinder(Finder finder);
  // The language CJK characters are drawn for when the text does not tell.
  void SetCjkLanguage(std::string language) { _cjkLanguage = std::move(language); }
  const std::string& CjkLanguage() const { return _cjkLanguage; }
  int FaceCount() const { return static_cast<int>(_faces.size()); }
  const FontFace& Face(int face) const { return _faces[face]; }
  // A fixed-size bitmap face (colour emoji): ignores style and pixel size.
  bool IsBitmap(int face) const { return _faces[face].fixedPixelSize > 0; }

  // The first face providing `c`, or -1 when none does. `preferBitmap` (after U+FE0F) picks
  // a bitmap face that has it first; `avoidBitmap` (after U+FE0E) skips bitmap faces. A CJK
  // character with a `language` takes the first face of that language that has it.
  int FaceFor(char32_t c, bool preferBitmap = false, bool avoidBitmap = false, std::string_view language = {});
  bool Provides(int face, char32_t c);

  // Whether the face's file opens at all.
  bool Usable(int face) { return Get(face, 0, kProbePixelSize) != nullptr; }
  // The font for a face at a style and pixel size; nullptr (logged once per file) when it
  // cannot be opened.
  TTF_Font* Get(int face, int style, int pixelSize);
  FaceMetrics Metrics(int face, int style, int pixelSize);
  // Width in pixels of `text` (valid UTF-8) set in that font; 0 when the font is missing.
  int MeasurePx(int face, int style, int pixelSize, std::string_view text, Shaping shaping = {});
  // Renders white text (colour for bitmap faces) as a new RGBA32 surface; nullptr on failure.
  // Right-to-left text is given in logical order and comes out in visual order.
  SDL_Surface* Render(int face, int style, int pixelSize, std::string_view text, Shaping shaping = {});

 private:
  struct Opened {
    TTF_Font* font = nullptr;
    FaceMetrics metrics;
    Shaping shaping;  // what the font is set to shape
  };
  static uint64_t Key(int face, int style, int pixelSize);
  const Opened& Open(int face, int style, int pixelSize);
  TTF_Font* OpenBitmap(const FontFace& f);
  TTF_Font* Shaped(int face, int style, int pixelSize, Shaping shaping);
  int Adopt(const FontFace& found, char32_t c);
  int LanguageFace(char32_t c, std::string_view language);
  bool EnsureTtf();

  std::vector<FontFace> _faces;
  std::unordered_map<uint64_t, Opened> _open;
  std::unordered_map<char32_t, int> _firstFace;  // first-provider cache
  std::unordered_map<uint64_t, bool> _provides;   // (face, char) → glyph present
  std::unordered_map<std::string, int> _measured; // measure cache
  std::unordered_set<std::string> _reported;      // files already logged as unusable
  std::vector<std::string> _languages;               // languages asked for, by number
  std::unordered_map<uint64_t, int> _languageFace;    // (language number, char) → face
  Finder _finder;
  std::string _cjkLanguage;
  bool _ttfStarted = false;
  bool _ttfFailed = false;
};

}  // namespace engine
