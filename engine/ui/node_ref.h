#pragma once
// A reference from a component to another node of its tree: a path resolved lazily, like
// every child lookup (relative path first, then depth-first by name). A component's default
// paths ("Fill", "Content", …) are looked up below its own node only; a path a layout gives
// ("Ok/Face", or "." for the node itself) is looked up below the component's node first and
// then below each ancestor in turn, so it may name any node of the layout. The resolved node
// is held weakly; cloning remaps it into the copy when it lies inside the cloned tree.
#include <string>

#include "engine/scene/node.h"

namespace engine {

class NodeRef {
 public:
  NodeRef() = default;
  explicit NodeRef(std::string path) : _path(std::move(path)) {}

  // A path given by a layout or by code: also searched from the ancestors.
  void SetPath(std::string path) {
    _path = std::move(path);
    _node = {};
    _searchAncestors = true;
  }
  // Points at a node directly (no path).
  void Set(Node* node) {
    _path.clear();
    _node = node ? node->handle() : NodeHandle{};
  }
  const std::string& path() const { return _path; }
  bool IsSet() const { return !_path.empty() || _node; }

  // The referenced node, or nullptr when the path does not resolve (or the node is gone).
  // An empty path with nothing set yields `fallback`.
  Node* Get(const Node& from, Node* fallback = nullptr) const {
    if (Node* n = _node.get()) return n;
    if (_path.empty()) return fallback;
    Node* found = nullptr;
    if (_path == ".") {
      found = const_cast<Node*>(&from);
    } else {
      for (const Node* base = &from; base && !found; base = _searchAncestors ? base->parent() : nullptr)
        found = base->Find(_path);
    }
    if (found) _node = found->handle();
    return found;
  }
  void Remap(const CloneMap& map) {
    if (Node* old = _node.get())
      if (Node* neu = map.Find(old)) _node = neu->handle();
  }

 private:
  std::string _path;
  mutable NodeHandle _node;
  bool _searchAncestors = false;
};

}  // namespace engine
