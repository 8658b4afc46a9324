#pragma once
// Fitting the device screen into a window of another shape: the largest rectangle with the
// device's aspect ratio, centred, with bars on the two other sides.
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/render/draw_list.h"

namespace engine {

// Where a deviceW × deviceH screen is shown inside an outW × outH area (any units).
inline PixelRect LetterboxRect(int outW, int outH, int deviceW, int deviceH) {
  if (outW <= 0 || outH <= 0 || deviceW <= 0 || deviceH <= 0) return {0, 0, std::max(outW, 0), std::max(outH, 0)};
  double scale = std::min(static_cast<double>(outW) / deviceW, static_cast<double>(outH) / deviceH);
  int w = std::max(1, static_cast<int>(std::lround(deviceW * scale)));
  int h = std::max(1, static_cast<int>(std::lround(deviceH * scale)));
  return {(outW - w) / 2, (outH - h) / 2, w, h};
}

// Maps a point of the out area to device pixels (points in the bars map outside the screen).
inline Vec2 OutToDevice(Vec2 p, const PixelRect& box, int deviceW, int deviceH) {
  if (box.w <= 0 || box.h <= 0) return p;
  return {(p.x - static_cast<float>(box.x)) * static_cast<float>(deviceW) / static_cast<float>(box.w),
          (p.y - static_cast<float>(box.y)) * static_cast<float>(deviceH) / static_cast<float>(box.h)};
}

}  // namespace engine
