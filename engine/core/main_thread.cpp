/*
 * Passes callbacks from other threads to the main thread through a list guarded by a mutex. Post
 * appends and wakes a waiter, WaitForWork sleeps until something is there without removing it, and
 * Drain takes the list and runs it.
 */
#include "engine/core/main_thread.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {
struct Queue {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::function<void()>> items;
  // Starts as whichever thread first touches the queue, until BindToCurrentThread sets it.
  std::thread::id mainId = std::this_thread::get_id();
};
Queue& Q() {
  static Queue q;
  return q;
}
}  // namespace

void MainThread::Post(std::function<void()> fn) {
  auto& q = Q();
  {
    std::lock_guard l(q.mutex);
    q.items.push_back(std::move(fn));
  }
  q.cv.notify_all();
}

int MainThread::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard l(Q().mutex);
    // Taking the whole list under the lock lets callbacks run unlocked, so they can call Post
    // without deadlock.
    batch.swap(Q().items);
  }
  for (auto& fn : batch) {
    try {
      fn();
    } catch (const std::exception& e) {
      Log::Error("main-thread callback threw: {}", e.what());
    } catch (...) {
      Log::Error("main-thread callback threw an unknown exception");
    }
  }
  return static_cast<int>(batch.size());
}

bool MainThread::WaitForWork(double seconds) {
  auto& q = Q();
  std::unique_lock l(q.mutex);
  // The condition covers items posted before the wait and false wake-ups. False means the time ran
  // out with nothing queued.
  return q.cv.wait_for(l, std::chrono::duration<double>(seconds), [&] { return !q.items.empty(); });
}

bool MainThread::IsMainThread() { return std::this_thread::get_id() == Q().mainId; }
void MainThread::BindToCurrentThread() { Q().mainId = std::this_thread::get_id(); }

}  // namespace engine
