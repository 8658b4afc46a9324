// Text in other scripts as the desktop draws it: every sample finds a face through the system's
// font configuration (no missing-glyph boxes), each run is shaped as HarfBuzz's own command
// line tools shape it (same glyphs, same advances, same picture left to right), mixed
// left-to-right / right-to-left lines come out in bidirectional order, right-to-left
// paragraphs start at the right edge, and Japanese Han characters take the Japanese face.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/render/font_finder.h"
#include "engine/render/font_set.h"
#include "engine/render/text.h"
#include "engine/render/text_layout.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kPx = 40;

struct DrawnRun {
  RunRequest req;
  std::string text;  // req.text points into the layout's own storage
  TexturePtr texture;
};

// Lays text out over the platform's fonts and keeps every run it rasterises.
struct Drawn {
  TextLayout layout;
  std::vector<DrawnRun> runs;
  const DrawnRun* Holding(const std::string& piece) const {
    for (const DrawnRun& r : runs)
      if (r.text.find(piece) != std::string::npos) return &r;
    return nullptr;
  }
  // Where the run holding `piece` is drawn (its quad's left edge), or NAN.
  float XOf(const std::string& piece) const {
    const DrawnRun* r = Holding(piece);
    for (const TextQuad& q : layout.quads)
      if (r && q.texture == r->texture) return q.rect.x;
    return NAN;
  }
};

class ScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    finder = MakePlatformFontFinder();
    fonts.SetChain(finder->BaseChain("zh-cn"));
    fonts.SetFinder([this](char32_t c, std::string_view lang) { return finder->FaceFor(c, lang); });
    fonts.SetCjkLanguage("zh-cn");
    dir = fs::temp_directory_path() / ("solvane-scripts-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  Drawn Draw(const std::string& text, HAlign align = HAlign::Left, float box = 0) {
    Drawn d;
    std::function<TexturePtr(std::string_view)> noSprites;
    LayoutContext ctx{fonts, noSprites, {}};
    ctx.rasterise = [&](const RunRequest& r) -> TexturePtr {
      SDL_Surface* s = fonts.Render(r.face, r.style, r.pixelSize, r.text, r.shaping);
      if (!s) return nullptr;
      DrawnRun run{r, std::string(r.text), std::make_shared<Texture>(s, "run")};
      d.runs.push_back(run);
      return run.texture;
    };
    TextStyle style;
    style.fontSize = kPx;
    style.hAlign = align;
    style.richText = false;
    d.layout = BuildTextLayout(ctx, text, style, box, 1);
    return d;
  }

  static std::string Tag(uint32_t script) {
    if (!script) return "";
    std::string t;
    for (int i = 0; i < 4; ++i) t.push_back(static_cast<char>((script >> (24 - 8 * i)) & 0xFF));
    return t;
  }

  // HarfBuzz's shaping of a run: glyph ids and advances in pixels, from hb-shape.
  std::string ShapeArgs(const DrawnRun& r) {
    const FontFace& f = fonts.Face(r.req.face);
    std::string args = "--font-file='" + f.path + "' --face-index=" + std::to_string(f.faceIndex) +
                       " --font-size=" + std::to_string(r.req.pixelSize) +
                       " --direction=" + (r.req.shaping.rtl ? "rtl" : "ltr");
    if (r.req.shaping.script) args += " --script=" + Tag(r.req.shaping.script);
    std::FILE* t = std::fopen((dir / "text.txt").c_str(), "w");
    std::fputs(r.text.c_str(), t);
    std::fclose(t);
    return args + " --text-file='" + (dir / "text.txt").string() + "'";
  }

  struct Shaped {
    std::vector<int> glyphs;
    int advance = 0;
  };
  Shaped HbShape(const DrawnRun& r) {
    std::string cmd = "hb-shape --no-glyph-names --no-clusters " + ShapeArgs(r);
    std::FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    if (p) ::pclose(p);
    Shaped s;
    static const std::regex glyph(R"(([|\[])(\d+)(?:@-?\d+,-?\d+)?\+(-?\d+))");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), glyph); it != std::sregex_iterator(); ++it) {
      s.glyphs.push_back(std::stoi((*it)[2]));
      s.advance += std::stoi((*it)[3]);
    }
    return s;
  }

  // Ink per column, resampled to a fixed number of bins.
  static std::vector<double> Profile(SDL_Surface* s, bool alpha) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    std::vector<double> cols(rgba->w, 0.0);
    for (int y = 0; y < rgba->h; ++y)
      for (int x = 0; x < rgba->w; ++x) {
        const Uint8* px = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
        cols[x] += alpha ? px[3] : px[0];
      }
    // Trim blank margins so both pictures start at their first ink.
    size_t a = 0, b = cols.size();
    while (a < b && cols[a] == 0) ++a;
    while (b > a && cols[b - 1] == 0) --b;
    SDL_FreeSurface(rgba);
    constexpr int kBins = 96;
    std::vector<double> bins(kBins, 0.0);
    for (size_t x = a; x < b; ++x) bins[std::min<size_t>(kBins - 1, (x - a) * kBins / std::max<size_t>(1, b - a))] += cols[x];
    return bins;
  }

  static double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
    ma /= a.size(), mb /= b.size();
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      sab += (a[i] - ma) * (b[i] - mb);
      saa += (a[i] - ma) * (a[i] - ma);
      sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
  }

  struct Match {
    double same = -1, mirrored = -1;  // correlation with hb-view's picture and with it mirrored
  };
  // hb-view's picture of the run, compared column by column with ours (hinting, which only
  // ours has, keeps the match of equal pictures below 1).
  Match PictureMatch(const DrawnRun& r) {
    const fs::path png = dir / "hb.png";
    std::string cmd = "hb-view --margin=0 --background='#000000' --foreground='#FFFFFF' -O png -o '" + png.string() +
                      "' " + ShapeArgs(r);
    if (std::system(cmd.c_str()) != 0) return {};
    SDL_Surface* theirs = IMG_Load(png.c_str());
    if (!theirs) return {};
    std::vector<double> ours = Profile(r.texture->surface(), true), hb = Profile(theirs, false);
    SDL_FreeSurface(theirs);
    Match m;
    m.same = Correlation(ours, hb);
    m.mirrored = Correlation(ours, std::vector<double>(hb.rbegin(), hb.rend()));
    return m;
  }

  std::unique_ptr<FontFinder> finder;
  FontSet fonts;
  fs::path dir;
};

