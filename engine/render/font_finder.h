#pragma once
// Where the text engine's fonts come from. A finder gives the chain to start with and, when a
// text needs a character that chain lacks, one more face that has it. The desktop asks the
// system's font configuration; the browser build walks a fixed list of files shipped with it.
// Which variant is built is chosen per platform in engine/render/CMakeLists.txt.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/text.h"

namespace engine {

class FontFinder {
 public:
  virtual ~FontFinder() = default;
  // The starting chain, in this order: the main text face (with its styled files), a CJK face
  // for `cjkLanguage`, colour emoji. Faces the platform does not have are left out.
  virtual std::vector<FontFace> BaseChain(std::string_view cjkLanguage) = 0;
  // A face that draws `c`, chosen for text in `language` (a BCP 47 tag such as "ja"; empty:
  // any). nullopt when no font has it.
  virtual std::optional<FontFace> FaceFor(char32_t c, std::string_view language) = 0;
};

// The finder of this platform's build.
std::unique_ptr<FontFinder> MakePlatformFontFinder();

// A fixed ordered list of font files: the base chain is the list itself (those that exist),
// and nothing more is found on demand. Used by the browser build, which ships its fonts.
class FileListFontFinder : public FontFinder {
 public:
  explicit FileListFontFinder(std::vector<FontFace> files) : _files(std::move(files)) {}
  std::vector<FontFace> BaseChain(std::string_view cjkLanguage) override;
  std::optional<FontFace> FaceFor(char32_t c, std::string_view language) override;

 private:
  std::vector<FontFace> _files;
};

// The language Han characters are drawn for when the text itself does not tell (kana means
// Japanese, hangul Korean): "ja", "ko", "zh-tw" or "zh-cn", from the user's preferred locales;
// "zh-cn" when none of them is a CJK language.
std::string SystemCjkLanguage();
// The language a text's CJK characters are drawn for: "ja" when it holds kana, "ko" when it
// holds hangul, else `fallback`.
std::string_view CjkLanguageOf(std::u32string_view text, std::string_view fallback);
// Characters drawn differently per CJK language (Han, kana, hangul, CJK punctuation and
// full-width forms).
bool IsCjk(char32_t c);

}  // namespace engine
