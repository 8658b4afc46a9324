#pragma once
// Characters by name, in insertion order. Setting a name that is already present replaces
// the record at the position of its first insertion.
#include <string>
#include <unordered_map>
#include <vector>

#include "client/characters/role_model.h"

namespace solvane {

class RoleDictionary {
 public:
  void Set(RoleModelPtr role) {
    auto [it, added] = _index.try_emplace(role->Name, _order.size());
    if (added)
      _order.push_back(std::move(role));
    else
      _order[it->second] = std::move(role);
  }
  // The record, or nullptr.
  RoleModelPtr Get(const std::string& name) const {
    auto it = _index.find(name);
    return it == _index.end() ? nullptr : _order[it->second];
  }
  bool Contains(const std::string& name) const { return _index.count(name) > 0; }
  // Every record in insertion order.
  const std::vector<RoleModelPtr>& InOrder() const { return _order; }
  size_t size() const { return _order.size(); }
  bool empty() const { return _order.empty(); }

 private:
  std::vector<RoleModelPtr> _order;
  std::unordered_map<std::string, size_t> _index;
};

}  // namespace solvane
