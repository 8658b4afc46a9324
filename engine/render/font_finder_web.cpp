// The browser build's fonts: files shipped with the app, tried in this order.
#include <cstdlib>
#include <string>

#include "engine/render/font_finder.h"

namespace engine {

std::unique_ptr<FontFinder> MakePlatformFontFinder() {
  const char* env = std::getenv("SOLVANE_FONT_DIR");
  const std::string dir = std::string(env && *env ? env : "/fonts") + "/";
  // An empty name must stay empty: with the folder prepended it would become "/fonts/" and no
  // longer mean that the face lacks the style.
  auto f = [&](const char* name) { return name[0] ? dir + name : std::string(); };
  auto face = [&](const char* path, int index, const char* language, const char* bold, const char* italic,
                  const char* boldItalic) {
    FontFace ff;
    ff.path = f(path);
    ff.faceIndex = index;
    ff.boldPath = f(bold);
    ff.italicPath = f(italic);
    ff.boldItalicPath = f(boldItalic);
    ff.language = language;
    return ff;
  };
  // Order matters, since without a language the first face that has a character draws it: Han then
  // comes from the "zh-cn" entry. The same collection is listed again under other indices so that
  // a lookup by language reaches the "ja", "ko" and "zh-tw" faces.
  std::vector<FontFace> files = {
      face("NotoSans-Regular.ttf", 0, "", "NotoSans-Bold.ttf", "NotoSans-Italic.ttf", "NotoSans-BoldItalic.ttf"),
      face("NotoSansCJK-Regular.ttc", 2, "zh-cn", "NotoSansCJK-Bold.ttc", "", ""),
      face("NotoColorEmoji.ttf", 0, "", "", "", ""),
      face("NotoSansCJK-Regular.ttc", 0, "ja", "NotoSansCJK-Bold.ttc", "", ""),
      face("NotoSansCJK-Regular.ttc", 1, "ko", "NotoSansCJK-Bold.ttc", "", ""),
      face("NotoSansCJK-Regular.ttc", 3, "zh-tw", "NotoSansCJK-Bold.ttc", "", ""),
      face("NotoSansArabic-Regular.ttf", 0, "", "NotoSansArabic-Bold.ttf", "", ""),
      face("NotoSansHebrew-Regular.ttf", 0, "", "NotoSansHebrew-Bold.ttf", "", ""),
      face("NotoSansDevanagari-Regular.ttf", 0, "", "NotoSansDevanagari-Bold.ttf", "", ""),
      face("NotoSansThai-Regular.ttf", 0, "", "NotoSansThai-Bold.ttf", "", ""),
  };
  // Index 2 is the emoji entry above, so this must follow it if the list is reordered. A value
  // above zero is also what makes FontSet treat the face as a bitmap font.
  files[2].fixedPixelSize = 109;  // the emoji font's bitmap strike
  return std::make_unique<FileListFontFinder>(std::move(files));
}

}  // namespace engine
