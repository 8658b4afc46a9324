/*
 * Polls the store notices in one background task and hands each sentence to a callback.
 */
#include "client/startup/store_notice_relay.h"

#include "engine/core/store_notices.h"
#include "engine/task/scheduler.h"
#include "engine/task/tasks.h"

namespace solvane {
namespace {

engine::TaskHandle& Relay() {
  static engine::TaskHandle handle;
  return handle;
}

// Takes the callback by value, so the suspended coroutine owns its copy.
engine::Task<void> RelayLoop(std::function<void(const std::string&)> show) {
  for (;;) {
    for (const std::string& sentence : engine::StoreNotices::TakeAll()) show(sentence);
    co_await engine::Delay(0.5);
  }
}

}  // namespace

void StartStoreNoticeRelay(std::function<void(const std::string&)> show) {
  // Stops any earlier loop, so two never take from the same queue.
  StopStoreNoticeRelay();
  Relay() = engine::Spawn(RelayLoop(std::move(show)), "store notices");
}

void StopStoreNoticeRelay() {
  Relay().Stop();
  Relay() = {};
}

}  // namespace solvane
