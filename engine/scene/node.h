#pragma once
// Scene-tree nodes: a name, ordered children (owned), an active flag, a rectangle transform
// and components (owned).
//
// Destruction is deferred: Destroy() marks the node, and the scene frees it at the end of the
// frame (after running OnDisable/OnDestroy). Until then the node stays in the tree and raw
// pointers to it stay valid; handles read empty only once it is really gone. Anything held
// across frames keeps a NodeHandle, never a Node*.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/rect_transform.h"

namespace engine {

class Node;
class Scene;
using NodeHandle = Handle<Node>;

// Old node → new node of one clone, for components that refer to nodes inside their tree.
struct CloneMap {
  std::vector<std::pair<const Node*, Node*>> pairs;
  Node* Find(const Node* old) const;
};

class Node {
 public:
  explicit Node(std::string name = "Node");
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // ---- identity and tree
  const std::string& name() const { return _name; }
  void SetName(std::string n) { _name = std::move(n); }
  Node* parent() const { return _parent; }
  Scene* scene() const;
  const std::vector<std::unique_ptr<Node>>& children() const { return _children; }
  size_t ChildCount() const { return _children.size(); }
  Node* Child(size_t i) const { return i < _children.size() ? _children[i].get() : nullptr; }
  NodeHandle handle() const { return NodeHandle(_alive.Observe()); }

  // Creates a child at the end of the child list.
  Node* AddChild(std::string name);
  // Takes ownership of `child` (which must have no parent) and appends it.
  Node* AdoptChild(std::unique_ptr<Node> child);
  // Moves this node under `newParent` (nullptr is not allowed for scene-less nodes; use a
  // scene's root instead). Keeps the world position when `keepWorld` is set.
  void SetParent(Node* newParent, bool keepWorld = false);
  // Detaches this node from its parent and hands ownership to the caller.
  std::unique_ptr<Node> Detach();
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(static_cast<int>(_parent ? _parent->_children.size() : 0)); }
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  bool IsDescendantOf(const Node* ancestor) const;

  // ---- lookup: a relative path ("a/b/c") first, then depth-first by name; the path may be
  // a single name. `[N]` after a segment picks the N-th match of that name depth-first.
  Node* Find(std::string_view path) const;
  // Direct child by name.
  Node* FindChild(std::string_view name) const;
  // Depth-first (pre-order) search of the descendants by name; `nth` picks a later match.
  Node* FindDeep(std::string_view name, int nth = 0) const;
  // "Root/Panel/Button" from the scene root.
  std::string Path() const;

  // ---- activity
  bool activeSelf() const { return _activeSelf; }
  bool activeInHierarchy() const { return _activeInHierarchy; }
  void SetActive(bool on);

  // ---- components
  template <typename T, typename... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  Component* AttachComponent(std::unique_ptr<Component> c);
  template <typename T>
  T* GetComponent() const {
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyed) return t;
    return nullptr;
  }
  template <typename T>
  T* GetOrAddComponent() {
    if (auto* t = GetComponent<T>()) return t;
    return AddComponent<T>();
  }
  // Depth-first including this node; `includeInactive` also searches inactive nodes.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitDepthFirst([&](const Node& n) {
      if (found) return false;
      if (!includeInactive && !n.activeInHierarchy()) return false;
      found = n.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitDepthFirst([&](const Node& n) {
      if (!includeInactive && !n.activeInHierarchy()) return false;
      for (auto& c : n._components)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyed) out.push_back(t);
      return true;
    });
    return out;
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->_parent)
      if (auto* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

  // Visits this node and its descendants pre-order; returning false skips a node's subtree.
  void VisitDepthFirst(const std::function<bool(const Node&)>& fn) const;

  // ---- destruction
  // Marks this node (and its subtree) for destruction at the end of the frame.
  void Destroy();
  bool IsDestroying() const { return _destroying; }
  // Clones this subtree (components that can be cloned); the copy has no parent.
  std::unique_ptr<Node> Clone() const;

  // ---- rectangle transform
  RectTransform& rect() { MarkDirty(); return _rect; }
  const RectTransform& rect() const { return _rect; }
  // The node's size, resolved against its parent's size.
  Vec2 Size() const;
  // The rectangle in the node's own space (origin at the pivot).
  Rect LocalRect() const;
  // Pivot position in the parent's space.
  Vec2 LocalPosition() const;
  void SetLocalPosition(Vec2 p);
  void SetSize(Vec2 size);
  // Maps the node's own space into the space of its root (the canvas, for UI trees).
  Affine2D LocalToRoot() const;
  Vec2 RootPosition() const { return LocalToRoot().Apply({0, 0}); }
  // The centre of the node's rectangle in root space.
  Vec2 RootCenter() const;
  // Four corners (bl, tl, tr, br) in root space.
  void RootCorners(Vec2 out[4]) const;
  // Counts changes to this node's rectangle or any ancestor's; caches compare against it.
  uint64_t LayoutVersion() const;

 private:
  friend class Scene;
  friend class SceneManager;
  friend class Component;
  friend class SceneAccess;
  void PropagateActive(bool parentActive);
  void RunAwakeAndEnable();
  void RunDisable();
  void MarkDirty();
  void CollectForDestroy(std::vector<Node*>& out);
  Vec2 ParentSize() const;
  Vec2 ParentPivot() const;

  std::string _name;
  Node* _parent = nullptr;
  Scene* _scene = nullptr;  // set on scene roots; children ask their root
  std::vector<std::unique_ptr<Node>> _children;
  std::vector<std::unique_ptr<Component>> _components;
  RectTransform _rect;
  AliveToken _alive{this};
  bool _activeSelf = true;
  bool _activeInHierarchy = false;  // a node becomes active when it joins an active parent or scene
  bool _destroying = false;
  uint64_t _version = 0;
};

}  // namespace engine
