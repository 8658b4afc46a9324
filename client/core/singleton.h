#pragma once
// The two singleton bases every manager is built on.
//
// SingletonClass<T>: a plain object created on the first read of Instance() with T's default
// constructor. Its Init() is never called by the base; start-up or the owner calls it.
//
// SingletonComponent<T>: a component on a node named after T that survives scene loads and
// receives frame, fixed-step, pause and quit notifications. Reading Instance() while the slot
// is empty or holds a destroyed component creates the node and attaches a T. A T placed some
// other way registers itself when it wakes: if a live instance already exists the newcomer's
// whole node is destroyed, otherwise it takes the slot and Init() runs once.
//
// Every instance is recorded in SingletonRegistry so tests can tear them all down in reverse
// order of creation and start from nothing. Production code never resets them.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/lifecycle.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace solvane {

class SingletonRegistry {
 public:
  // Records a tear-down action for one instance.
  static void Record(std::function<void()> reset);
  // Runs every recorded tear-down, newest first, and forgets them (tests, restart).
  static void ResetAll();
};

// The readable type name of T without namespaces ("solvane::UiManager" → "UiManager").
std::string ShortTypeName(const std::type_info& t);

template <typename T>
class SingletonClass {
 public:
  static T& Instance() {
    if (!Slot()) {
      Slot() = std::unique_ptr<T>(new T());
      SingletonRegistry::Record([] { Slot().reset(); });
    }
    return *Slot();
  }
  static bool Exists() { return Slot() != nullptr; }
  virtual void Init() {}
  virtual ~SingletonClass() = default;

 protected:
  SingletonClass() = default;

 private:
  static std::unique_ptr<T>& Slot() {
    static std::unique_ptr<T> slot;
    return slot;
  }
};

namespace detail {
// Creates a root node in the persistent scene (survives scene loads).
engine::Node* CreatePersistentNode(const std::string& name);
void MakePersistent(engine::Node& node);
}  // namespace detail

template <typename T>
class SingletonComponent : public engine::Component {
 public:
  static T& Instance() {
    if (T* live = Slot().get()) return *live;
    engine::Node* node = detail::CreatePersistentNode(ShortTypeName(typeid(T)));
    T* created = node->AddComponent<T>();
    Slot() = created->template HandleAs<T>();  // the same component again
    return *created;
  }
  static bool Exists() { return Slot().get() != nullptr; }
  virtual void Init() {}

  std::string TypeName() const override { return ShortTypeName(typeid(T)); }

 protected:
  void Awake() override {
    if (T* live = Slot().get(); live && live != static_cast<T*>(this)) {
      node().Destroy();
      _duplicate = true;
      return;
    }
    detail::MakePersistent(node());
    Slot() = this->template HandleAs<T>();
    if (!_registered) {
      _registered = true;
      _pauseId = engine::Lifecycle::OnPause([h = this->template HandleAs<T>()](bool p) {
        if (T* t = h.get()) static_cast<SingletonComponent<T>*>(t)->OnApplicationPause(p);
      });
      _focusId = engine::Lifecycle::OnFocus([h = this->template HandleAs<T>()](bool f) {
        if (T* t = h.get()) static_cast<SingletonComponent<T>*>(t)->OnApplicationFocus(f);
      });
      _quitId = engine::Lifecycle::OnQuit([h = this->template HandleAs<T>()] {
        if (T* t = h.get()) static_cast<SingletonComponent<T>*>(t)->OnApplicationQuit();
      });
      SingletonRegistry::Record([h = this->template HandleAs<T>()] {
        if (T* t = h.get()) {
          engine::Node* n = &t->node();
          n->Destroy();
        }
      });
      Init();
    }
  }
  void OnDestroy() override {
    if (_registered) {
      engine::Lifecycle::Unsubscribe(_pauseId);
      engine::Lifecycle::Unsubscribe(_focusId);
      engine::Lifecycle::Unsubscribe(_quitId);
    }
  }
  // Notifications a manager may override.
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}

  bool IsDuplicate() const { return _duplicate; }

 private:
  static engine::Handle<T>& Slot() {
    static engine::Handle<T> slot;
    return slot;
  }
  bool _registered = false;
  bool _duplicate = false;
  uint64_t _pauseId = 0, _focusId = 0, _quitId = 0;
};

}  // namespace solvane
