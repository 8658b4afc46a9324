#pragma once
// Ready-made tweens of UI components' properties. Each is bound to the component (and its
// node): destroying either ends the tween silently. A null component logs an error and
// returns an empty handle.
#include "engine/tween/tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Image;
class Slider;

// Canvas group alpha.
TweenHandle FadeTo(CanvasGroup* group, float alpha, float duration);
// The alpha of a graphic's colour (Image, Text), leaving red, green and blue alone.
TweenHandle FadeTo(Graphic* graphic, float alpha, float duration);
// A graphic's whole colour.
TweenHandle ColorTo(Graphic* graphic, Color to, float duration);
// An image's fill amount (filled images: progress bars, radial timers).
TweenHandle FillTo(Image* image, float amount, float duration);
// A slider's value through Slider::SetValue (clamped to its range; its value-changed
// listeners hear every step).
TweenHandle SliderTo(Slider* slider, float value, float duration);

}  // namespace engine
