/*
 * Drives HttpClient against a loopback server and checks both ends: what the server received, and
 * the status, headers, body, error text and files the caller gets. The test thread is bound as the
 * main thread, so a completion runs when that thread drains its queue; DrainUntil waits for one,
 * and DrainFor gives an unwanted one time to show up. Routes return canned replies whose delays,
 * chunk sizes and lengths bring about time-outs and leave room to cancel in mid-transfer.
 * HttpErrorText is also called directly, without a server.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/core/main_thread.h"
#include "engine/net/http_client.h"
#include "engine/net/http_error_text.h"
#include "support/loopback_http_server.h"
#include "engine/net/main_thread_wait.h"

using namespace engine;
using testing_support::DrainFor;
using testing_support::DrainUntil;
using testing_support::LoopbackHttpServer;
namespace fs = std::filesystem;

namespace {

using Reply = LoopbackHttpServer::Reply;

// The letters repeat every 26 * 251 = 6526 bytes, and no chunk size used here is a multiple of
// that, so a lost or repeated chunk changes the text. Within a run each letter is 7 after the
// last; at a multiple of 251 it is 8: index 250 gives 'i' (1750 % 26 = 8) and index 251 gives 'q'
// (1758 % 26 = 16).
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Walks subfolders too and returns bare names, so a temporary file left at any depth shows up in
// the comparison.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  }
  return names;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the first Send, so that completions are queued for the thread that drains
    // them in these tests.
    MainThread::BindToCurrentThread();
    server.Route("/hello", [](const auto&) {
      // As the routes here use them, the four fields after the body are the delay before the reply
      // in seconds, whether a Content-Length is sent, the chunk size, and the pause between chunks
      // in seconds.
      return Reply{200, "OK", {{"X-Greeting", "hi"}, {"Set-Cookie", "a=1"}}, "hello", 0, true, 0, 0};
    });
    server.Route("/echo", [](const LoopbackHttpServer::Request& r) {
      return Reply{201, "Created", {}, r.method + " " + r.target + "\n" + r.body, 0, true, 0, 0};
    });
    // The 5 s delay leaves time to time out, cancel or shut down while the request is in flight.
    server.Route("/slow", [](const auto&) { return Reply{200, "OK", {}, "late", 5.0, true, 0, 0}; });
    // mkdtemp writes the chosen name over the X's, so it needs a mutable buffer and not a literal.
    std::string pattern = (fs::temp_directory_path() / "solvane-net-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir); }

  // Sends and waits for the completion on the main thread.
  HttpResponse Fetch(HttpRequest request, double waitSeconds = 10) {
    std::optional<HttpResponse> result;
    client.Send(std::move(request), [&](HttpResponse r) { result = std::move(r); });
    EXPECT_TRUE(DrainUntil([&] { return result.has_value(); }, waitSeconds)) << "no completion";
    // After a wait that ran out, the test is already marked as failed; the default response lets
    // the caller's checks go on without reading an empty optional.
    return result.value_or(HttpResponse{});
  }

  // Declared before the client and so destroyed after it: requests still in flight keep their
  // server until the client is gone.
  LoopbackHttpServer server;
  HttpClient client;
  std::string dir;
};

}  // namespace

TEST_F(HttpClientTest, SuccessCarriesStatusBodyAndResponseHeadersOnTheMainThread) {
  bool onMain = false;
  std::optional<HttpResponse> result;
  client.Send({.url = server.Url("/hello")}, [&](HttpResponse r) {
    onMain = MainThread::IsMainThread();
    result = std::move(r);
  });
  ASSERT_TRUE(DrainUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(result->success);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(result->body, "hello");
  EXPECT_EQ(result->error, "");
  EXPECT_EQ(result->Header("x-greeting"), "hi");
  EXPECT_EQ(result->headers.front(), (std::pair<std::string, std::string>{"X-Greeting", "hi"}));
  // A request stops counting as pending once its callback has run.
  EXPECT_EQ(client.Pending(), 0u);
}

TEST_F(HttpClientTest, MethodHeadersInOrderAndBodyReachTheServer) {
  struct Case {
    const char* method;
    std::string body;
  };
  const std::string big = Pattern(1536 * 1024);  // large enough that libcurl would ask for "100 Continue"
  for (const Case& c : {Case{"GET", ""}, Case{"POST", R"({"device_id":"d1"})"}, Case{"PUT", "x"},
                        Case{"DELETE", ""}, Case{"PATCH", "p"}, Case{"POST", big}}) {
    SCOPED_TRACE(c.method);
    HttpResponse r = Fetch({.method = c.method,
                            .url = server.Url("/echo?q=1"),
                            .headers = {{"X-Chat-DeviceId", "dev-1"}, {"Content-Type", "application/json"},
                                        {"X-Chat-AppId", "app"}, {"X-Empty", ""}},
                            .body = c.body});
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.status, 201);
    // Compared inside EXPECT_TRUE so that a mismatch does not print the 1.5 MiB body.
    EXPECT_TRUE(r.body == std::string(c.method) + " /echo?q=1\n" + c.body);
    const auto seen = server.Seen().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_TRUE(seen.body == c.body);
    // Our headers arrive in the order given (libcurl's own ones may sit in between).
    std::vector<std::string> ours;
    for (const auto& [k, v] : seen.headers) {
      if (k.rfind("X-", 0) == 0 || k == "Content-Type") ours.push_back(k + "=" + v);
    }
    // X-Empty must arrive although it has no value. libcurl drops a header passed as "Name:" and
    // sends an empty one when it is passed as "Name;".
    EXPECT_EQ(ours, (std::vector<std::string>{"X-Chat-DeviceId=dev-1", "Content-Type=application/json",
                                              "X-Chat-AppId=app", "X-Empty="}));
    // For an empty body the test leaves open whether a Content-Length is sent.
    if (!c.body.empty()) {
      EXPECT_EQ(seen.Header("Content-Length"), std::to_string(c.body.size()));
    }
    EXPECT_EQ(seen.Header("Expect"), "") << "no waiting for a \"100 Continue\" the server never sends";
  }
}

TEST_F(HttpClientTest, ErrorStatusIsAFailureWithStatusLineAndEnvelopeMessage) {
  struct Case {
    int status;
    const char* reason;
    std::string body;
    std::string error;
  };
  // The message is added when the body is a JSON object with a string under "message", as in the
  // 402 case. The other bodies each miss that in their own way: not JSON, no such key, a number as
  // the message, an array at the top, and JSON that is cut off. They leave the bare status line as
  // the error.
  const Case cases[] = {
      {402, "Payment Required", R"({"code":402,"message":"not enough gems","data":null})",
       "HTTP/1.1 402 Payment Required: not enough gems"},
      {500, "Internal Server Error", "<html>oops</html>", "HTTP/1.1 500 Internal Server Error"},
      {404, "Not Found", R"({"code":404})", "HTTP/1.1 404 Not Found"},
      {400, "Bad Request", R"({"message":17})", "HTTP/1.1 400 Bad Request"},
      {401, "Unauthorized", R"(["message","no"])", "HTTP/1.1 401 Unauthorized"},
      {503, "Service Unavailable", R"({"message":"broken)", "HTTP/1.1 503 Service Unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Setting the route again replaces the reply of the previous case. Capturing c by reference
    // works because Fetch waits for the answer within the same iteration.
    server.Route("/fail", [&](const auto&) { return Reply{c.status, c.reason, {}, c.body, 0, true, 0, 0}; });
    HttpResponse r = Fetch({.method = "POST", .url = server.Url("/fail"), .body = "{}"});
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.body, c.body) << "the body stays available to the caller";
    // Zero because the exchange itself worked; the failure lies in the HTTP status alone.
    EXPECT_EQ(r.transportError, 0);
  }
}

TEST(HttpErrorText, StatusLinesWithoutAReasonGetTheStandardOne) {
  // HTTP/2 sends no reason phrase, so the one for 402 is filled in. The 499 line below brings its
  // own reason, which is kept.
  EXPECT_EQ(HttpErrorText("HTTP/2 402", 402, R"({"message":"not enough gems"})"),
            "HTTP/2 402 Payment Required: not enough gems");
  EXPECT_EQ(HttpErrorText("HTTP/1.1 499 Custom", 499, ""), "HTTP/1.1 499 Custom");
  // Without a status line the text starts from the number alone, with no reason added, and spaces
  // ahead of the JSON do not hide the message.
  EXPECT_EQ(HttpErrorText("", 418, "  {\"message\":\"teapot\"}"), "HTTP 418: teapot");
}

TEST_F(HttpClientTest, TimeOutIsATransportErrorWithCode28AndStatus0) {
  HttpResponse r = Fetch({.url = server.Url("/slow"), .timeoutSeconds = 0.3});
  EXPECT_FALSE(r.success);
  // 28 is libcurl's CURLE_OPERATION_TIMEDOUT. The status stays 0 because no status line arrived
  // within 0.3 s.
  EXPECT_EQ(r.transportError, 28);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
}

TEST_F(HttpClientTest, RefusedConnectionAndBadAddressesFailCleanly) {
  struct Case {
    std::string url;
    int code;
  };
  // The codes are libcurl's: 7 for a failed connection, 1 for an unsupported protocol and 3 for a
  // malformed URL. libcurl can read file: addresses itself, so code 1 shows that the client limits
  // the schemes it accepts.
  for (const Case& c : {Case{"http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/x", 7},
                        Case{"file:///etc/passwd", 1}, Case{"", 3}}) {
    SCOPED_TRACE(c.url);
    HttpResponse r = Fetch({.url = c.url, .timeoutSeconds = 5});
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.transportError, c.code);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.body.empty());
  }
}

TEST_F(HttpClientTest, DownloadStreamsToTheFileWithProgressAndLeavesNoTemporaryFile) {
  // 17 bytes over 1 MiB, so that 64 KiB chunks come out as 16 full ones and a short last one.
  const std::string content = Pattern(1024 * 1024 + 17);
  server.Route("/bundle", [&](const auto&) { return Reply{200, "OK", {}, content, 0, true, 64 * 1024, 0.002}; });
  std::vector<std::pair<int64_t, int64_t>> progress;
  // Neither cache nor bundles exists yet; the download has to create both.
  const std::string target = dir + "/cache/bundles/a.bundle";
  HttpResponse r = Fetch({.url = server.Url("/bundle"),
                          .downloadPath = target,
                          .onProgress = [&](int64_t got, int64_t total) { progress.emplace_back(got, total); }});
  ASSERT_TRUE(r.success) << r.error;
  EXPECT_TRUE(r.body.empty());
  EXPECT_TRUE(ReadAll(target) == content);
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"a.bundle"});
  ASSERT_GE(progress.size(), 2u) << "progress is reported while the body arrives";
  // Equal neighbours are allowed, since the same count may be reported twice; a count that goes
  // back is not.
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
  for (const auto& p : progress) EXPECT_EQ(p.second, static_cast<int64_t>(content.size()));
  EXPECT_EQ(progress.back().first, static_cast<int64_t>(content.size())) << "the final count comes before completion";
}

TEST_F(HttpClientTest, DownloadOfUnknownLengthReportsTotalMinusOne) {
  const std::string content = Pattern(300 * 1024);
  server.Route("/stream", [&](const auto&) { return Reply{200, "OK", {}, content, 0, false, 32 * 1024, 0.001}; });
  // Starts at 0, so the -1 checked below must have come from the callback.
  int64_t lastTotal = 0, lastGot = 0;
  HttpResponse r = Fetch({.url = server.Url("/stream"),
                          .downloadPath = dir + "/s.bin",
                          .onProgress = [&](int64_t got, int64_t total) { lastGot = got, lastTotal = total; }});
  ASSERT_TRUE(r.success) << r.error;
  EXPECT_EQ(lastTotal, -1);
  EXPECT_EQ(lastGot, static_cast<int64_t>(content.size()));
  EXPECT_TRUE(ReadAll(dir + "/s.bin") == content);
}

TEST_F(HttpClientTest, FailedDownloadKeepsTheOldFileAndLeavesNoPartialOne) {
  const std::string target = dir + "/voice.mp3";
  // The unnamed stream closes at the end of this statement, so the old clip is on disk before any
  // download starts.
  std::ofstream(target) << "old clip";
  server.Route("/gone", [](const auto&) {
    return Reply{410, "Gone", {}, R"({"message":"clip expired"})", 0, true, 0, 0};
  });
  // The 50000 bytes go out as five chunks of 10000 with 2 s pauses, so the 0.5 s limit strikes
  // long before the last one.
  server.Route("/cut", [](const auto&) {
    // Promises more than it sends, then the time-out cuts it off mid-body.
    return Reply{200, "OK", {{"Content-Length", "999999"}}, Pattern(50000), 0, false, 10000, 2.0};
  });
  // The body of an error reply must still be read for its message, yet must not end up in the
  // target file.
  HttpResponse gone = Fetch({.url = server.Url("/gone"), .downloadPath = target});
  EXPECT_FALSE(gone.success);
  EXPECT_EQ(gone.error, "HTTP/1.1 410 Gone: clip expired");
  HttpResponse cut = Fetch({.url = server.Url("/cut"), .timeoutSeconds = 0.5, .downloadPath = target});
  EXPECT_FALSE(cut.success);
  EXPECT_EQ(cut.transportError, 28);
  EXPECT_EQ(ReadAll(target), "old clip");
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"voice.mp3"});
}

TEST_F(HttpClientTest, CancelledRequestNeverCallsBackAndTheConnectionIsDropped) {
  bool called = false;
  auto id = client.Send({.url = server.Url("/slow")}, [&](HttpResponse) { called = true; });
  // Cancelling before the server has the request could leave it with no connection to see dropped,
  // and the Abandoned check below would fail.
  ASSERT_TRUE(DrainUntil([&] { return !server.Seen().empty(); })) << "the request reached the server";
  EXPECT_TRUE(client.Cancel(id));
  EXPECT_FALSE(client.Cancel(id)) << "a second cancel finds nothing";
  EXPECT_EQ(client.Pending(), 0u);
  // The 3 s limit is shorter than the 5 s reply delay, so the hang-up is noticed before the reply
  // is due.
  ASSERT_TRUE(DrainUntil([&] { return server.Abandoned() == 1; }, 3)) << "the server saw the client hang up";
  DrainFor(0.2);
  EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, CancelledDownloadStopsProgressAndRemovesThePartialFile) {
  // 100 chunks of 4000 bytes with 0.05 s pauses take about 5 s, long enough to cancel midway.
  server.Route("/trickle", [](const auto&) { return Reply{200, "OK", {}, Pattern(400000), 0, true, 4000, 0.05}; });
  bool called = false;
  int progressCalls = 0;
  auto id = client.Send({.url = server.Url("/trickle"),
                         .downloadPath = dir + "/partial.bin",
                         .onProgress = [&](int64_t, int64_t) { ++progressCalls; }},
                        [&](HttpResponse) { called = true; });
  ASSERT_TRUE(DrainUntil([&] { return progressCalls > 0; })) << "the download started";
  EXPECT_FALSE(FilesIn(dir).empty()) << "bytes are being written to a temporary file";
  EXPECT_TRUE(client.Cancel(id));
  // Read right after the cancel with no drain in between, so a progress call that was already
  // queued must be dropped as well.
  int progressAtCancel = progressCalls;
  ASSERT_TRUE(DrainUntil([&] { return server.Abandoned() == 1; }, 3));
  DrainFor(0.2);
  EXPECT_FALSE(called);
  EXPECT_EQ(progressCalls, progressAtCancel);
  EXPECT_TRUE(FilesIn(dir).empty());
}

TEST_F(HttpClientTest, CancelDropsACompletionAlreadyQueuedForTheMainThread) {
  // Clears older work first; otherwise WaitForWork below could return for something other than
  // this request's completion.
  MainThread::Drain();
  bool called = false;
  auto id = client.Send({.url = server.Url("/hello")}, [&](HttpResponse) { called = true; });
  // Waits without running the work, so the completion is still in the queue when Cancel is called.
  ASSERT_TRUE(MainThread::WaitForWork(5)) << "the completion was posted";
  EXPECT_TRUE(client.Cancel(id));
  MainThread::Drain();
  EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, ManyConcurrentRequestsEachGetTheirOwnAnswer) {
  constexpr int kCount = 50;
  std::map<int, std::string> bodies;
  for (int i = 0; i < kCount; ++i) {
    // i is captured by value because the callbacks run after the loop has moved on. The map needs
    // no lock, since they run on this thread inside DrainUntil.
    client.Send({.url = server.Url("/echo?i=" + std::to_string(i))},
                [&, i](HttpResponse r) { bodies[i] = r.success ? r.body : "failed: " + r.error; });
  }
  // Nothing has been drained yet, so all 50 count as pending even if some answers are already in.
  EXPECT_EQ(client.Pending(), static_cast<size_t>(kCount));
  ASSERT_TRUE(DrainUntil([&] { return bodies.size() == kCount; }, 30));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(bodies[i], "GET /echo?i=" + std::to_string(i) + "\n");
}

TEST_F(HttpClientTest, ShutdownAbandonsRequestsInFlightAndALaterSendStartsAgain) {
  bool called = false;
  client.Send({.url = server.Url("/slow")}, [&](HttpResponse) { called = true; });
  // Gives the request a moment to get under way, so that Shutdown has something to abandon.
  DrainFor(0.1);
  auto start = std::chrono::steady_clock::now();
  client.Shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "did not wait for the 5 s reply";
  DrainFor(0.2);
  EXPECT_FALSE(called);
  EXPECT_EQ(client.Pending(), 0u);
  // Uses the same client again: Shutdown ends the current requests, not the object's use.
  HttpResponse r = Fetch({.url = server.Url("/hello")});
  EXPECT_TRUE(r.success);
}
