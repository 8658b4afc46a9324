#pragma once
// WhenAll: run several tasks side by side inside the awaiting task and wait for all.
//
//   co_await WhenAll(FadeOut(a), FadeIn(b));           // Task<void>s
//   std::vector<int> sizes = co_await WhenAll(std::move(loads));  // vector<Task<int>>
//
// Every child runs to its end even when another fails; then the first failure in argument
// order is rethrown, otherwise the results come back in argument order. Stopping the
// awaiting task stops all of them. An empty child counts as a failure (logic_error).
#include <coroutine>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/task/task.h"

namespace engine {
namespace detail {

template <class T>
class JoinAwaiter {
 public:
  explicit JoinAwaiter(std::vector<Task<T>>& tasks) : tasks_(tasks) {}

  bool await_ready() const noexcept { return tasks_.empty(); }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> h) {
    // One extra count while starting, so a child finishing early cannot resume us yet.
    counter_.remaining = tasks_.size() + 1;
    counter_.waiter = h;
    for (Task<T>& t : tasks_) {
      auto child = TaskAccess::Handle(t);
      if (!child) {
        --counter_.remaining;
        continue;
      }
      child.promise().task = TaskOf(h);
      child.promise().join = &counter_;
      child.resume();
    }
    return --counter_.remaining != 0;
  }
  void await_resume() const noexcept {}

 private:
  std::vector<Task<T>>& tasks_;
  JoinCounter counter_;
};

}  // namespace detail

inline Task<void> WhenAll(std::vector<Task<void>> tasks) {
  detail::JoinAwaiter<void> join(tasks);
  co_await join;
  for (Task<void>& t : tasks) co_await t;  // each is finished: rethrows its failure, if any
}

template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
  detail::JoinAwaiter<T> join(tasks);
  co_await join;
  std::vector<T> results;
  results.reserve(tasks.size());
  for (Task<T>& t : tasks) {
    T value = co_await t;
    results.push_back(std::move(value));
  }
  co_return results;
}

template <class T, class... More>
  requires(std::is_same_v<Task<T>, More> && ...)
auto WhenAll(Task<T> first, More... more) {
  std::vector<Task<T>> tasks;
  tasks.reserve(1 + sizeof...(more));
  tasks.push_back(std::move(first));
  (tasks.push_back(std::move(more)), ...);
  return WhenAll(std::move(tasks));
}

}  // namespace engine
