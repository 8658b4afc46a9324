#pragma once
// The event bus. Managers publish subjects; the windows that show their state listen while
// they exist. Main thread only; listeners run synchronously inside Send.
//
// A listener is an (owner, handler) pair; two listeners are equal when both are equal, so a
// window removes exactly what it registered. Registering the same listener twice makes it
// run twice per send. Remove with a listener drops the last equal one (the subject's entry
// stays, possibly empty); Remove with no listener drops the subject's whole entry. A listener
// that throws is logged and ends that send only. Changes to the list being sent take effect
// from the next send.
#include <any>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "client/core/message_subject.h"
#include "client/core/singleton.h"

namespace solvane {

using MsgParams = std::vector<std::any>;

class MsgListener {
 public:
  MsgListener() = default;
  // A member function of an owner object: equality by (owner, member function).
  template <typename C>
  static MsgListener Bind(C* owner, void (C::*method)(const MsgParams&)) {
    MsgListener l;
    l._owner = owner;
    static_assert(sizeof(method) <= sizeof(l._handlerId));
    std::memcpy(l._handlerId.data(), &method, sizeof(method));
    l._fn = [owner, method](const MsgParams& p) { (owner->*method)(p); };
    return l;
  }
  // A closure with an explicit identity: (owner, tag) decides equality.
  static MsgListener Make(const void* owner, const void* tag, std::function<void(const MsgParams&)> fn) {
    MsgListener l;
    l._owner = owner;
    std::memcpy(l._handlerId.data(), &tag, sizeof(tag));
    l._fn = std::move(fn);
    return l;
  }
  bool operator==(const MsgListener& o) const { return _owner == o._owner && _handlerId == o._handlerId; }
  void operator()(const MsgParams& p) const { _fn(p); }
  const void* owner() const { return _owner; }
  explicit operator bool() const { return static_cast<bool>(_fn); }

 private:
  const void* _owner = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> _handlerId{};
  std::function<void(const MsgParams&)> _fn;
};

class MsgEventCenter : public SingletonComponent<MsgEventCenter> {
 public:
  void Register(EMessageSubject subject, MsgListener listener);
  // With a listener: removes the last equal one. With std::nullopt: removes the entry.
  void Remove(EMessageSubject subject, std::optional<MsgListener> listener);
  void Send(EMessageSubject subject, const MsgParams& params);
  void Send(EMessageSubject subject, std::any param) { Send(subject, MsgParams{std::move(param)}); }
  void Send(EMessageSubject subject) { Send(subject, MsgParams{}); }

  // Listeners registered for a subject now (tests and diagnostics).
  size_t ListenerCount(EMessageSubject subject) const;
  bool HasEntry(EMessageSubject subject) const { return _messageEvents.count(subject) > 0; }

 private:
  std::map<EMessageSubject, std::vector<MsgListener>> _messageEvents;
};

// Remembers what one owner registered so that it can remove exactly those in one call.
class MsgSubscriptions {
 public:
  template <typename C>
  void Add(EMessageSubject s, C* owner, void (C::*method)(const MsgParams&)) {
    Add(s, MsgListener::Bind(owner, method));
  }
  void Add(EMessageSubject s, MsgListener l);
  // Removes every listener added here, in reverse order.
  void RemoveAll();
  ~MsgSubscriptions() { RemoveAll(); }

 private:
  std::vector<std::pair<EMessageSubject, MsgListener>> _added;
};

// Reads payload element i as T; std::nullopt when it is missing or of another type.
template <typename T>
std::optional<T> Param(const MsgParams& p, size_t i) {
  if (i >= p.size()) return std::nullopt;
  if (const T* v = std::any_cast<T>(&p[i])) return *v;
  return std::nullopt;
}

}  // namespace solvane