struct Sample {
  const char* name;
  std::string text;
  const char* script;  // the script the run is shaped for
  bool rtl;
};

TEST_F(ScriptsTest, EachScriptFindsAFaceAndIsShapedAsHarfBuzzShapesIt) {
  const Sample samples[] = {
      {"Arabic", "مرحبا بالعالم", "Arab", true},
      {"Hebrew", "שלום עולם", "Hebr", true},
      {"Hindi", "नमस्ते दुनिया", "Deva", false},
      {"Thai", "สวัสดีชาวโลก", "Thai", false},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.name);
    Drawn d = Draw(s.text);
    ASSERT_EQ(d.runs.size(), 1u) << "one run for one script and one face";
    const DrawnRun& r = d.runs[0];
    EXPECT_EQ(r.text, s.text);
    EXPECT_EQ(Tag(r.req.shaping.script), s.script);
    EXPECT_EQ(r.req.shaping.rtl, s.rtl);
    Shaped hb = HbShape(r);
    ASSERT_FALSE(hb.glyphs.empty());
    for (int g : hb.glyphs) EXPECT_NE(g, 0) << "a missing-glyph box in " << fonts.Face(r.req.face).path;
    // Our picture spans HarfBuzz's advances (hinting moves each glyph by under a pixel) …
    EXPECT_NEAR(r.texture->width(), hb.advance, 2 + static_cast<int>(hb.glyphs.size()));
    // … and shows the same glyphs in the same order left to right.
    Match m = PictureMatch(r);
    EXPECT_GT(m.same, 0.75);
    EXPECT_GT(m.same, m.mirrored + 0.3);
  }
}

