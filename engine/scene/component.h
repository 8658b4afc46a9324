#pragma once
// Components: behaviour and data attached to a node, with the usual lifecycle.
//
// Lifecycle, in order: Awake (once, the first time the node is active in the hierarchy),
// OnEnable (each time the component becomes enabled and active), Start (once, before its
// first Update), Update / FixedUpdate / LateUpdate (every frame / fixed step while enabled and
// active), OnDisable, OnDestroy (once, when the node or the component is destroyed at the end
// of the frame). The node owns its components.
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/scene/handle.h"

namespace engine {

class Node;
struct CloneMap;

class Component {
 public:
  virtual ~Component();
  Component() = default;
  Component(const Component&) : _alive(this) {}
  Component& operator=(const Component&) = delete;

  Node& node() const { return *_node; }
  // Shorthand for node().
  Node* owner() const { return _node; }
  bool enabled() const { return _enabled; }
  void SetEnabled(bool on);
  // Enabled and the node active in the hierarchy.
  bool IsActiveAndEnabled() const;
  // Destroys this component at the end of the frame.
  void Destroy();
  bool IsDestroying() const { return _destroying; }

  Handle<Component> handle() const { return Handle<Component>(_alive.Observe()); }
  // Expires when the component is freed: bind tasks to it (SpawnBound) so they stop with it.
  std::weak_ptr<void> Lifetime() const { return std::weak_ptr<void*>(_alive.Observe()); }
  template <typename T>
  Handle<T> HandleAs() const {
    return Handle<T>(_alive.Observe());
  }

  // Type name used by layouts and dumps ("Image", "Text", …).
  virtual std::string TypeName() const { return typeid(*this).name(); }
  // A copy for cloning a node tree, or nullptr when this component cannot be cloned.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }
  // After a clone, re-points references to nodes inside the cloned tree.
  virtual void RemapAfterClone(const CloneMap&) {}

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class Node;
  friend class Scene;
  friend class SceneManager;
  friend class SceneAccess;
  Node* _node = nullptr;
  AliveToken _alive{this};
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _enabledCalled = false;  // OnEnable ran without a matching OnDisable
  bool _destroying = false;
  bool _destroyed = false;
};

// CRTP helper: a component that clones by copy construction.
template <typename T, typename Base = Component>
class Clonable : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

}  // namespace engine
