#pragma once
// Listener lists for UI events (button clicks, value changes, submits).
//
// Listeners are called in the order they were added. Adding or removing listeners from inside
// a listener is allowed: a listener removed during an invocation is not called afterwards, one
// added during it is first called by the next invocation. A throwing listener is logged and the
// remaining listeners still run. A copied event (a cloned component) starts with no listeners:
// listeners belong to whoever registered them, never to a copy.
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace engine {

template <typename... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  UiEvent() = default;
  UiEvent(const UiEvent&) {}
  UiEvent& operator=(const UiEvent&) { return *this; }

  // Returns an id for RemoveListener. `owner` (optional) groups listeners for RemoveListeners.
  int AddListener(Listener fn, const void* owner = nullptr) {
    int id = ++_nextId;
    _entries.push_back({id, owner, std::move(fn)});
    return id;
  }
  bool RemoveListener(int id) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it)
      if (it->id == id) {
        _entries.erase(it);
        return true;
      }
    return false;
  }
  // Removes every listener added with this owner; returns how many.
  int RemoveListeners(const void* owner) {
    int n = 0;
    for (auto it = _entries.begin(); it != _entries.end();)
      if (owner && it->owner == owner) {
        it = _entries.erase(it);
        ++n;
      } else {
        ++it;
      }
    return n;
  }
  void RemoveAllListeners() { _entries.clear(); }
  size_t ListenerCount() const { return _entries.size(); }

  void Invoke(Args... args) {
    std::vector<Entry> snapshot = _entries;
    for (auto& e : snapshot) {
      if (!Contains(e.id)) continue;
      try {
        e.fn(args...);
      } catch (const std::exception& ex) {
        Log::Error("UI event listener threw: {}", ex.what());
      } catch (...) {
        Log::Error("UI event listener threw a non-standard exception");
      }
    }
  }

 private:
  struct Entry {
    int id;
    const void* owner;
    Listener fn;
  };
  bool Contains(int id) const {
    for (auto& e : _entries)
      if (e.id == id) return true;
    return false;
  }
  std::vector<Entry> _entries;
  int _nextId = 0;
};

// A member that is reset, not copied, when its component is cloned (callbacks, runtime
// caches). Behaves like the wrapped value otherwise.
template <typename T>
class RuntimeOnly {
 public:
  RuntimeOnly() = default;
  RuntimeOnly(const RuntimeOnly&) {}
  RuntimeOnly& operator=(const RuntimeOnly&) { return *this; }
  T& operator*() { return _value; }
  const T& operator*() const { return _value; }
  T* operator->() { return &_value; }
  const T* operator->() const { return &_value; }

 private:
  T _value{};
};

}  // namespace engine
