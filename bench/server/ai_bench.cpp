// AI replies and speech:
//  - BM_ChatsInFlight: 1,000 chats at once against a model server that takes 2 s to answer,
//    through the solvane-server program (2 network threads); reports its peak resident memory
//    and thread count while they wait.
//  - BM_AddedLatency: sequential chats through the in-process server against an instant model
//    server, against the same calls made to the model server directly; reports the medians and
//    the difference (what the server adds: parsing, the account check, the upstream call, the
//    charge).
//  - BM_SpeechLine / BM_SpeechLineCached: a line of about 10 s spoken and encoded (a new text
//    each time), and the same line answered from the cache, end to end over HTTP.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "server/app/server_app.h"
#include "server/support/fake_upstream.h"
#include "support/server_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using server_test::FakeUpstream;
using server_test::UpstreamAnswer;
using server_test::UpstreamCall;

std::string TempFolder() {
  // mkdtemp replaces the X characters in place, so the template has to be a writable array. The
  // return converts the pointer to a std::string, which copies the path before tmpl goes out of
  // scope. Removing the folder is left to the caller.
  char tmpl[] = "/tmp/solvane-ai-bench-XXXXXX";
  return mkdtemp(tmpl);
}

// curl's write callback. A body may come in several pieces, so each is appended to the string
// given as CURLOPT_WRITEDATA; returning any count other than size * n would make curl abort the
// transfer.
size_t Collect(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

// The body the app sends: Luna's prompt (its length is typical) and one player message.
std::string ChatBody(const std::string& text) {
  std::string prompt(3500, 'x');
  nlohmann::json j;
  j["model"] = "gpt-3.5-turbo";
  // The JSON library turns a braced list of string-keyed pairs into an object and the outer list
  // into an array, so this is an array of two messages. The user content is JSON inside a string,
  // and text is spliced in unescaped: it must hold no quotes or backslashes.
  j["messages"] = {{{"role", "system"}, {"content", "You are Luna, 25, an astronomer. " + prompt}},
                   {{"role", "user"}, {"content", "{\"Sam\": \"Human: " + text + "\"}"}}};
  j["is_lite_model"] = false;
  j["max_tokens"] = 396;
  return j.dump();
}

// Built on the first call and shared afterwards. Initialisation of a function static is
// thread-safe, so upstream handlers may call this from several threads.
const std::string& ModelReply() {
  static const std::string reply = FakeUpstream::Completion(FakeUpstream::Structured("Clear skies tonight."));
  return reply;
}

// One keep-alive connection.
class Client {
 public:
  // The easy handle is kept for the object's life because curl's connection cache belongs to it:
  // later posts to the same host can skip the TCP connect. A handle must not be used by two
  // threads at once.
  Client() : curl_(curl_easy_init()) {}
  ~Client() { curl_easy_cleanup(curl_); }
  // Returns the HTTP status, or 0 when the transfer itself failed. A given out string is appended
  // to, not cleared.
  long Post(const std::string& url, const std::string& body, const std::vector<std::string>& headers,
            std::string* out = nullptr) {
    curl_slist* list = nullptr;
    for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
    // A header name with no value removes the header curl would add itself. Without this, curl may
    // send "Expect: 100-continue" for a larger body and wait for the server's go-ahead, which
    // would distort the timings.
    list = curl_slist_append(list, "Expect:");
    std::string sink;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    // curl keeps only the pointer, so body must stay unchanged until the transfer ends. The size
    // is passed separately, which spares curl a strlen.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Collect);
    // Collect needs a string to write to, so an unwanted body goes to the local sink.
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, out ? out : &sink);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 60L);
    long status = 0;
    if (curl_easy_perform(curl_) == CURLE_OK) curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(list);
    return status;
  }

 private:
  CURL* curl_;
};

std::vector<std::string> ChatHeaders(const std::string& device) {
  return {"Content-Type: application/json", "X-Chat-DeviceId: " + device, "X-Chat-Formatter: 1"};
}

// ---- 1,000 chats in flight -----------------------------------------------------------------

