// The desktop's fonts: asked from fontconfig, by family for the starting chain and by the
// characters (and language) a text needs for everything else.
#include <fontconfig/fontconfig.h>

#include <string>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/render/font_finder.h"

namespace engine {
namespace {

// The families the app is drawn in when the system has them; fontconfig's generic families
// stand in for any it lacks.
const std::vector<std::string> kTextFamilies = {"Noto Sans", "sans-serif"};
const std::vector<std::string> kEmojiFamilies = {"Noto Color Emoji", "emoji"};
const std::vector<std::string> kAnyFamily = {"sans-serif"};
// Required of the CJK face in BaseChain, so a font that merely ranks first for sans-serif but has
// no Han characters is passed over.
constexpr char32_t kHanProbe = 0x4E00;

// What Match reads out of a fontconfig pattern. The strings are copies, because the pattern is
// destroyed before Match returns.
struct Found {
  std::string path, family;
  int index = 0, weight = 0, slant = 0, pixelSize = 0;
  bool outline = true;
};

class FontconfigFinder : public FontFinder {
 public:
  // The configuration loaded here belongs to this finder and is destroyed with it. When it is
  // null, BaseChain returns an empty chain and FaceFor finds nothing.
  FontconfigFinder() : _config(FcInitLoadConfigAndFonts()) {
    if (!_config) Log::Error("text: fontconfig cannot load its configuration; only the main font is found");
  }
  ~FontconfigFinder() override {
    if (_config) FcConfigDestroy(_config);
  }

  std::vector<FontFace> BaseChain(std::string_view cjkLanguage) override {
    std::vector<FontFace> chain;
    if (!_config) return chain;
    if (auto text = Match(kTextFamilies, {}, 0, false)) chain.push_back(WithStyles(*text, {}));
    if (auto cjk = Match(kAnyFamily, cjkLanguage, kHanProbe, false)) chain.push_back(WithStyles(*cjk, cjkLanguage));
    if (auto emoji = Match(kEmojiFamilies, {}, 0, true)) {
      FontFace f;
      f.path = emoji->path;
      f.faceIndex = emoji->index;
      // 0 marks a scalable face, so a bitmap font gets at least 1 even when fontconfig reports no
      // pixel size.
      f.fixedPixelSize = emoji->outline ? 0 : std::max(1, emoji->pixelSize);
      chain.push_back(std::move(f));
    }
    return chain;
  }

  std::optional<FontFace> FaceFor(char32_t c, std::string_view language) override {
    if (!_config) return std::nullopt;
    // The code point in decimal, then the language: U+3042 for "ja" is stored as "12354/ja".
    std::string key = std::to_string(static_cast<uint32_t>(c)) + '/' + std::string(language);
    auto it = _asked.find(key);
    if (it != _asked.end()) return it->second;
    std::optional<FontFace> face;
    if (auto f = Match(kAnyFamily, language, c, false)) face = WithStyles(*f, language);
    // A miss is stored too, so a character no font has costs one font sort per language, not one
    // per lookup.
    _asked.emplace(std::move(key), face);
    return face;
  }

 private:
  // The best font for the families, language and character given; with
  // `c` set only a font that really has it.
  std::optional<Found> Match(const std::vector<std::string>& families, std::string_view language, char32_t c,
                             bool color, int weight = FC_WEIGHT_REGULAR, int slant = FC_SLANT_ROMAN) {
    FcPattern* p = FcPatternCreate();
    // Families are added in order of preference; fontconfig ranks fonts matching an earlier one
    // higher.
    for (const std::string& fam : families)
      FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
    if (!language.empty())
      FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(std::string(language).c_str()));
    FcCharSet* cs = nullptr;
    if (c) {
      cs = FcCharSetCreate();
      FcCharSetAddChar(cs, c);
      FcPatternAddCharSet(p, FC_CHARSET, cs);
    }
    if (color) FcPatternAddBool(p, FC_COLOR, FcTrue);
    FcPatternAddInteger(p, FC_WEIGHT, weight);
    FcPatternAddInteger(p, FC_SLANT, slant);
    // Fontconfig expects both substitutions before a sort: the user's configuration rules first,
    // then defaults for whatever is still unset.
    FcConfigSubstitute(_config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    std::optional<Found> out;
    FcResult result;
    // A full sort rather than a single best match, because the best-ranked font may lack the
    // character and the loop must be able to move on. FcFalse keeps fonts that add no new coverage
    // in the list.
    FcFontSet* set = FcFontSort(_config, p, FcFalse, nullptr, &result);
    for (int i = 0; set && i < set->nfont && !out; ++i) {
      FcPattern* font = set->fonts[i];
      if (c) {
        FcCharSet* has = nullptr;
        // The character set returned here still belongs to the font's pattern and must not be
        // destroyed.
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, c)) continue;
      }
      FcChar8* file = nullptr;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      Found f;
      f.path = reinterpret_cast<const char*>(file);
      FcChar8* family = nullptr;
      if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) f.family = reinterpret_cast<const char*>(family);
      FcPatternGetInteger(font, FC_INDEX, 0, &f.index);
      FcPatternGetInteger(font, FC_WEIGHT, 0, &f.weight);
      FcPatternGetInteger(font, FC_SLANT, 0, &f.slant);
      double px = 0;
      if (FcPatternGetDouble(font, FC_PIXEL_SIZE, 0, &px) == FcResultMatch) f.pixelSize = static_cast<int>(px);
      FcBool outline = FcTrue;
      FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
      f.outline = outline != FcFalse;
      out = std::move(f);
    }
    if (set) FcFontSetDestroy(set);
    // The pattern holds its own reference to the character set, so the one created here has to be
    // released separately.
    if (cs) FcCharSetDestroy(cs);
    FcPatternDestroy(p);
    return out;
  }

  // The face with the bold, italic and bold-italic files of its family, where the system has
  // them (a style without one is synthesised).
  FontFace WithStyles(const Found& regular, std::string_view language) {
    FontFace face;
    face.path = regular.path;
    face.faceIndex = regular.index;
    face.language = std::string(language);
    auto styled = [&](int weight, int slant) -> std::string {
      auto f = Match({regular.family}, language, 0, false, weight, slant);
      if (!f || f->family != regular.family || f->index != regular.index) return "";
      if (f->path == regular.path) return "";
      if (weight >= FC_WEIGHT_BOLD && f->weight < FC_WEIGHT_DEMIBOLD) return "";
      if (slant != FC_SLANT_ROMAN && f->slant == FC_SLANT_ROMAN) return "";
      return f->path;
    };
    face.boldPath = styled(FC_WEIGHT_BOLD, FC_SLANT_ROMAN);
    face.italicPath = styled(FC_WEIGHT_REGULAR, FC_SLANT_ITALIC);
    face.boldItalicPath = styled(FC_WEIGHT_BOLD, FC_SLANT_ITALIC);
    return face;
  }

  FcConfig* _config = nullptr;
  // Answers of FaceFor, misses included, kept for the life of the finder.
  std::unordered_map<std::string, std::optional<FontFace>> _asked;
};

}  // namespace

std::unique_ptr<FontFinder> MakePlatformFontFinder() { return std::make_unique<FontconfigFinder>(); }

}  // namespace engine
