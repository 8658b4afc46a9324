/*
 * Turns a value out of a total into a width for "Front", as a share of "Background", and animates
 * towards it.
 */
#include "client/startup/progress_view_controller.h"

#include <algorithm>

#include "engine/tween/node_tweens.h"
#include "engine/tween/tween.h"

namespace solvane {

void ProgressViewController::SetProgress(float value, float total) {
  engine::Node* bg = node().Find("Background");
  engine::Node* front = node().Find("Front");
  if (!bg || !front || total == 0) return;
  // With a total of 1 and a background 400 wide, 0 gives 40 and 0.5 gives 200.
  float width = std::max(value, 0.1f) * bg->Size().x / total;
  _targetWidth = width;
  // Otherwise two animations would drive the same size.
  engine::TweenManager::Instance().KillTweens(front);
  engine::Vec2 size = front->Size();
  engine::Node* parent = front->parent();
  engine::Vec2 parentSize = parent ? parent->Size() : engine::Vec2{};
  engine::RectTransform target = front->rect();
  target.SetSize({width, size.y}, parentSize);
  engine::ResizeTo(front, target.sizeDelta, 0.5f).SetEase(engine::Ease::OutCubic);
}

}  // namespace solvane
