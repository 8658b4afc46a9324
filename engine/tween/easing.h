#pragma once
// Easing curves: maps the normalised time of a tween (0 at the start, 1 at the end) to the
// fraction of the way from the start value to the end value. Every curve gives exactly 0 at
// t <= 0 and exactly 1 at t >= 1; "back" and "elastic" curves overshoot in between.
#include <optional>
#include <string_view>

namespace engine {

enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InSine, OutSine, InOutSine,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// The eased fraction for normalised time `t` (clamped to 0..1).
float Evaluate(Ease ease, float t);

// "OutCubic", "outCubic", "out-cubic" and "out_cubic" all name Ease::OutCubic (case and
// '-'/'_' separators are ignored). Unknown names give nullopt.
std::optional<Ease> ParseEase(std::string_view name);
// The canonical name ("OutCubic").
std::string_view EaseName(Ease ease);

}  // namespace engine
