/*
 * Runs the per-frame component passes, carries out deferred destruction and switches scenes.
 * Destroy calls put handles in one process-wide queue; FlushDestroyed resolves them, runs the
 * teardown callbacks and then frees the objects. Each pass first collects the active components
 * into _scratch, then checks each one again just before calling it. Update is where Start runs,
 * and the fixed and late passes skip components that have not started. LoadScene only records a
 * name, and ProcessPendingLoad makes the switch.
 */
#include "engine/scene/scene.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/destroy_queue.h"

namespace engine {

namespace {
// Holds handles, so an object freed by another route before the flush reads empty and is skipped.
struct DestroyQueue {
  std::vector<NodeHandle> nodes;
  std::vector<Handle<Component>> components;
};
DestroyQueue& Pending() {
  static DestroyQueue q;
  return q;
}

}  // namespace

namespace detail {
void QueueDestroy(Node* n) { Pending().nodes.push_back(n->handle()); }
void QueueDestroy(Component* c) { Pending().components.push_back(c->handle()); }
}  // namespace detail

// ---------------------------------------------------------------- teardown helpers

class SceneAccess {
 public:
  // Runs OnDisable/OnDestroy for one component exactly once.
  static void Teardown(Component& c) {
    if (c._destroyed) return;
    // Set before the callbacks, so a nested teardown returns at once and IsActiveAndEnabled is
    // already false inside them.
    c._destroyed = true;
    if (c._enabledCalled) {
      c._enabledCalled = false;
      c.OnDisable();
    }
    // A component that was never awake gets no OnDestroy.
    if (c._awoken) c.OnDestroy();
    // Killed last, so handles still resolve during the callbacks.
    c._alive.Kill();
  }
  static void TeardownTree(Node& n) {
    n._destroying = true;
    // Children first so a parent's OnDestroy may still read its (dying) children's state.
    for (size_t i = 0; i < n._children.size(); ++i) TeardownTree(*n._children[i]);
    for (size_t i = 0; i < n._components.size(); ++i) Teardown(*n._components[i]);
    // Cleared directly, so the PropagateActive(false) in a later Detach finds nothing to change
    // and runs no callback again.
    n._activeInHierarchy = false;
    n._alive.Kill();
  }
  static void RemoveComponent(Component& c) {
    // Read first because the erase below frees the component.
    Node* n = c._node;
    Teardown(c);
    auto& v = n->_components;
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.get() == &c; }), v.end());
  }
  static bool Started(Component& c) { return c._started; }
  static void MarkStarted(Component& c) { c._started = true; }
  static void Start(Component& c) { c.Start(); }
  static void Update(Component& c) { c.Update(); }
  static void FixedUpdate(Component& c) { c.FixedUpdate(); }
  static void LateUpdate(Component& c) { c.LateUpdate(); }
};

// Teardown comes before Detach so that OnDestroy can still reach the parent and scene. A node with
// neither is torn down but stays with its owner.
void DestroyImmediate(Node* node) {
  if (!node) return;
  SceneAccess::TeardownTree(*node);
  auto owned = node->Detach();  // freed here
}

void FlushDestroyed() {
  // The limit of 64 rounds stops callbacks that keep destroying more; what is left stays queued
  // for the next call.
  auto& q = Pending();
  // OnDestroy may destroy more: loop until the queue stays empty.
  for (int round = 0; round < 64 && (!q.nodes.empty() || !q.components.empty()); ++round) {
    // Moved out because callbacks may add to the queue during the loop.
    auto comps = std::move(q.components);
    q.components.clear();
    for (auto& h : comps)
      if (Component* c = h.get()) SceneAccess::RemoveComponent(*c);
    auto nodes = std::move(q.nodes);
    q.nodes.clear();
    // A node already freed along with its parent earlier in this list reads empty here.
    for (auto& h : nodes)
      if (Node* n = h.get()) DestroyImmediate(n);
  }
}

// ---------------------------------------------------------------- Scene

Scene::Scene(std::string name) : _name(std::move(name)) {}

Scene::~Scene() {
  // All roots are torn down before any is freed, so one root's OnDestroy can still read another.
  for (auto& r : _roots) SceneAccess::TeardownTree(*r);
  _roots.clear();
}

Node* Scene::CreateRoot(std::string name) { return AdoptRoot(std::make_unique<Node>(std::move(name))); }

Node* Scene::AdoptRoot(std::unique_ptr<Node> root) {
  Node* raw = root.get();
  raw->_parent = nullptr;
  // Scene and list entry are set before activation, so Awake can already use scene() and find this
  // root.
  raw->_scene = this;
  _roots.push_back(std::move(root));
  raw->PropagateActive(true);
  return raw;
}

// Leaves the activity flags alone: Node::Detach deactivates afterwards, while DontDestroyOnLoad
// relies on the node staying active.
std::unique_ptr<Node> Scene::DetachRoot(Node* root) {
  auto it = std::find_if(_roots.begin(), _roots.end(), [&](auto& p) { return p.get() == root; });
  if (it == _roots.end()) return nullptr;
  auto owned = std::move(*it);
  _roots.erase(it);
  owned->_scene = nullptr;
  return owned;
}