TEST_F(ScriptsTest, MixedDirectionsFollowTheBidirectionalOrder) {
  // A left-to-right paragraph with a Hebrew phrase holding a number: the phrase reads right
  // to left, the number inside it left to right.
  Drawn ltr = Draw("Hi שלום 123 עולם!", HAlign::Left, 2000);
  ASSERT_EQ(ltr.layout.LineCount(), 1);
  const float hi = ltr.XOf("Hi"), shalom = ltr.XOf("שלום"), num = ltr.XOf("123"), olam = ltr.XOf("עולם"),
              bang = ltr.XOf("!");
  EXPECT_LT(hi, olam);
  EXPECT_LT(olam, num);
  EXPECT_LT(num, shalom);
  EXPECT_LT(shalom, bang);
  EXPECT_NEAR(hi, 0, 1) << "a left-to-right paragraph starts at the left";

  // A right-to-left paragraph with an English word: the word keeps its own order, the
  // paragraph starts at the right edge although the text is aligned to its start.
  Drawn rtl = Draw("שלום hello עולם", HAlign::Left, 2000);
  const float r1 = rtl.XOf("שלום"), r2 = rtl.XOf("hello"), r3 = rtl.XOf("עולם");
  EXPECT_LT(r3, r2);
  EXPECT_LT(r2, r1);
  float right = 0;
  for (const TextQuad& q : rtl.layout.quads) right = std::max(right, q.rect.x + q.rect.w);
  EXPECT_NEAR(right, 2000, 12) << "right-aligned: the line ends at the box's right edge";
  Drawn rtlRight = Draw("שלום hello עולם", HAlign::Right, 2000);
  float left = 2000;
  for (const TextQuad& q : rtlRight.layout.quads) left = std::min(left, q.rect.x);
  EXPECT_LT(left, 12) << "alignment to the end of a right-to-left paragraph is the left edge";

  // Arabic with a Latin brand name between two Arabic words, shaped in separate runs.
  Drawn ar = Draw("أحب Solvane كثيرا");
  EXPECT_LT(ar.XOf("كثيرا"), ar.XOf("Solvane"));
  EXPECT_LT(ar.XOf("Solvane"), ar.XOf("أحب"));
}

TEST_F(ScriptsTest, JapaneseTextTakesTheJapaneseFaceAndHanAloneTheDefaultLanguage) {
  // 直 is drawn differently in Japanese and Chinese faces; kana in the text means Japanese.
  Drawn ja = Draw("直すのは今日");
  ASSERT_FALSE(ja.runs.empty());
  for (const DrawnRun& r : ja.runs) EXPECT_EQ(fonts.Face(r.req.face).language, "ja") << r.text;
  Shaped jaGlyphs = HbShape(ja.runs[0]);
  ASSERT_FALSE(jaGlyphs.glyphs.empty());
  for (int g : jaGlyphs.glyphs) EXPECT_NE(g, 0);

  Drawn zh = Draw("直到今日");
  ASSERT_FALSE(zh.runs.empty());
  EXPECT_EQ(fonts.Face(zh.runs[0].req.face).language, "zh-cn");
  EXPECT_NE(zh.runs[0].req.face, ja.runs[0].req.face);

  Drawn ko = Draw("直 안녕하세요");
  ASSERT_FALSE(ko.runs.empty());
  for (const DrawnRun& r : ko.runs) EXPECT_EQ(fonts.Face(r.req.face).language, "ko") << r.text;

  fonts.SetCjkLanguage("ja");
  Drawn jaDefault = Draw("直到今日");
  EXPECT_EQ(fonts.Face(jaDefault.runs[0].req.face).language, "ja") << "Han alone follows the chosen language";
}

TEST_F(ScriptsTest, LatinTextKeepsItsMainFaceAndIsShapedWithoutHints) {
  Drawn d = Draw("Hello, world — café 123");
  ASSERT_EQ(d.runs.size(), 1u);
  EXPECT_EQ(d.runs[0].req.face, 0);
  EXPECT_EQ(d.runs[0].req.shaping, Shaping{});
  EXPECT_NE(fonts.Face(0).path.find("NotoSans-Regular"), std::string::npos) << fonts.Face(0).path;
  EXPECT_GT(PictureMatch(d.runs[0]).same, 0.9);
}

}  // namespace