// The solvane-server program as a child process (the tests' launcher).
class ServerChild {
 public:
  // Port 0 lets the system pick a free port; callers learn the real address from url().
  ServerChild(const std::string& data, const std::vector<std::string>& env_extra)
      : process_({"--listen", "127.0.0.1:0", "--data", data}, env_extra) {}
  const std::string& url() const { return process_.url(); }
  // A field of /proc/PID/status ("VmHWM", "VmRSS", "Threads"), as its first number.
  long Status(const std::string& field) const {
    std::ifstream in(fmt::format("/proc/{}/status", process_.pid()));
    std::string line;
    while (std::getline(in, line)) {
      // rfind with position 0 is a starts-with test, and the added colon makes the whole field
      // name match. stol skips the blanks and stops at the unit: "VmRSS:   5120 kB" gives 5120, so
      // memory fields are in kB.
      if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    // Reached when the process has gone or the field is absent.
    return -1;
  }

 private:
  testing_support::ServerProcess process_;
};

void BM_ChatsInFlight(benchmark::State& state) {
  const int chats = static_cast<int>(state.range(0));
  const auto delay = std::chrono::milliseconds(2000);
  // Declared before the child because the child's environment needs its address, and destroyed
  // after it because locals go in reverse order.
  FakeUpstream upstream(
      [delay](const UpstreamCall&, int) {
        UpstreamAnswer a{200, ModelReply()};
        a.delay = delay;
        return a;
      },
      2, /*keep_calls=*/false);
  std::string data = TempFolder();
  // The 30 s AI timeout leaves wide room above the 2 s the model server takes to answer.
  ServerChild child(data, {"SOLVANE_SERVER_AI_PROVIDER=openai", "SOLVANE_SERVER_AI_BASE_URL=" + upstream.base_url(),
                           "SOLVANE_SERVER_AI_MODEL_PRO=bench", "SOLVANE_SERVER_THREADS=2",
                           "SOLVANE_SERVER_RATE_LIMIT_DEVICE=0", "SOLVANE_SERVER_RATE_LIMIT_ADDRESS=0",
                           "SOLVANE_SERVER_WELCOME_GEMS=1000000", "SOLVANE_SERVER_ACCESS_LOG=off",
                           "SOLVANE_SERVER_LOG_LEVEL=warning", "SOLVANE_SERVER_AI_TIMEOUT_MS=30000"});
  if (child.url().empty()) {
    // SkipWithError only marks the run as failed; it doesn't leave the function, hence the return.
    state.SkipWithError("solvane-server did not start");
    return;
  }
  // The chats are spread over these accounts by i % kDevices: with 1,000 chats each device has 10
  // in flight. Logging in beforehand keeps account creation out of the measured time.
  constexpr int kDevices = 100;
  {
    Client login;
    for (int d = 0; d < kDevices; ++d) {
      // Doubled braces are fmt's escape for a literal one: d = 7 gives {"device_id":"bench-7"}.
      login.Post(child.url() + "/api/v1/users/login", fmt::format(R"({{"device_id":"bench-{}"}})", d),
                 {"Content-Type: application/json"});
    }
  }
  // The baseline, read after the logins and before the first chat.
  const long threads_idle = child.Status("Threads");
  const long rss_idle = child.Status("VmRSS");
  const std::string body = ChatBody("Tell me about the stars tonight.");
  int ok = 0;
  long threads_busy = 0;
  double seconds = 0;
  for (auto _ : state) {
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 0L);
    std::vector<CURL*> easy(static_cast<size_t>(chats));
    std::vector<curl_slist*> headers(static_cast<size_t>(chats));
    // Sized once and never resized, because curl holds a pointer to each string while its transfer
    // runs.
    std::vector<std::string> sinks(static_cast<size_t>(chats));
    const std::string url = child.url() + "/api/v1/chat";
    for (int i = 0; i < chats; ++i) {
      CURL* e = curl_easy_init();
      for (const auto& h : ChatHeaders(fmt::format("bench-{}", i % kDevices))) {
        headers[static_cast<size_t>(i)] = curl_slist_append(headers[static_cast<size_t>(i)], h.c_str());
      }
      headers[static_cast<size_t>(i)] = curl_slist_append(headers[static_cast<size_t>(i)], "Expect:");
      curl_easy_setopt(e, CURLOPT_URL, url.c_str());
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers[static_cast<size_t>(i)]);
      // All transfers read the same body; curl doesn't copy it, so it must outlive them.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Collect);
      curl_easy_setopt(e, CURLOPT_WRITEDATA, &sinks[static_cast<size_t>(i)]);
      curl_easy_setopt(e, CURLOPT_TIMEOUT, 60L);
      curl_multi_add_handle(multi, e);
      easy[static_cast<size_t>(i)] = e;
    }
    auto start = Clock::now();
    int running = 0;
    bool sampled = false;
    do {
      curl_multi_perform(multi, &running);
      // Waits up to 50 ms for socket activity, so the loop neither spins nor sleeps far past the
      // sampling moment below.
      curl_multi_poll(multi, nullptr, 0, 50, nullptr);
      // Samples once, after 1 s of the 2 s delay, when the chats should be waiting on the model
      // server.
      if (!sampled && Clock::now() - start > delay / 2) {
        threads_busy = child.Status("Threads");
        sampled = true;
      }
    } while (running > 0);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    CURLMsg* msg;
    int left = 0;
    // The results have to be read before the handles are removed, since a message doesn't survive
    // curl_multi_remove_handle.
    while ((msg = curl_multi_info_read(multi, &left))) {
      long status = 0;
      if (msg->msg == CURLMSG_DONE && msg->data.result == CURLE_OK) {
        curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
      }
      // A failed transfer leaves status at 0 and so isn't counted.
      if (status == 200) ++ok;
    }
    for (int i = 0; i < chats; ++i) {
      // Each handle leaves the multi before it is cleaned up, and its header list is freed only
      // once nothing refers to it.
      curl_multi_remove_handle(multi, easy[static_cast<size_t>(i)]);
      curl_easy_cleanup(easy[static_cast<size_t>(i)]);
      curl_slist_free_all(headers[static_cast<size_t>(i)]);
    }
    curl_multi_cleanup(multi);
  }
  state.counters["answered_200"] = ok;
  state.counters["wall_s"] = seconds;
  // VmHWM is the peak since the process started, in kB: 51200 is reported as 50. It has to be read
  // while the child is still running.
  state.counters["peak_rss_MB"] = static_cast<double>(child.Status("VmHWM")) / 1024.0;
  state.counters["idle_rss_MB"] = static_cast<double>(rss_idle) / 1024.0;
  state.counters["threads_idle"] = static_cast<double>(threads_idle);
  state.counters["threads_busy"] = static_cast<double>(threads_busy);
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
}

