#pragma once
// Pools of repeated interface elements (toasts, list cells), one per template name. An
// instance handed out stays taken until it is pushed back (or destroyed), whatever the
// activity of its parent: a list built while its scroll area is still hidden gets one
// instance per row. A pushed-back instance is free when its PoolItem allows reuse.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/singleton.h"
#include "engine/scene/node.h"

namespace solvane {

class ObjectPool;

// Marks a pooled instance; a destroyed instance leaves its pool.
class PoolItem : public engine::Clonable<PoolItem> {
 public:
  std::string TypeName() const override { return "PoolItem"; }
  std::weak_ptr<ObjectPool> pool;
  bool reuse = true;
  bool taken = false;  // handed out and not pushed back yet

 protected:
  void OnDestroy() override;
};

class ObjectPool : public std::enable_shared_from_this<ObjectPool> {
 public:
  explicit ObjectPool(engine::NodeHandle templ) : obj(std::move(templ)) {}
  // A free instance moved under `newParent` (local position and rotation zeroed), or a new
  // clone of the template named by the running count ("1", "2", …).
  engine::Node* PopPool(engine::Node* newParent);
  void Forget(engine::Node* instance);
  bool Contains(const engine::Node* instance) const;

  engine::NodeHandle obj;
  std::vector<engine::NodeHandle> pool;
  int count = 0;
};

class PoolManager : public SingletonComponent<PoolManager> {
 public:
  engine::Node* PopPool(engine::Node* templ, engine::Node* parent);
  // With the template loaded by name from the built-in layouts when its pool is new.
  engine::Node* PopPool(const std::string& objName, engine::Node* parent);
  // Deactivates the instance and frees it to be handed out again; ignores nodes of no pool.
  void PushPool(engine::Node* instance);
  // The built-in layout `objName`, instantiated once and kept inactive as a template.
  engine::Node* GetObject(const std::string& objName);

 private:
  std::map<std::string, std::shared_ptr<ObjectPool>> _objectPools;
  std::map<std::string, engine::NodeHandle> _templates;
};

}  // namespace solvane
