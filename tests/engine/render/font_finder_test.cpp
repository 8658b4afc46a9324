// The browser build's font finder: a fixed ordered list of shipped files, of which the chain
// keeps those present, in order, with styled files it lacks cleared (those styles are
// synthesised), and it finds nothing more on demand.
#include <gtest/gtest.h>

#include "engine/render/font_finder.h"

using namespace engine;

TEST(FileListFontFinder, KeepsThePresentFilesInOrderAndClearsMissingStyles) {
  const std::string noto = "/usr/share/fonts/truetype/noto/";
  FontFace sans;
  sans.path = noto + "NotoSans-Regular.ttf";
  sans.boldPath = noto + "NotoSans-Bold.ttf";
  sans.italicPath = "/nonexistent/NotoSans-Italic.ttf";
  FontFace gone;
  gone.path = "/nonexistent/NotoSansArabic-Regular.ttf";
  FontFace hebrew;
  hebrew.path = noto + "NotoSansHebrew-Regular.ttf";
  hebrew.language = "he";
  FileListFontFinder finder({sans, gone, hebrew});

  std::vector<FontFace> chain = finder.BaseChain("ja");
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0].path, sans.path);
  EXPECT_EQ(chain[0].boldPath, sans.boldPath);
  EXPECT_EQ(chain[0].italicPath, "") << "a missing styled file is synthesised, not opened";
  EXPECT_EQ(chain[1].path, hebrew.path);
  EXPECT_EQ(chain[1].language, "he");
  EXPECT_FALSE(finder.FaceFor(U'ש', "").has_value());
}

TEST(CjkLanguage, KanaMeansJapaneseHangulKoreanAndHanAloneTheFallback) {
  struct Case {
    std::u32string text;
    const char* want;
  } cases[] = {
      {U"今日", "zh-tw"},         {U"今日は", "ja"},   {U"カタカナ", "ja"},  {U"한국어 漢字", "ko"},
      {U"漢字とハングル한", "ja"}, {U"Hello", "zh-tw"}, {U"ｶﾀｶﾅ", "ja"},
  };
  for (const Case& c : cases) EXPECT_EQ(CjkLanguageOf(c.text, "zh-tw"), c.want);
}