// ---- in-process server ----------------------------------------------------------------------

struct InProcess {
  // An empty model_url leaves the AI settings at their defaults, which is how the speech
  // benchmarks use it.
  explicit InProcess(const std::string& model_url) : dir(TempFolder()) {
    engine::Log::SetLevel(engine::LogLevel::Warning);
    server::ServerConfig c;
    c.listen = "127.0.0.1:0";
    c.data_dir = dir;
    c.threads = 2;
    c.access_log = "off";
    c.rate_limit_device = 0;
    c.rate_limit_address = 0;
    c.economy.new_accounts_per_address = 0;  // every bench client comes from one address
    c.economy.welcomes_per_address = 0;
    c.economy.ai_replies_per_address = 0;
    c.max_connections_per_address = 0;
    c.economy.welcome_gems = 100'000'000;
    if (!model_url.empty()) {
      c.ai.provider = "openai";
      c.ai.base_url = model_url;
      c.ai.model_pro = "bench";
    }
    app = std::make_unique<server::ServerApp>(c);
    app->Start();
    // Read after Start, because the configured port 0 becomes a real port only once the server
    // listens.
    url = app->BaseUrl();
    Client().Post(url + "/api/v1/users/login", R"({"device_id":"bench-dev"})", {"Content-Type: application/json"});
  }
  ~InProcess() {
    // Stopping first ensures the server is no longer using the folder when it is deleted.
    app->Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
  std::unique_ptr<server::ServerApp> app;
  std::string url;
};

// Takes a copy, so the caller's samples keep their order. With an even count it picks the upper
// middle value: {1, 2, 3, 4} gives 3. No samples give 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_AddedLatency(benchmark::State& state) {
  // Outlives the server declared next, so the server never runs without its upstream.
  FakeUpstream upstream([](const UpstreamCall&, int) { return UpstreamAnswer{200, ModelReply()}; }, 1, false);
  InProcess server(upstream.base_url());
  const std::string body = ChatBody("Tell me about the stars tonight.");
  const std::string direct_body = FakeUpstream::Completion("x");  // any body; the fake ignores it
  Client via, direct;
  std::vector<double> through_us, direct_us;
  // Untimed calls that open both keep-alive connections and get past first-use costs.
  for (int warm = 0; warm < 50; ++warm) {
    via.Post(server.url + "/api/v1/chat", body, ChatHeaders("bench-dev"));
    direct.Post(upstream.base_url() + "/chat/completions", body, {"Content-Type: application/json"});
  }
  for (auto _ : state) {
    // Both calls are made back to back in every iteration, so a change in machine load tends to
    // touch both sides alike.
    auto t0 = Clock::now();
    long a = via.Post(server.url + "/api/v1/chat", body, ChatHeaders("bench-dev"));
    auto t1 = Clock::now();
    long b = direct.Post(upstream.base_url() + "/chat/completions", body, {"Content-Type: application/json"});
    auto t2 = Clock::now();
    if (a != 200 || b != 200) {
      state.SkipWithError("a chat failed");
      break;
    }
    through_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    direct_us.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  double m_via = Median(through_us), m_direct = Median(direct_us);
  state.counters["via_server_median_us"] = m_via;
  state.counters["direct_median_us"] = m_direct;
  // A difference of medians, not the median of the paired differences: 900 and 300 give 600.
  state.counters["added_median_us"] = m_via - m_direct;
}

// ---- speech ------------------------------------------------------------------------------------

// About ten seconds of speech at espeak's normal rate.
const char* kTenSeconds =
    "Good evening. The sky over the observatory is perfectly clear tonight, and the variable star I have "
    "been watching for three weeks has just started to brighten, which is exactly what my model predicted";

InProcess& SpeechServer() {
  // Created by whichever speech benchmark runs first, shared by both and destroyed at program
  // exit.
  static InProcess s("");
  return s;
}

std::string SpeechBody(const std::string& text) {
  nlohmann::json j;
  j["text"] = text;
  j["speaker"] = "en-gb+f2";
  j["pitch"] = 0;
  return j.dump();
}

void BM_SpeechLine(benchmark::State& state) {
  InProcess& s = SpeechServer();
  Client client;
  int n = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string mp3;
    // A new text every time: nothing comes from the cache.
    long status = client.Post(s.url + "/api/v1/chat/tts", SpeechBody(fmt::format("{}, take {}.", kTenSeconds, ++n)),
                              {"Content-Type: application/json", "X-Chat-DeviceId: bench-dev"}, &mp3);
    if (status != 200) {
      state.SkipWithError("speech failed");
      break;
    }
    bytes = mp3.size();
  }
  // Derived from the last reply's size: 60,000 bytes * 8 / 48,000 is 10 s.
  state.counters["audio_s"] = static_cast<double>(bytes) * 8.0 / 48000.0;  // 48 kbit/s
}

void BM_SpeechLineCached(benchmark::State& state) {
  InProcess& s = SpeechServer();
  Client client;
  const std::string body = SpeechBody(kTenSeconds);
  std::string first;
  // Fills the cache before timing starts, and its size is the reference for the replies in the
  // loop.
  client.Post(s.url + "/api/v1/chat/tts", body, {"Content-Type: application/json", "X-Chat-DeviceId: bench-dev"}, &first);
  for (auto _ : state) {
    std::string mp3;
    if (client.Post(s.url + "/api/v1/chat/tts", body, {"Content-Type: application/json", "X-Chat-DeviceId: bench-dev"},
                    &mp3) != 200 ||
        mp3.size() != first.size()) {
      state.SkipWithError("cached speech failed");
      break;
    }
  }
  state.counters["audio_s"] = static_cast<double>(first.size()) * 8.0 / 48000.0;
}

// One iteration is already a full round of 1,000 chats. Real time is used here and below because
// the work happens in other threads or processes, which the calling thread's CPU time would miss.
BENCHMARK(BM_ChatsInFlight)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
// The fixed count gives each median 2,000 samples.
BENCHMARK(BM_AddedLatency)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpeechLine)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpeechLineCached)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
