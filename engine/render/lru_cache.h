#pragma once
// A least-recently-used map bounded by a total cost (entries count 1 each unless a cost is
// given). Get() refreshes an entry; Put() evicts the oldest entries past the budget, but never
// the one just added.
#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

namespace engine {

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class LruCache {
 public:
  explicit LruCache(size_t budget) : _budget(budget) {}

  // Null when absent.
  Value* Get(const Key& key) {
    auto it = _index.find(key);
    if (it == _index.end()) return nullptr;
    _order.splice(_order.begin(), _order, it->second);
    return &it->second->value;
  }

  Value& Put(Key key, Value value, size_t cost = 1) {
    if (auto it = _index.find(key); it != _index.end()) Erase(it);
    _order.push_front(Entry{std::move(key), std::move(value), cost});
    _index.emplace(_order.front().key, _order.begin());
    _total += cost;
    while (_total > _budget && _order.size() > 1) Erase(_index.find(_order.back().key));
    return _order.front().value;
  }

  void Clear() {
    _index.clear();
    _order.clear();
    _total = 0;
  }
  size_t size() const { return _order.size(); }
  size_t totalCost() const { return _total; }

 private:
  struct Entry {
    Key key;
    Value value;
    size_t cost;
  };
  using Iter = typename std::list<Entry>::iterator;
  void Erase(typename std::unordered_map<Key, Iter, Hash>::iterator it) {
    _total -= it->second->cost;
    _order.erase(it->second);
    _index.erase(it);
  }

  size_t _budget;
  size_t _total = 0;
  std::list<Entry> _order;
  std::unordered_map<Key, Iter, Hash> _index;
};

}  // namespace engine
