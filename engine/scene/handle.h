#pragma once
// Weak handles: what anything held across frames (timers, tweens, tasks, listeners, pools)
// keeps instead of a raw pointer. A handle reads empty (nullptr) once its object is destroyed.
#include <memory>

namespace engine {

// The liveness token an object owns; handles observe it.
class AliveToken {
 public:
  AliveToken() : _cell(std::make_shared<void*>(nullptr)) {}
  explicit AliveToken(void* self) : _cell(std::make_shared<void*>(self)) {}
  ~AliveToken() { Kill(); }
  AliveToken(const AliveToken&) = delete;
  AliveToken& operator=(const AliveToken&) = delete;
  void Kill() {
    if (_cell) *_cell = nullptr;
  }
  std::weak_ptr<void*> Observe() const { return _cell; }

 private:
  std::shared_ptr<void*> _cell;
};

// A weak handle to a T that owns an AliveToken. Copyable; default-constructed reads empty.
template <typename T>
class Handle {
 public:
  Handle() = default;
  Handle(std::weak_ptr<void*> cell) : _cell(std::move(cell)) {}
  T* get() const {
    auto c = _cell.lock();
    return c && *c ? static_cast<T*>(*c) : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return get() == o.get(); }

 private:
  std::weak_ptr<void*> _cell;
};

}  // namespace engine
