/*
 * Answers chat-completion posts with whatever the test's script returns. A network thread numbers
 * the request, runs the script, records the call and then replies itself, or hands the reply to a
 * timer thread when the answer has a delay. Requests can overlap, so the counter is atomic and the
 * call list is guarded by a mutex.
 */
#include "server/support/fake_upstream.h"

#include <condition_variable>
#include <queue>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "server/http/http_server.h"
#include "server/http/router.h"
#include "server/ops/access_log.h"
#include "server/ops/metrics.h"

namespace server_test {

namespace {

// Runs callbacks at their due time on one thread.
class Timers {
 public:
  Timers() : thread_([this] { Run(); }) {}
  ~Timers() {
    {
      // Set under the lock so that Run cannot miss it between testing stop_ and starting to wait.
      // Callbacks still queued are dropped.
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void At(std::chrono::steady_clock::time_point due, std::function<void()> fn) {
    {
      std::lock_guard lock(mu_);
      queue_.push(Item{due, seq_++, std::move(fn)});
    }
    wake_.notify_all();
  }

 private:
  struct Item {
    std::chrono::steady_clock::time_point due;
    uint64_t seq;
    std::function<void()> fn;
    // With std::greater the earliest due time is on top, and items due at the same moment run in
    // the order they were added.
    bool operator>(const Item& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  void Run() {
    std::unique_lock lock(mu_);
    while (!stop_) {
      if (queue_.empty()) {
        wake_.wait(lock);
        continue;
      }
      auto due = queue_.top().due;
      if (std::chrono::steady_clock::now() < due) {
        // Wakes early when At adds an item; the loop then looks at the top again, as the new item
        // may be due sooner.
        wake_.wait_until(lock, due);
        continue;
      }
      // top() is const, hence the cast. The move changes only fn, while due and seq keep their
      // values, so pop() can still compare items.
      Item item = std::move(const_cast<Item&>(queue_.top()));
      queue_.pop();
      // Unlocked so that a callback may call At itself, and other threads can add items while it
      // runs.
      lock.unlock();
      item.fn();
      lock.lock();
    }
  }
  std::mutex mu_;
  std::condition_variable wake_;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue_;
  uint64_t seq_ = 0;
  bool stop_ = false;
  // Declared last, because the thread starts at once and uses the members above.
  std::thread thread_;
};

}  // namespace

struct FakeUpstream::Impl {
  Impl() : log("off"), router(metrics, log, 8 << 20, [](int code, std::string_view message) {
             return fmt::format(R"({{"error":{{"code":{},"message":"{}"}}}})", code, message);
           }) {}
  server::Metrics metrics;
  server::AccessLog log;
  server::Router router;
  std::unique_ptr<server::HttpServer> http;
  // Declared after http and so destroyed before it: the timer thread has ended by the time the
  // server goes.
  Timers timers;
  mutable std::mutex mu;
  std::vector<UpstreamCall> calls;
};

FakeUpstream::FakeUpstream(Script script, int threads, bool keep_calls, std::chrono::milliseconds idle_timeout)
    : impl_(std::make_unique<Impl>()) {
  Impl* impl = impl_.get();
  auto handler = [this, impl, script = std::move(script), keep_calls](server::Request req, server::Reply reply) {
    UpstreamCall call;
    call.path = req.path;
    call.body = std::move(req.body);
    call.authorization = std::string(req.Header("Authorization"));
    int index = count_.fetch_add(1);
    UpstreamAnswer answer = script(call, index);
    // Recorded before the reply, so a client that has its answer finds its call in calls(). With
    // several threads the order of the list can differ from the index.
    if (keep_calls) {
      std::lock_guard lock(impl->mu);
      impl->calls.push_back(std::move(call));
    }
    server::Response res;
    res.status = answer.status;
    res.content_type = answer.content_type;
    res.body = std::move(answer.body);
    if (answer.delay.count() <= 0) {
      reply(std::move(res));
      return;
    }
    auto due = std::chrono::steady_clock::now() + answer.delay;
    impl->timers.At(due, [reply, res = std::move(res)]() mutable { reply(std::move(res)); });
  };
  impl_->router.Add({"POST", "/v1/chat/completions", "completions", 0, handler});
  server::HttpServerOptions o;
  o.host = "127.0.0.1";
  o.port = 0;
  o.threads = threads;
  o.idle_timeout = idle_timeout;
  impl_->http = std::make_unique<server::HttpServer>(impl_->router, o);
  impl_->http->Start();
}

FakeUpstream::~FakeUpstream() { impl_->http->Stop(std::chrono::milliseconds(500)); }

std::string FakeUpstream::base_url() const { return impl_->http->BaseUrl() + "/v1"; }

std::vector<UpstreamCall> FakeUpstream::calls() const {
  std::lock_guard lock(impl_->mu);
  return impl_->calls;
}

std::string FakeUpstream::Completion(const std::string& content, const std::string& finish_reason, int total_tokens) {
  nlohmann::json j;
  j["id"] = "chatcmpl-test";
  j["object"] = "chat.completion";
  j["choices"] = nlohmann::json::array(
      {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}}, {"finish_reason", finish_reason}}});
  // The two parts add up to the total for odd numbers too: 43 gives 21 and 22.
  j["usage"] = {{"prompt_tokens", total_tokens / 2}, {"completion_tokens", total_tokens - total_tokens / 2},
                {"total_tokens", total_tokens}};
  return j.dump();
}

std::string FakeUpstream::Structured(const std::string& words, const std::string& emotion) {
  nlohmann::json j;
  j["words"] = words;
  j["emotion"] = emotion;
  j["psychological_thoughts"] = "thinking";
  j["options"] = {{"A", "a"}, {"B", "b"}, {"C", "c"}};
  j["limb_movement"] = "smiles";
  return j.dump();
}

}  // namespace server_test
