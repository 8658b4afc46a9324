/*
 * Hands out clones of named template nodes and takes them back for reuse. CollectTemplates has to
 * run first; Take then reuses a free instance or clones the template, and Recycle finds the owning
 * entry through _instances and returns the node to its free list. Nodes are held by handles, so
 * each use checks that the node is still there.
 */
#include "engine/ui/item_pool.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

void ItemPool::CollectTemplates(Node& content, const Node& searchFrom, const std::vector<std::string>& names,
                                const std::string& owner) {
  std::vector<Node*> found;
  if (names.empty()) {
    for (auto& c : content.children()) found.push_back(c.get());
  } else {
    for (auto& n : names) {
      if (Node* t = searchFrom.Find(n)) found.push_back(t);
      else Log::Error("list '{}': no item template named '{}'", owner, n);
    }
  }
  for (Node* t : found) {
    if (Find(t->name())) continue;  // first of a name wins
    t->SetActive(false);
    _entries.push_back({t->name(), t->handle(), {}});
  }
}

ItemPool::Entry* ItemPool::Find(std::string_view name) {
  for (auto& e : _entries)
    if (e.name == name) return &e;
  return nullptr;
}

const ItemPool::Entry* ItemPool::Find(std::string_view name) const {
  for (auto& e : _entries)
    if (e.name == name) return &e;
  return nullptr;
}

bool ItemPool::HasTemplate(std::string_view name) const { return Template(name) != nullptr; }

Node* ItemPool::Template(std::string_view name) const {
  const Entry* e = Find(name);
  // An entry outlives its template node, so a registered name can still give nullptr here.
  return e ? e->tmpl.get() : nullptr;
}

Node* ItemPool::FirstTemplate() const {
  for (auto& e : _entries)
    if (Node* t = e.tmpl.get()) return t;
  return nullptr;
}

std::vector<std::string> ItemPool::TemplateNames() const {
  std::vector<std::string> out;
  for (auto& e : _entries) out.push_back(e.name);
  return out;
}

Node* ItemPool::Take(std::string_view name, Node& parent) {
  Entry* e = Find(name);
  Node* tmpl = e ? e->tmpl.get() : nullptr;
  if (!tmpl) return nullptr;
  while (!e->free.empty()) {
    Node* n = e->free.back().get();
    e->free.pop_back();
    // Instances destroyed while they lay in the free list are discarded, and the search goes on to
    // the next one.
    if (!n || n->IsDestroying()) continue;
    if (n->parent() != &parent) n->SetParent(&parent);
    n->SetActive(true);
    return n;
  }
  auto copy = tmpl->Clone();
  copy->SetName(tmpl->name());
  Node* n = parent.AdoptChild(std::move(copy));
  _instances.push_back({n->handle(), e->name});
  n->SetActive(true);
  return n;
}

void ItemPool::Recycle(Node* instance) {
  if (!instance) return;
  std::string name = TemplateOf(instance);
  Entry* e = Find(name);
  if (!e) return;
  instance->SetActive(false);
  // Recycling the same node twice must not list it twice, or two later Takes would hand out one
  // node to two users.
  for (auto& h : e->free)
    if (h.get() == instance) return;
  e->free.push_back(instance->handle());
}

std::string ItemPool::TemplateOf(const Node* instance) const {
  if (!instance) return {};
  for (auto& i : _instances)
    if (i.node.get() == instance) return i.templateName;
  return {};
}

size_t ItemPool::InstanceCount() const {
  size_t n = 0;
  for (auto& i : _instances)
    if (i.node) ++n;
  return n;
}

// On entry the handles still refer to the original view's nodes. Templates found in the map are
// switched to their copies; free lists and instance records are emptied, so this pool cannot hand
// out nodes that belong to the original.
void ItemPool::RemapAfterClone(const CloneMap& map) {
  for (auto& e : _entries) {
    if (Node* t = e.tmpl.get())
      if (Node* copy = map.Find(t)) e.tmpl = copy->handle();
    e.free.clear();
  }
  for (auto& i : _instances)
    if (Node* n = i.node.get())
      if (Node* copy = map.Find(n)) {
        copy->SetActive(false);
        copy->Destroy();
      }
  _instances.clear();
}

}  // namespace engine
