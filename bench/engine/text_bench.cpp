// Text layout cost for a typical chat message (about 200 characters of rich text with bold,
// italic, colour, CJK and emoji), for a plain Latin one, and for a mixed Arabic/English one.
// Target: under 50 µs when the layout is cached.
#include <benchmark/benchmark.h>

#include "engine/render/text.h"

using namespace engine;

namespace {

const char* kMessage =
    "Hey <b>you</b>! I keep thinking about our walk through the <color=#a659ff>cherry blossom park</color> "
    "yesterday 🌸 and I can't stop smiling 😊 Want to go again this weekend? <i>Maybe</i> we could get 抹茶 "
    "ice cream too!";

const char* kLatinMessage =
    "Hey you! I keep thinking about our walk through the cherry blossom park yesterday and I can't stop "
    "smiling. Want to go again this weekend? Maybe we could get ice cream too, if the weather holds up.";

const char* kArabicMessage =
    "مرحبا! ما زلت أفكر في نزهتنا في الحديقة أمس ولا أستطيع التوقف عن الابتسام. هل نذهب مرة أخرى "
    "في عطلة Solvane هذا الأسبوع؟ ربما نأكل الآيس كريم أيضا 🌸";

TextStyle MessageStyle() {
  TextStyle s;
  s.fontSize = 40;
  return s;
}

void Warm() {
  static const bool once = [] {
    for (const char* m : {kMessage, kLatinMessage, kArabicMessage})
      TextEngine::Instance().Layout(m, MessageStyle(), 800, 1);  // opens (and finds) the fonts
    return true;
  }();
  (void)once;
}

void BM_RichLayoutCached(benchmark::State& state) {
  Warm();
  const TextStyle style = MessageStyle();
  for (auto _ : state) benchmark::DoNotOptimize(TextEngine::Instance().Layout(kMessage, style, 800, 1));
  state.counters["chars"] = static_cast<double>(StripRichText(kMessage).size());
}
BENCHMARK(BM_RichLayoutCached)->Unit(benchmark::kMicrosecond);

// Everything from scratch except open fonts: parse, measure, break lines, rasterise runs.
void LayoutUncached(benchmark::State& state, const char* text) {
  Warm();
  const TextStyle style = MessageStyle();
  for (auto _ : state) {
    state.PauseTiming();
    TextEngine::Instance().ClearCache();
    state.ResumeTiming();
    benchmark::DoNotOptimize(TextEngine::Instance().Layout(text, style, 800, 1));
  }
}

// Measurement only (what a bubble asks before it is drawn), with nothing cached.
void PreferredSizeUncached(benchmark::State& state, const char* text) {
  Warm();
  const TextStyle style = MessageStyle();
  for (auto _ : state) {
    state.PauseTiming();
    TextEngine::Instance().ClearCache();
    state.ResumeTiming();
    benchmark::DoNotOptimize(TextEngine::Instance().PreferredSize(text, style, 800));
  }
}

// The rich message, plain Latin text, and Arabic with an English word and an emoji
// (bidirectional order and shaping per run), each from scratch.
const bool kRegistered = [] {
  benchmark::RegisterBenchmark("BM_RichLayoutUncached", LayoutUncached, kMessage)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_RichPreferredSizeUncached", PreferredSizeUncached, kMessage)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_LatinLayoutUncached", LayoutUncached, kLatinMessage)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_LatinPreferredSizeUncached", PreferredSizeUncached, kLatinMessage)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_ArabicLayoutUncached", LayoutUncached, kArabicMessage)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
