#pragma once
// Background threads for the package's file work (reading, hashing, decoding pictures), so
// the main thread never waits on the disk. Jobs start in submission order on one of two
// threads. Threads start on the first job and are joined when the process exits; jobs still
// queued then are dropped (their promises break, see engine/task/completion.h).
#include <exception>
#include <functional>
#include <utility>

#include "engine/task/completion.h"
#include "engine/task/task.h"

namespace engine {

void RunOnAssetWorker(std::function<void()> job);

// Runs `job` on a worker and resumes the awaiting task on the main thread with its result;
// an exception thrown by `job` is rethrown there.
template <class T>
Task<T> OnAssetWorker(std::function<T()> job) {
  Promise<T> promise;
  Completion<T> done = promise.GetCompletion();
  RunOnAssetWorker([promise, job = std::move(job)] {
    try {
      promise.Resolve(job());
    } catch (...) {
      promise.Reject(std::current_exception());
    }
  });
  co_return co_await done;
}

}  // namespace engine
