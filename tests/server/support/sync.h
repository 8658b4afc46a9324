#pragma once
// Waits for the outcome of an asynchronous ledger operation.
#include <future>
#include <utility>

namespace server_test {

// Sync<Outcome>([&](auto done) { ledger.Show("dev", done); })
template <typename Outcome, typename Call>
Outcome Sync(Call call) {
  std::promise<Outcome> promise;
  auto future = promise.get_future();
  call([&promise](Outcome o) { promise.set_value(std::move(o)); });
  return future.get();
}

}  // namespace server_test
