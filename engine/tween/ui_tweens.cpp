/*
 * Each function wraps one property of a UI component in a getter and setter and passes the pair to
 * DoFloat or DoColor with the target value and duration. The lambdas hold the raw component
 * pointer, so they rely on the tween calling them only while that component is alive. A null
 * component stops at Check, before the pointer is captured.
 */
#include "engine/tween/ui_tweens.h"

#include "engine/core/log.h"
#include "engine/tween/node_tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"

namespace engine {
namespace {

bool Check(const void* target, const char* what) {
  if (target) return true;
  Log::Error("tween {}: no target", what);
  return false;
}

}  // namespace

TweenHandle FadeTo(CanvasGroup* group, float alpha, float duration) {
  if (!Check(group, "FadeTo")) return {};
  return DoFloat(
      group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, alpha, duration);
}

// Just the alpha is read and written, so other code may change red, green and blue during the
// fade. A ColorTo on the same graphic writes alpha too and would compete with it.
TweenHandle FadeTo(Graphic* graphic, float alpha, float duration) {
  if (!Check(graphic, "FadeTo")) return {};
  return DoFloat(
      graphic, [graphic] { return graphic->color.a; }, [graphic](float a) { graphic->color.a = a; }, alpha, duration);
}

TweenHandle ColorTo(Graphic* graphic, Color to, float duration) {
  if (!Check(graphic, "ColorTo")) return {};
  return DoColor(
      graphic, [graphic] { return graphic->color; }, [graphic](Color c) { graphic->color = c; }, to, duration);
}

TweenHandle FillTo(Image* image, float amount, float duration) {
  if (!Check(image, "FillTo")) return {};
  return DoFloat(
      image, [image] { return image->fillAmount; }, [image](float v) { image->fillAmount = v; }, amount, duration);
}

TweenHandle SliderTo(Slider* slider, float value, float duration) {
  if (!Check(slider, "SliderTo")) return {};
  return DoFloat(
      slider, [slider] { return slider->value(); }, [slider](float v) { slider->SetValue(v); }, value, duration);
}

}  // namespace engine
