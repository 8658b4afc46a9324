#pragma once
// ENGINE_CHECK(condition): an invariant the code relies on. When it does not hold, the file,
// line and condition are logged as an error and the failure handler runs (none in the app,
// which goes on; the test executables make it fail the running test). The macro yields the
// condition's value, so a caller can step around the broken state:
//   if (!ENGINE_CHECK(index < items.size())) return;
// Use it for faults of the program, not for bad input (that gets an error the caller handles).
#include <functional>

namespace engine {

// Receives each failed check (file, line, condition text). Empty = none.
using CheckFailureHandler = std::function<void(const char* file, int line, const char* condition)>;
void SetCheckFailureHandler(CheckFailureHandler handler);

namespace detail {
// Logs the failure and calls the handler; returns false.
bool CheckFailed(const char* file, int line, const char* condition);
}  // namespace detail

}  // namespace engine

#define ENGINE_CHECK(condition) \
  (static_cast<bool>(condition) ? true : ::engine::detail::CheckFailed(__FILE__, __LINE__, #condition))
