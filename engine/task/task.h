#pragma once
// Task<T>: a coroutine that produces a T (or nothing, for Task<void>).
//
//  - Lazy: the body does not run until the task is awaited by another task or spawned
//    (engine/task/scheduler.h). A Task that dies unstarted destroys its frame.
//  - Awaitable once from another Task: `T v = co_await Child();` runs the child inside the
//    awaiting task; its result is returned and its exception rethrown in the awaiter.
//  - Move-only. The Task object owns its frame unless it was handed to Spawn; a child's
//    frame lives until the awaiting expression ends (or the whole task is stopped).
//
// A child that finishes without suspending is continued inline (await_suspend returns
// false), so a loop of any number of such awaits uses constant stack. Nesting depth (a task
// awaiting a task awaiting a task ...) does use stack, one level per awaiting task.
#include <coroutine>
#include <cstddef>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace engine {

template <class T = void>
class Task;

namespace detail {

struct TaskState;  // one per spawned task, shared by every coroutine running inside it

// Lets one awaiting coroutine wait for several children (WhenAll).
struct JoinCounter {
  std::size_t remaining = 0;
  std::coroutine_handle<> waiter;
};

struct PromiseBase {
  TaskState* task = nullptr;               // set when the coroutine starts
  std::coroutine_handle<> continuation;    // the awaiting coroutine, if any
  JoinCounter* join = nullptr;             // set instead of continuation by WhenAll
  bool startedInline = false;              // the awaiter's await_suspend is still on the stack
  std::exception_ptr error;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> self) const noexcept {
      PromiseBase& p = self.promise();
      // The awaiter may destroy this frame as soon as it runs again: read everything first
      // and touch nothing afterwards.
      if (JoinCounter* join = p.join) {
        if (--join->remaining == 0) join->waiter.resume();
        return;
      }
      if (p.startedInline) return;  // the awaiter sees done() and carries on by itself
      if (std::coroutine_handle<> next = p.continuation) next.resume();
    }
    void await_resume() const noexcept {}
  };

  std::suspend_always initial_suspend() const noexcept { return {}; }
  FinalAwaiter final_suspend() const noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T>
struct TaskPromise : PromiseBase {
  std::optional<T> value;

  Task<T> get_return_object() noexcept;
  void return_value(T v) { value.emplace(std::move(v)); }
  T TakeResult() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <>
struct TaskPromise<void> : PromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() const noexcept {}
  void TakeResult() const {
    if (error) std::rethrow_exception(error);
  }
};

// The task a coroutine handle of ours runs inside; only our own coroutines qualify.
template <class P>
TaskState* TaskOf(std::coroutine_handle<P> h) {
  static_assert(std::is_base_of_v<PromiseBase, P>,
                "engine awaitables can only be awaited inside an engine::Task");
  return h.promise().task;
}

template <class T>
struct TaskAwaiter {
  std::coroutine_handle<TaskPromise<T>> child;

  bool await_ready() const noexcept { return !child || child.done(); }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> parent) {
    TaskPromise<T>& p = child.promise();
    p.task = TaskOf(parent);
    p.continuation = parent;
    p.startedInline = true;
    child.resume();
    p.startedInline = false;
    return !child.done();
  }
  T await_resume() {
    if (!child) throw std::logic_error("co_await on an empty Task");
    return child.promise().TakeResult();
  }
};

struct TaskAccess;

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;

  Task() noexcept = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  // False for a default-constructed or moved-from task (awaiting one throws logic_error).
  explicit operator bool() const noexcept { return static_cast<bool>(handle_); }

  detail::TaskAwaiter<T> operator co_await() const noexcept { return {handle_}; }

 private:
  friend struct detail::TaskAccess;
  friend struct detail::TaskPromise<T>;
  explicit Task(std::coroutine_handle<promise_type> h) noexcept : handle_(h) {}

  std::coroutine_handle<promise_type> handle_;
};

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

struct TaskAccess {
  template <class T>
  static std::coroutine_handle<TaskPromise<T>> Handle(const Task<T>& t) noexcept {
    return t.handle_;
  }
  template <class T>
  static std::coroutine_handle<TaskPromise<T>> Release(Task<T>& t) noexcept {
    return std::exchange(t.handle_, {});
  }
};

}  // namespace detail
}  // namespace engine
