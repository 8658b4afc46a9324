#pragma once
// A stand-in OpenAI-compatible model server for tests and benchmarks: a real HTTP server on a
// free loopback port whose answers come from a script, optionally after a delay (kept by one
// timer thread, so thousands of slow answers need no thread each).
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server_test {

struct UpstreamCall {
  std::string path;
  std::string body;
  std::string authorization;  // the Authorization header as received
};

struct UpstreamAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};
};

class FakeUpstream {
 public:
  // `script` gets each call and its 0-based number; it runs on the fake's network threads.
  // Keep-alive connections idle for `idle_timeout` are closed by the fake.
  using Script = std::function<UpstreamAnswer(const UpstreamCall&, int index)>;
  explicit FakeUpstream(Script script, int threads = 1, bool keep_calls = true,
                        std::chrono::milliseconds idle_timeout = std::chrono::milliseconds(120'000));
  ~FakeUpstream();
  FakeUpstream(const FakeUpstream&) = delete;
  FakeUpstream& operator=(const FakeUpstream&) = delete;

  // "http://127.0.0.1:PORT/v1": the value for ai_base_url.
  std::string base_url() const;
  std::vector<UpstreamCall> calls() const;
  int call_count() const { return count_.load(); }

  // A chat-completions body with one choice.
  static std::string Completion(const std::string& content, const std::string& finish_reason = "stop",
                                int total_tokens = 42);
  // A structured reply in the first format.
  static std::string Structured(const std::string& words, const std::string& emotion = "Happy");

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::atomic<int> count_{0};
};

}  // namespace server_test
