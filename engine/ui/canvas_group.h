#pragma once
// A canvas group controls a whole subtree: alpha multiplies the colours of every graphic below
// it (groups multiply down the tree); interactable = false leaves the subtree's controls
// inert — a press on them is still taken (nothing beneath gets it) but no handler inside the
// group acts; blocksRaycasts = false makes the subtree invisible to hit tests, so presses go
// to whatever lies beneath. ignoreParentGroups starts afresh from this group.
#include <string>

#include "engine/scene/component.h"

namespace engine {

class CanvasGroup : public Clonable<CanvasGroup> {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  std::string TypeName() const override { return "CanvasGroup"; }

  // The effective values at a node: the product of the alphas (and the conjunction of the
  // flags) of every enabled group on it and above it, up to a group that ignores its parents.
  static float AlphaAt(const Node& node);
  static bool InteractableAt(const Node& node);
  static bool BlocksRaycastsAt(const Node& node);
};

}  // namespace engine
