// Text layout cost for a typical chat message (about 200 characters of rich text with bold,
// italic, colour, CJK and emoji). Target: under 50 µs when the layout is cached.
#include <benchmark/benchmark.h>

#include "engine/render/text.h"

using namespace engine;

namespace {

const char* kMessage =
    "Hey <b>you</b>! I keep thinking about our walk through the <color=#a659ff>cherry blossom park</color> "
    "yesterday 🌸 and I can't stop smiling 😊 Want to go again this weekend? <i>Maybe</i> we could get 抹茶 "
    "ice cream too!";

TextStyle MessageStyle() {
  TextStyle s;
  s.fontSize = 40;
  return s;
}

void Warm() {
  static const bool once = [] {
    TextEngine::Instance().Layout(kMessage, MessageStyle(), 800, 1);  // opens the fonts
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
void BM_RichLayoutUncached(benchmark::State& state) {
  Warm();
  const TextStyle style = MessageStyle();
  for (auto _ : state) {
    state.PauseTiming();
    TextEngine::Instance().ClearCache();
    state.ResumeTiming();
    benchmark::DoNotOptimize(TextEngine::Instance().Layout(kMessage, style, 800, 1));
  }
}
BENCHMARK(BM_RichLayoutUncached)->Unit(benchmark::kMicrosecond);

// Measurement only (what a bubble asks before it is drawn), with nothing cached.
void BM_RichPreferredSizeUncached(benchmark::State& state) {
  Warm();
  const TextStyle style = MessageStyle();
  for (auto _ : state) {
    state.PauseTiming();
    TextEngine::Instance().ClearCache();
    state.ResumeTiming();
    benchmark::DoNotOptimize(TextEngine::Instance().PreferredSize(kMessage, style, 800));
  }
}
BENCHMARK(BM_RichPreferredSizeUncached)->Unit(benchmark::kMicrosecond);

}  // namespace