Node* Scene::Find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  // First takes the leading segment as a root's name. Roots may share a name, so a failed match
  // moves on to the next one; the second loop then searches for the full path below each root.
  for (auto& r : _roots) {
    if (r->name() != first) continue;
    if (slash == std::string_view::npos) return r.get();
    if (Node* n = r->Find(path.substr(slash + 1))) return n;
  }
  for (auto& r : _roots)
    if (Node* n = r->Find(path)) return n;
  return nullptr;
}

void Scene::Collect(std::vector<Component*>& out) const {
  for (size_t i = 0; i < _roots.size(); ++i) {
    _roots[i]->VisitDepthFirst([&](const Node& n) {
      // Prunes the whole subtree, as nothing below an inactive node is active.
      if (!n.activeInHierarchy()) return false;
      for (auto& c : n.components())
        if (c->enabled() && !c->IsDestroying()) out.push_back(c.get());
      return true;
    });
  }
}

namespace {
template <typename Fn>
void RunPass(std::vector<Component*>& list, Fn&& fn) {
  for (Component* c : list) {
    // An earlier callback in this pass may have disabled or marked this component. The raw
    // pointers stay valid only while destruction is deferred, so nothing may free nodes during a
    // pass.
    if (!c->IsActiveAndEnabled() || c->IsDestroying()) continue;
    try {
      fn(*c);
    } catch (const std::exception& e) {
      // One failing component is logged and the rest still run; exceptions not derived from
      // std::exception pass through.
      Log::Error("component {} on '{}' threw: {}", c->TypeName(), c->node().Path(), e.what());
    }
  }
}
}  // namespace

void Scene::Update() {
  _scratch.clear();
  Collect(_scratch);
  RunPass(_scratch, [](Component& c) {
    if (!SceneAccess::Started(c)) {
      // Marked before the call, so a Start that throws is not run again.
      SceneAccess::MarkStarted(c);
      SceneAccess::Start(c);
      // Start may have disabled the component or its node; otherwise the first Update follows in
      // the same frame.
      if (!c.IsActiveAndEnabled()) return;
    }
    SceneAccess::Update(c);
  });
}

void Scene::FixedUpdate() {
  _scratch.clear();
  Collect(_scratch);
  RunPass(_scratch, [](Component& c) {
    // A component waits here until an Update pass has run its Start.
    if (SceneAccess::Started(c)) SceneAccess::FixedUpdate(c);
  });
}

void Scene::LateUpdate() {
  _scratch.clear();
  Collect(_scratch);
  RunPass(_scratch, [](Component& c) {
    if (SceneAccess::Started(c)) SceneAccess::LateUpdate(c);
  });
}

// ---------------------------------------------------------------- SceneManager

SceneManager::SceneManager() : _persistent(std::make_unique<Scene>("DontDestroyOnLoad")) {}

SceneManager& SceneManager::Instance() {
  static SceneManager m;
  return m;
}

void SceneManager::Register(const std::string& name, Builder builder) { _builders[name] = std::move(builder); }

bool SceneManager::LoadScene(const std::string& name) {
  if (!_builders.count(name)) {
    Log::Error("scene '{}' is not registered", name);
    return false;
  }
  // A later call before the switch replaces the name.
  _pending = name;
  return true;
}

bool SceneManager::LoadSceneImmediate(const std::string& name) {
  auto it = _builders.find(name);
  if (it == _builders.end()) {
    Log::Error("scene '{}' is not registered", name);
    return false;
  }
  _active.reset();  // tears the old scene down first
  _active = std::make_unique<Scene>(name);
  // The new scene is already the active one, so callbacks run by the builder can find nodes built
  // so far.
  it->second(*_active);
  // Copied so that a listener may change the list while it is being walked.
  auto listeners = _loaded;
  for (auto& fn : listeners) fn(name);
  return true;
}

bool SceneManager::ProcessPendingLoad() {
  if (_pending.empty()) return false;
  std::string name = std::move(_pending);
  // Cleared before loading, so a LoadScene made during the load is kept for the next call.
  _pending.clear();
  return LoadSceneImmediate(name);
}

void SceneManager::DontDestroyOnLoad(Node* root) {
  if (!root || root->parent()) {
    Log::Warning("DontDestroyOnLoad takes a root node");
    return;
  }
  Scene* from = root->scene();
  if (from == _persistent.get()) return;
  // Uses DetachRoot, as Node::Detach would run OnDisable.
  std::unique_ptr<Node> owned = from ? from->DetachRoot(root) : nullptr;
  if (!owned) return;
  // Move without deactivating: the node stays active throughout.
  Node* raw = owned.get();
  raw->_scene = _persistent.get();
  _persistent->_roots.push_back(std::move(owned));
}

Node* SceneManager::Find(std::string_view path) const {
  // The persistent scene wins when both hold the path.
  if (Node* n = _persistent->Find(path)) return n;
  return _active ? _active->Find(path) : nullptr;
}

void SceneManager::Update() {
  _persistent->Update();
  if (_active) _active->Update();
}
void SceneManager::FixedUpdate() {
  _persistent->FixedUpdate();
  if (_active) _active->FixedUpdate();
}
void SceneManager::LateUpdate() {
  _persistent->LateUpdate();
  if (_active) _active->LateUpdate();
}

void SceneManager::Reset() {
  _active.reset();
  _persistent = std::make_unique<Scene>("DontDestroyOnLoad");
  _builders.clear();
  _pending.clear();
  _loaded.clear();
  // Empties the queue of whatever the teardown callbacks added; handles to freed objects are
  // simply dropped.
  FlushDestroyed();
}

}  // namespace engine
