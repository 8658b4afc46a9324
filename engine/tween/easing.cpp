/*
 * Turns a tween's normalised time into its eased fraction, and translates between curves and their
 * names. Evaluate settles the end points, Linear and InOutBack itself; for the rest it finds the
 * curve's row in kFamilies and builds the result from that row's "in" formula. ParseEase and
 * EaseName search kNames in opposite directions.
 */
#include "engine/tween/easing.h"

#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;          // the usual overshoot of the "back" curves (about 10 %)
// Halving InBack would also halve its dip below 0, to about 5 %. This larger constant, about
// 2.595, keeps the dip of InOutBack near 10 %.
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas that meet at height 1. They join because n equals d * d: at t = 1 / d the first
// gives n / (d * d) = 1 and the second 0.25 + 0.75 = 1. Changing n or d alone opens jumps.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Curves in their "in" form; the "out" and "in-out" forms are derived from them.
float In(Ease e, float t) {
  switch (e) {
    case Ease::InQuad: return t * t;
    case Ease::InCubic: return t * t * t;
    case Ease::InQuart: return t * t * t * t;
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::InExpo: return std::pow(2.f, 10 * t - 10);
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::InElastic: return -std::pow(2.f, 10 * t - 10) * std::sin((10 * t - 10.75f) * (2 * kPi / 3));
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    default: return t;
  }
}

struct Family {
  Ease in, out, inOut;
};
// Linear has no row. A curve added to Ease without one falls through the search in Evaluate and
// plays as linear.
constexpr std::array<Family, 10> kFamilies = {{
    {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
    {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
    {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
    {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},
    {Ease::InSine, Ease::OutSine, Ease::InOutSine},
    {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
    {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},
    {Ease::InBack, Ease::OutBack, Ease::InOutBack},
    {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic},
    {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
}};

struct Named {
  std::string_view name;
  Ease ease;
};
constexpr std::array<Named, 31> kNames = {{
    {"Linear", Ease::Linear},
    {"InQuad", Ease::InQuad}, {"OutQuad", Ease::OutQuad}, {"InOutQuad", Ease::InOutQuad},
    {"InCubic", Ease::InCubic}, {"OutCubic", Ease::OutCubic}, {"InOutCubic", Ease::InOutCubic},
    {"InQuart", Ease::InQuart}, {"OutQuart", Ease::OutQuart}, {"InOutQuart", Ease::InOutQuart},
    {"InQuint", Ease::InQuint}, {"OutQuint", Ease::OutQuint}, {"InOutQuint", Ease::InOutQuint},
    {"InSine", Ease::InSine}, {"OutSine", Ease::OutSine}, {"InOutSine", Ease::InOutSine},
    {"InExpo", Ease::InExpo}, {"OutExpo", Ease::OutExpo}, {"InOutExpo", Ease::InOutExpo},
    {"InCirc", Ease::InCirc}, {"OutCirc", Ease::OutCirc}, {"InOutCirc", Ease::InOutCirc},
    {"InBack", Ease::InBack}, {"OutBack", Ease::OutBack}, {"InOutBack", Ease::InOutBack},
    {"InElastic", Ease::InElastic}, {"OutElastic", Ease::OutElastic}, {"InOutElastic", Ease::InOutElastic},
    {"InBounce", Ease::InBounce}, {"OutBounce", Ease::OutBounce}, {"InOutBounce", Ease::InOutBounce},
}};

std::string Normalise(std::string_view s) {
  std::string out;
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char c : s)
    if (c != '-' && c != '_' && c != ' ') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  if (!(t > 0)) return 0;  // also catches NaN
  if (t >= 1) return 1;
  if (ease == Ease::Linear) return t;
  // The symmetric in-out back curve has its own overshoot constant.
  if (ease == Ease::InOutBack) {
    float u = 2 * t;
    if (u < 1) return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
    u -= 2;
    return (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) / 2;
  }
  for (const Family& f : kFamilies) {
    if (ease == f.in) return In(f.in, t);
    // The "in" curve turned half round about its centre: OutQuad at 0.25 is 1 - 0.75 * 0.75 =
    // 0.4375.
    if (ease == f.out) return 1 - In(f.in, 1 - t);
    // Each half plays the "in" curve at double speed and half height: InOutQuad gives 0.125 at
    // 0.25 and 0.875 at 0.75.
    if (ease == f.inOut) return t < 0.5f ? In(f.in, 2 * t) / 2 : 1 - In(f.in, 2 - 2 * t) / 2;
  }
  return t;
}

std::optional<Ease> ParseEase(std::string_view name) {
  std::string wanted = Normalise(name);
  for (const Named& n : kNames)
    if (Normalise(n.name) == wanted) return n.ease;
  return std::nullopt;
}

// The view points at a string literal, so it stays valid for the whole run.
std::string_view EaseName(Ease ease) {
  for (const Named& n : kNames)
    if (n.ease == ease) return n.name;
  return "Linear";
}

}  // namespace engine
