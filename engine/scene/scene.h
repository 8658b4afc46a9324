#pragma once
// Scenes and the frame passes over their trees.
//
// A Scene owns its root nodes. The SceneManager keeps the active scene and one persistent
// scene for objects that survive scene loads, builds scenes by name from registered
// builders, and runs the per-frame passes. Loading a scene is deferred to the end of the
// frame, like destruction.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"

namespace engine {

class Scene {
 public:
  explicit Scene(std::string name);
  // Destroys every root at once (OnDisable/OnDestroy run).
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return _name; }
  Node* CreateRoot(std::string name);
  Node* AdoptRoot(std::unique_ptr<Node> root);
  std::unique_ptr<Node> DetachRoot(Node* root);
  const std::vector<std::unique_ptr<Node>>& roots() const { return _roots; }
  // First segment names a root; the rest resolves like Node::Find. A single name is also
  // searched depth-first through every root.
  Node* Find(std::string_view path) const;

  // Frame passes over active, enabled components in tree order. Components added during a
  // pass get their Start and first Update on the next frame.
  void Update();
  void FixedUpdate();
  void LateUpdate();

 private:
  friend class Node;
  friend class SceneManager;
  void Collect(std::vector<Component*>& out) const;
  std::string _name;
  std::vector<std::unique_ptr<Node>> _roots;
  std::vector<Component*> _scratch;
};

// Frees everything marked with Destroy() (nodes and components), running their OnDisable and
// OnDestroy first. The loop calls it at the end of every frame.
void FlushDestroyed();
// Destroys a node now (tests and teardown only).
void DestroyImmediate(Node* node);

class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;

  static SceneManager& Instance();

  void Register(const std::string& name, Builder builder);
  // Requests a scene load; it happens at the end of the current frame (ProcessPendingLoad).
  // Returns false for an unknown name (logged).
  bool LoadScene(const std::string& name);
  // Builds the scene now (start-up and tests).
  bool LoadSceneImmediate(const std::string& name);
  Scene* ActiveScene() const { return _active.get(); }
  Scene& Persistent() { return *_persistent; }
  // Moves a root node into the persistent scene so it survives scene loads.
  void DontDestroyOnLoad(Node* root);
  // Looks a path up in the persistent scene, then the active one.
  Node* Find(std::string_view path) const;

  void Update();
  void FixedUpdate();
  void LateUpdate();
  // Applies a requested scene load. Returns true when one happened.
  bool ProcessPendingLoad();
  // Drops every scene and builder (tests).
  void Reset();

  // Listeners told after a scene was built (name of the scene).
  void OnSceneLoaded(std::function<void(const std::string&)> fn) { _loaded.push_back(std::move(fn)); }

 private:
  SceneManager();
  std::map<std::string, Builder> _builders;
  std::unique_ptr<Scene> _persistent;
  std::unique_ptr<Scene> _active;
  std::string _pending;
  std::vector<std::function<void(const std::string&)>> _loaded;
};

}  // namespace engine
