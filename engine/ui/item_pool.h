#pragma once
// Item templates and their pooled instances for the recycling list and grid views.
// Templates are nodes of the view's tree, found by name and deactivated; an instance is a
// clone of its template, named like it, living under the content node. Recycled instances
// are deactivated and handed out again for the same template.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node.h"

namespace engine {

class ItemPool {
 public:
  // Registers templates: the nodes `names` resolve to from `searchFrom` (relative path, then
  // depth-first), or, when `names` is empty, every direct child of `content`. Templates are
  // deactivated. Unknown names are logged with `owner` (the view's path) and skipped.
  void CollectTemplates(Node& content, const Node& searchFrom, const std::vector<std::string>& names,
                        const std::string& owner);
  bool HasTemplate(std::string_view name) const;
  Node* Template(std::string_view name) const;
  // The first template (the default item size).
  Node* FirstTemplate() const;
  // Template names in the order they were registered.
  std::vector<std::string> TemplateNames() const;

  // An active instance of the template under `parent`, pooled or new; nullptr for an unknown
  // template name.
  Node* Take(std::string_view name, Node& parent);
  // Deactivates an instance and keeps it for reuse.
  void Recycle(Node* instance);
  // The template an instance was made from; empty for nodes the pool did not make.
  std::string TemplateOf(const Node* instance) const;
  bool Owns(const Node* instance) const { return !TemplateOf(instance).empty(); }
  size_t InstanceCount() const;

  // After a clone of the view: templates point at their copies, and the copies of instances
  // (stale state of the original) are deactivated and destroyed.
  void RemapAfterClone(const CloneMap& map);

 private:
  struct Entry {
    std::string name;
    NodeHandle tmpl;
    std::vector<NodeHandle> free;
  };
  struct Instance {
    NodeHandle node;
    std::string templateName;
  };
  Entry* Find(std::string_view name);
  const Entry* Find(std::string_view name) const;
  std::vector<Entry> _entries;
  std::vector<Instance> _instances;
};

}  // namespace engine
