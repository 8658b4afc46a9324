/*
 * Answers each query by listing the node and its ancestors, then applying their groups from the
 * root down to a default state. That order lets a group that ignores its parents overwrite
 * everything gathered above it.
 */
#include "engine/ui/canvas_group.h"

#include <vector>

#include "engine/scene/node.h"
#include "engine/ui/canvas_walk.h"

namespace engine {
namespace {
ui_detail::WalkState GroupStateAt(const Node& node) {
  std::vector<const Node*> chain;
  for (const Node* n = &node; n; n = n->parent()) chain.push_back(n);
  ui_detail::WalkState s;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) ui_detail::ApplyGroups(s, **it);
  return s;
}
}  // namespace

float CanvasGroup::AlphaAt(const Node& node) { return GroupStateAt(node).alpha; }
bool CanvasGroup::InteractableAt(const Node& node) { return GroupStateAt(node).interactable; }
bool CanvasGroup::BlocksRaycastsAt(const Node& node) { return GroupStateAt(node).blocksRaycasts; }

}  // namespace engine
