/*
 * Collects events in push order in one process-wide list, which TakeAll hands over whole and
 * leaves empty.
 */
#include "engine/core/input.h"

namespace engine {
namespace {
std::vector<InputEvent>& Pending() {
  static std::vector<InputEvent> q;
  return q;
}
}  // namespace

void InputQueue::Push(InputEvent e) { Pending().push_back(std::move(e)); }
std::vector<InputEvent> InputQueue::TakeAll() {
  std::vector<InputEvent> out;
  out.swap(Pending());
  return out;
}

}  // namespace engine
