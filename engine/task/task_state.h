#pragma once
// Bookkeeping of one spawned task, private to the scheduler's sources.
#include <coroutine>
#include <memory>
#include <string>

#include "engine/task/task.h"

namespace engine::detail {

struct TaskState : std::enable_shared_from_this<TaskState> {
  std::coroutine_handle<> frame;   // the spawned coroutine; owns every child frame
  PromiseBase* promise = nullptr;  // its promise (where an uncaught exception lands)
  std::string name;
  std::weak_ptr<void> owner;
  bool bound = false;

  int running = 0;         // > 0 while one of its coroutines is executing
  bool stopped = false;    // will never resume; frame destroyed once not running
  bool done = false;       // ran to its end
  bool destroyed = false;  // frame is gone

  bool OwnerGone() const { return bound && owner.expired(); }
  bool Finished() const { return stopped || done || destroyed; }
  std::string Label() const { return name.empty() ? std::string("a task") : "task '" + name + "'"; }
};

}  // namespace engine::detail
