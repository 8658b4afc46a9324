/*
 * Walks the persistent and the active scene depth first into ordered JSON, which keeps keys in the
 * order they were added, so a node's fields read the same way in each dump.
 */
#include "engine/app/tree_dump.h"

#include <nlohmann/json.hpp>

#include "engine/scene/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace engine {
namespace {
using ojson = nlohmann::ordered_json;

ojson DumpNode(const Node& n) {
  ojson j;
  j["name"] = n.name();
  j["active"] = n.activeSelf();
  j["activeInHierarchy"] = n.activeInHierarchy();
  Vec2 c = n.RootCenter();
  Vec2 s = n.Size();
  j["rect"] = {{"x", c.x}, {"y", c.y}, {"w", s.x}, {"h", s.y}};
  ojson comps = ojson::array();
  for (auto& comp : n.components()) comps.push_back(comp->TypeName());
  // Empty component and child lists are left out, so a reader must treat a missing key as an empty
  // list.
  if (!comps.empty()) j["components"] = std::move(comps);
  if (auto* t = n.GetComponent<Text>()) j["text"] = t->text;
  // Reported only when a sprite is actually set; a name without one does not appear.
  if (auto* img = n.GetComponent<Image>(); img && img->sprite && !img->spriteName.empty()) j["sprite"] = img->spriteName;
  ojson children = ojson::array();
  for (auto& ch : n.children()) children.push_back(DumpNode(*ch));
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}
}  // namespace

std::string DumpSceneTree() {
  auto& sm = SceneManager::Instance();
  ojson out;
  for (Scene* s : {&sm.Persistent(), sm.ActiveScene()}) {
    if (!s) continue;
    ojson roots = ojson::array();
    for (auto& r : s->roots()) roots.push_back(DumpNode(*r));
    out[s->name()] = std::move(roots);
  }
  // Invalid UTF-8 in a name or text is replaced in the output; the library's default handler would
  // throw and lose the whole dump.
  return out.dump(2, ' ', false, ojson::error_handler_t::replace);
}

}  // namespace engine
