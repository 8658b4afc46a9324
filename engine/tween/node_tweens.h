#pragma once
// Ready-made tweens of a node's rectangle transform, and generic ones for any property.
// Each starts from the current value (read when its delay has passed), is bound to the
// node and returns its handle for further settings. A null node logs an error and returns
// an empty handle (which reads as killed).
#include <functional>

#include "engine/tween/tween.h"

namespace engine {

// Anchored position (both axes, or one axis keeping the other as it is at every frame).
TweenHandle MoveAnchored(Node* node, Vec2 to, float duration);
TweenHandle MoveAnchoredX(Node* node, float to, float duration);
TweenHandle MoveAnchoredY(Node* node, float to, float duration);
// Pivot position in the parent's space (Node::LocalPosition).
TweenHandle MoveLocal(Node* node, Vec2 to, float duration);
TweenHandle ScaleTo(Node* node, Vec2 to, float duration);
TweenHandle ScaleTo(Node* node, float uniform, float duration);
// Rotation in degrees, counter-clockwise; interpolated as a plain number, so 0 → 360 turns
// once round and 350 → 10 turns back 340 degrees.
TweenHandle RotateTo(Node* node, float degrees, float duration);
// Size delta of the rectangle transform.
TweenHandle ResizeTo(Node* node, Vec2 sizeDelta, float duration);

// Generic tweens bound to `target`. The getter and setter must only touch what the target
// owns. (An unbound tween, which lives until it ends or is killed: TweenManager::Add with a
// null target.)
TweenHandle DoFloat(Node* target, std::function<float()> get, std::function<void(float)> set, float to,
                    float duration);
TweenHandle DoVec2(Node* target, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to,
                   float duration);
TweenHandle DoColor(Node* target, std::function<Color()> get, std::function<void(Color)> set, Color to,
                    float duration);
// The same for a component's property: the tween also ends when the component is destroyed.
TweenHandle DoFloat(Component* target, std::function<float()> get, std::function<void(float)> set, float to,
                    float duration);
TweenHandle DoColor(Component* target, std::function<Color()> get, std::function<void(Color)> set, Color to,
                    float duration);

// Ends every tween bound to `node` (TweenManager::KillTweens). Returns how many.
int KillTweens(const Node* node, bool complete = false);

}  // namespace engine
