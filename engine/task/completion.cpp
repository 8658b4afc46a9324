/*
 * Keeps promise settlement on the main thread; calls from other threads are queued there instead
 * of run.
 */
#include "engine/task/completion.h"

#include "engine/core/main_thread.h"

namespace engine::detail {

bool OnMainThreadNow() { return MainThread::IsMainThread(); }

void OnMainThread(std::function<void()> fn) {
  if (MainThread::IsMainThread()) {
    fn();
  } else {
    MainThread::Post(std::move(fn));
  }
}

}  // namespace engine::detail
