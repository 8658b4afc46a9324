/*
 * Hands out, takes back and forgets pooled nodes. PoolManager finds the ObjectPool for a template
 * name and passes the request on; that pool reuses a free instance or clones its template. The
 * PoolItem on each clone carries the taken flag and a weak link to its pool, through which a
 * destroyed node removes itself.
 */
#include "client/core/pool_manager.h"

#include <algorithm>

#include "client/core/debug_util.h"
#include "client/core/resource_manager.h"

namespace solvane {

void PoolItem::OnDestroy() {
  try {
    if (auto p = pool.lock()) p->Forget(&node());
  } catch (const std::exception& e) {
    DebugUtil::LogException(e);
  }
}

bool ObjectPool::Contains(const engine::Node* instance) const {
  return std::any_of(pool.begin(), pool.end(), [&](const engine::NodeHandle& h) { return h.get() == instance; });
}

void ObjectPool::Forget(engine::Node* instance) {
  // Empty handles go too, so this works whether or not the dying node's handle still resolves.
  std::erase_if(pool, [&](const engine::NodeHandle& h) { return !h || h.get() == instance; });
}

engine::Node* ObjectPool::PopPool(engine::Node* newParent) {
  for (auto& h : pool) {
    engine::Node* n = h.get();
    // A node being destroyed can still have a live handle, so it is skipped explicitly.
    if (!n || n->IsDestroying()) continue;
    auto* item = n->GetComponent<PoolItem>();
    if (!item || item->taken || !item->reuse) continue;
    item->taken = true;
    n->SetActive(true);
    if (newParent && n->parent() != newParent) n->SetParent(newParent);
    n->SetLocalPosition({0, 0});
    n->rect().rotation = 0;
    return n;
  }
  // Without a parent no clone is made, though the loop above may still return a free instance,
  // left under its current parent.
  engine::Node* templ = obj.get();
  if (!templ || !newParent) return nullptr;
  engine::Node* n = newParent->AdoptChild(templ->Clone());
  n->SetActive(true);
  n->SetName(std::to_string(++count));
  auto* item = n->GetOrAddComponent<PoolItem>();
  // Requires the pool to be owned by a shared_ptr, as PoolManager's make_shared ensures.
  item->pool = weak_from_this();
  item->taken = true;
  pool.push_back(n->handle());
  return n;
}

engine::Node* PoolManager::PopPool(engine::Node* templ, engine::Node* parent) {
  if (!templ) return nullptr;
  auto& p = _objectPools[templ->name()];
  // A pool whose template has died is replaced, since it could no longer clone.
  if (!p || !p->obj) p = std::make_shared<ObjectPool>(templ->handle());
  return p->PopPool(parent);
}

engine::Node* PoolManager::PopPool(const std::string& objName, engine::Node* parent) {
  auto it = _objectPools.find(objName);
  if (it == _objectPools.end() || !it->second->obj) {
    engine::Node* templ = GetObject(objName);
    if (!templ) return nullptr;
    _objectPools[objName] = std::make_shared<ObjectPool>(templ->handle());
  }
  return _objectPools[objName]->PopPool(parent);
}

void PoolManager::PushPool(engine::Node* instance) {
  if (!instance) return;
  for (auto& [name, p] : _objectPools)
    if (p->Contains(instance)) {
      if (auto* item = instance->GetComponent<PoolItem>()) item->taken = false;
      instance->SetActive(false);
      return;
    }
}

engine::Node* PoolManager::GetObject(const std::string& objName) {
  if (auto it = _templates.find(objName); it != _templates.end())
    if (engine::Node* n = it->second.get()) return n;
  engine::Node* n = ResourceManager::Instance().InstantiateUi(objName, &node());
  if (!n) return nullptr;
  n->SetActive(false);
  _templates[objName] = n->handle();
  return n;
}

}  // namespace solvane
