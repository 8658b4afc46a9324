/*
 * Logs a failed check, then passes it to a single process-wide handler that a mutex guards.
 */
#include "engine/core/check.h"

#include <mutex>

#include "engine/core/log.h"

namespace engine {
namespace {

std::mutex& HandlerMutex() {
  static std::mutex m;
  return m;
}

CheckFailureHandler& Handler() {
  static CheckFailureHandler handler;
  return handler;
}

}  // namespace

void SetCheckFailureHandler(CheckFailureHandler handler) {
  std::lock_guard lock(HandlerMutex());
  Handler() = std::move(handler);
}

namespace detail {

bool CheckFailed(const char* file, int line, const char* condition) {
  Log::Error("check failed at {}:{}: {}", file, line, condition);
  CheckFailureHandler handler;
  {
    std::lock_guard lock(HandlerMutex());
    // Copied so that the handler runs without the lock: it may call SetCheckFailureHandler or fail
    // a check itself without deadlock.
    handler = Handler();
  }
  if (handler) handler(file, line, condition);
  return false;
}

}  // namespace detail
}  // namespace engine
