/*
 * Builds tweens by pairing a getter and a setter for one property and handing them to
 * TweenManager::Add, which queues them. The property is not touched during the call: the getter
 * runs once, when the tween starts, and the setter runs as it advances. The ready-made functions
 * supply the pair for a node's transform; the generic ones take the caller's.
 */
#include "engine/tween/node_tweens.h"

#include <utility>

#include "engine/core/log.h"

namespace engine {
namespace {

bool Check(const void* target, const char* what) {
  if (target) return true;
  Log::Error("tween {}: no target", what);
  return false;
}

TweenManager& M() { return TweenManager::Instance(); }

// Const access, so reading does not mark the node's layout as changed.
const RectTransform& Read(const Node* n) { return n->rect(); }

}  // namespace

// The lambdas keep the raw node pointer. TweenCore tests the node's handle before it calls either,
// so neither runs once that handle is empty.
TweenHandle MoveAnchored(Node* node, Vec2 to, float duration) {
  if (!Check(node, "MoveAnchored")) return {};
  return M().Add(
      node, [node] { return Read(node).anchoredPosition; }, [node](Vec2 v) { node->rect().anchoredPosition = v; },
      to, duration);
}

// Only x is written, so this can overlap a MoveAnchoredY on the same node. Of two tweens running
// on the same axis, the one added later writes last in each update.
TweenHandle MoveAnchoredX(Node* node, float to, float duration) {
  if (!Check(node, "MoveAnchoredX")) return {};
  return M().Add(
      node, [node] { return Read(node).anchoredPosition.x; }, [node](float v) { node->rect().anchoredPosition.x = v; },
      to, duration);
}

TweenHandle MoveAnchoredY(Node* node, float to, float duration) {
  if (!Check(node, "MoveAnchoredY")) return {};
  return M().Add(
      node, [node] { return Read(node).anchoredPosition.y; }, [node](float v) { node->rect().anchoredPosition.y = v; },
      to, duration);
}

TweenHandle MoveLocal(Node* node, Vec2 to, float duration) {
  if (!Check(node, "MoveLocal")) return {};
  return M().Add(
      node, [node] { return node->LocalPosition(); }, [node](Vec2 v) { node->SetLocalPosition(v); }, to, duration);
}

TweenHandle ScaleTo(Node* node, Vec2 to, float duration) {
  if (!Check(node, "ScaleTo")) return {};
  return M().Add(
      node, [node] { return Read(node).localScale; }, [node](Vec2 v) { node->rect().localScale = v; }, to,
      duration);
}

TweenHandle ScaleTo(Node* node, float uniform, float duration) { return ScaleTo(node, Vec2{uniform, uniform}, duration); }

TweenHandle RotateTo(Node* node, float degrees, float duration) {
  if (!Check(node, "RotateTo")) return {};
  return M().Add(
      node, [node] { return Read(node).rotation; }, [node](float v) { node->rect().rotation = v; }, degrees,
      duration);
}

TweenHandle ResizeTo(Node* node, Vec2 sizeDelta, float duration) {
  if (!Check(node, "ResizeTo")) return {};
  return M().Add(
      node, [node] { return Read(node).sizeDelta; }, [node](Vec2 v) { node->rect().sizeDelta = v; }, sizeDelta,
      duration);
}

TweenHandle DoFloat(Node* target, std::function<float()> get, std::function<void(float)> set, float to,
                    float duration) {
  // An empty `get` makes the tween start at `to`; with an empty `set` it still runs its time but
  // writes nothing.
  return M().Add(target, std::move(get), std::move(set), to, duration);
}

TweenHandle DoVec2(Node* target, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to,
                   float duration) {
  return M().Add(target, std::move(get), std::move(set), to, duration);
}

TweenHandle DoColor(Node* target, std::function<Color()> get, std::function<void(Color)> set, Color to,
                    float duration) {
  return M().Add(target, std::move(get), std::move(set), to, duration);
}

TweenHandle DoFloat(Component* target, std::function<float()> get, std::function<void(float)> set, float to,
                    float duration) {
  if (!Check(target, "DoFloat")) return {};
  // Bound to the owning node, with the component's handle as guard: whichever goes first ends the
  // tween, and KillTweens on that node finds it too.
  return M().Add(target->owner(), std::move(get), std::move(set), to, duration, target->handle());
}

TweenHandle DoColor(Component* target, std::function<Color()> get, std::function<void(Color)> set, Color to,
                    float duration) {
  if (!Check(target, "DoColor")) return {};
  return M().Add(target->owner(), std::move(get), std::move(set), to, duration, target->handle());
}

// Without `complete` the value stays where it is and the OnComplete callback is dropped; with it,
// the final value is written and the callback runs. Tweens still queued are included, and a null
// node gives 0.
int KillTweens(const Node* node, bool complete) { return TweenManager::Instance().KillTweens(node, complete); }

}  // namespace engine
