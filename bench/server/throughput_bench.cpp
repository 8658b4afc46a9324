// Login and gem-update throughput of the in-process server (2 network threads, SQLite with the
// durable ledger in a temporary folder) driven by keep-alive libcurl clients, one per benchmark
// thread. The wrk figures of bench/server/run-wrk.sh are the reference; this one needs no wrk.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "server/app/server_app.h"

namespace {

struct BenchServer {
  BenchServer() {
    // mkdtemp writes the chosen name over the X characters, so the template must be a writable
    // array and not a string literal.
    char tmpl[] = "/tmp/solvane-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    engine::Log::SetLevel(engine::LogLevel::Warning);
    server::ServerConfig c;
    c.listen = "127.0.0.1:0";
    c.data_dir = dir;
    c.threads = 2;
    c.access_log = (std::filesystem::path(dir) / "access.log").string();
    // All the load comes from one address and 32 devices a thread, so the limits per device and
    // per address are set to 0.
    c.rate_limit_device = 0;
    c.rate_limit_address = 0;
    c.economy.new_accounts_per_address = 0;  // every bench client comes from one address
    c.economy.welcomes_per_address = 0;
    c.max_connections_per_address = 0;
    c.economy.welcome_gems = 1'000'000;
    app = std::make_unique<server::ServerApp>(c);
    app->Start();
    // Read only after Start: the listen address asks for port 0, so the system picks the port.
    url = app->BaseUrl();
  }
  ~BenchServer() {
    // The server stops before its folder is removed, since its database and access log live there.
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    app->Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
  std::unique_ptr<server::ServerApp> app;
  std::string url;
};

// The static is built once, by whichever benchmark thread calls first while the others wait, so
// all threads load the same server. Both benchmarks call this before their timed loop, which keeps
// start-up out of the figures.
BenchServer& Server() {
  static BenchServer s;
  return s;
}

// libcurl takes any other return value than the full byte count as a write error and ends the
// transfer.
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// One keep-alive connection per benchmark thread.
class Client {
 public:
  Client() : curl_(curl_easy_init()) {
    // libcurl keeps only the pointer to this list, so it must live as long as requests are sent;
    // the destructor frees it.
    headers_ = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Discard);
  }
  ~Client() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(curl_);
  }
  bool Send(const char* method, const std::string& url, const std::string& body) {
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method);
    // The body is not copied by libcurl; it stays valid because the caller's string outlives the
    // blocking perform call.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
    long status = 0;
    bool ok = curl_easy_perform(curl_) == CURLE_OK;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    return ok && status == 200;
  }

 private:
  CURL* curl_;
  curl_slist* headers_;
};

// Each thread cycles through 32 devices of its own: thread 3 with i = 33 gives "bench-3-1".
std::string Device(int thread, int i) { return fmt::format("bench-{}-{}", thread, i % 32); }

void BM_Login(benchmark::State& state) {
  const std::string url = Server().url + "/api/v1/users/login";
  Client client;
  int i = 0;
  for (auto _ : state) {
    std::string dev = Device(state.thread_index(), i++);
    std::string body = fmt::format(
        R"({{"ta_id":"ta","device_id":"{}","gem":0,"tz_offset":1,"app_id":"com.solvane.app","app_version":"1.3.1"}})", dev);
    if (!client.Send("POST", url, body)) state.SkipWithError("login failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_GemUpdate(benchmark::State& state) {
  const std::string base = Server().url;
  Client client;
  for (int i = 0; i < 32; ++i) {  // the accounts exist before timing starts
    client.Send("POST", base + "/api/v1/users/login",
                fmt::format(R"({{"device_id":"{}","gem":0}})", Device(state.thread_index(), i)));
  }
  const std::string url = base + "/api/v1/users";
  int i = 0;
  for (auto _ : state) {
    std::string body = fmt::format(R"({{"gem":-1,"device_id":"{}"}})", Device(state.thread_index(), i++));
    if (!client.Send("PUT", url, body)) state.SkipWithError("gem update failed");
  }
  state.SetItemsProcessed(state.iterations());
}

// Client threads spend much of their time waiting for answers, so rates are taken from wall-clock
// time and not from CPU time.
BENCHMARK(BM_Login)->Threads(1)->Threads(64)->UseRealTime();
BENCHMARK(BM_GemUpdate)->Threads(1)->Threads(64)->UseRealTime();

}  // namespace
