#pragma once
// Promise<T> and Completion<T>: how callback-style code hands a result to a task.
//
//   Promise<Reply> promise;
//   Completion<Reply> reply = promise.GetCompletion();
//   client.Send(request, [promise](Reply r) { promise.Resolve(std::move(r)); });
//   Reply r = co_await reply;        // inside a Task
//
// The producer side (Promise) is copyable, so it fits in any callback. The first Resolve or
// Reject settles the completion; later ones are ignored. When the last copy of a Promise is
// destroyed unsettled, the completion fails with BrokenPromise, so an awaiting task never
// hangs on an operation that was dropped.
//
// Threads: Resolve, Reject and dropping a Promise may happen on any thread; off the main
// thread they are forwarded through engine::MainThread::Post and take effect when the main
// thread drains its queue. Everything else is main-thread only.
//
// The awaiting task resumes at the next TaskScheduler::Tick after the completion settles
// (never inside Resolve), or at once when it had settled before being awaited. A task that
// is stopped while waiting simply never sees the result.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/task/scheduler.h"

namespace engine {

// The error an awaiting task receives when every Promise was dropped without settling.
class BrokenPromise : public std::runtime_error {
 public:
  BrokenPromise() : std::runtime_error("the operation was abandoned before it completed") {}
};

namespace detail {

struct Unit {};

// Runs `fn` now when called on the main thread, otherwise posts it there.
void OnMainThread(std::function<void()> fn);
bool OnMainThreadNow();

template <class T>
struct CompletionState {
  using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

  std::optional<Stored> value;
  std::exception_ptr error;
  bool settled = false;
  bool taken = false;  // an awaiter has received the outcome
  std::coroutine_handle<> waiter;
  std::weak_ptr<TaskState> waiterTask;

  void Resolve(Stored v) {
    if (settled) return;
    value.emplace(std::move(v));
    Settle();
  }
  void Reject(std::exception_ptr e) {
    if (settled) return;
    error = std::move(e);
    Settle();
  }

 private:
  void Settle() {
    settled = true;
    if (!waiter) return;
    std::coroutine_handle<> h = std::exchange(waiter, {});
    ResumeAtNextTick(std::exchange(waiterTask, {}), h);
  }
};

template <class T>
class CompletionAwaiter {
 public:
  explicit CompletionAwaiter(std::shared_ptr<CompletionState<T>> s) : s_(std::move(s)) {}
  CompletionAwaiter(const CompletionAwaiter&) = delete;
  CompletionAwaiter& operator=(const CompletionAwaiter&) = delete;
  // Destroyed while still registered: the task was stopped; forget it so a later
  // settlement wakes nobody.
  ~CompletionAwaiter() {
    if (s_ && self_ && s_->waiter == self_) {
      s_->waiter = {};
      s_->waiterTask.reset();
    }
  }

  bool await_ready() const {
    if (!s_) throw std::logic_error("co_await on an empty Completion");
    if (s_->taken || s_->waiter) throw std::logic_error("a Completion can be awaited only once");
    return s_->settled;
  }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    self_ = h;
    s_->waiter = h;
    s_->waiterTask = WeakOf(TaskOf(h));
  }
  T await_resume() {
    self_ = {};
    s_->taken = true;
    if (s_->error) std::rethrow_exception(s_->error);
    if constexpr (!std::is_void_v<T>) return std::move(*s_->value);
  }

 private:
  std::shared_ptr<CompletionState<T>> s_;
  std::coroutine_handle<> self_;
};

}  // namespace detail

template <class T>
class Completion;

template <class T>
class Promise {
  using State = detail::CompletionState<T>;
  using Stored = typename State::Stored;

 public:
  Promise() : state_(std::make_shared<State>()), producer_(std::make_shared<Producer>(state_)) {}

  void Resolve(Stored value) const
    requires(!std::is_void_v<T>)
  {
    if (!state_) return;
    if (detail::OnMainThreadNow()) {
      state_->Resolve(std::move(value));
      return;
    }
    auto boxed = std::make_shared<Stored>(std::move(value));
    detail::OnMainThread([s = state_, boxed] { s->Resolve(std::move(*boxed)); });
  }
  void Resolve() const
    requires std::is_void_v<T>
  {
    if (!state_) return;
    detail::OnMainThread([s = state_] { s->Resolve(detail::Unit{}); });
  }
  // The awaiting task receives `error` as an exception from its co_await.
  void Reject(std::exception_ptr error) const {
    if (!state_) return;
    detail::OnMainThread([s = state_, error] { s->Reject(error); });
  }
  template <class E>
  void Reject(E error) const {
    Reject(std::make_exception_ptr(std::move(error)));
  }

  // Settled already (main thread only).
  bool IsSettled() const { return state_ && state_->settled; }
  // The awaitable side; it may be awaited once, by one task.
  Completion<T> GetCompletion() const { return Completion<T>(state_); }

 private:
  // Shared by every copy; the last copy to go fails an unsettled completion.
  struct Producer {
    explicit Producer(std::shared_ptr<State> s) : state(std::move(s)) {}
    ~Producer() {
      try {
        detail::OnMainThread([s = std::move(state)] {
          if (!s->settled) s->Reject(std::make_exception_ptr(BrokenPromise()));
        });
      } catch (...) {
        // Out of memory while giving up on an operation: nothing better to do.
      }
    }
    std::shared_ptr<State> state;
  };

  std::shared_ptr<State> state_;
  std::shared_ptr<Producer> producer_;
};

template <class T>
class Completion {
 public:
  Completion() = default;
  // Settled already (main thread only).
  bool IsSettled() const { return state_ && state_->settled; }
  detail::CompletionAwaiter<T> operator co_await() const { return detail::CompletionAwaiter<T>(state_); }

 private:
  friend class Promise<T>;
  explicit Completion(std::shared_ptr<detail::CompletionState<T>> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::CompletionState<T>> state_;
};

}  // namespace engine
