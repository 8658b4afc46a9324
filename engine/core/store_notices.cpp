/*
 * Collects notice sentences under one mutex until TakeAll swaps them out. Add compares only with
 * sentences still waiting, so one that was already taken can be queued again.
 */
#include "engine/core/store_notices.h"

#include <algorithm>
#include <mutex>

namespace engine {
namespace {
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& Queue() {
  static std::vector<std::string> q;
  return q;
}
}  // namespace

void StoreNotices::Add(std::string sentence) {
  std::lock_guard lock(Mutex());
  auto& q = Queue();
  if (std::find(q.begin(), q.end(), sentence) == q.end()) q.push_back(std::move(sentence));
}

std::vector<std::string> StoreNotices::TakeAll() {
  std::lock_guard lock(Mutex());
  std::vector<std::string> out;
  out.swap(Queue());
  return out;
}

bool StoreNotices::Pending() {
  std::lock_guard lock(Mutex());
  return !Queue().empty();
}

}  // namespace engine
