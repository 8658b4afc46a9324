// Operations on a running solvane-server: SIGHUP after a log rotation and a certificate
// renewal, and log lines as JSON for log shippers.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "server/support/http_client.h"
#include "server/support/server_process.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

// A file that does not exist reads as "", so callers can poll a log that the server has yet to
// create again.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits up to 5 s until `predicate` holds.
template <typename F>
bool Eventually(F predicate) {
  for (int i = 0; i < 500; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last check counts a condition that came true during the final sleep.
  return predicate();
}

bool MakeCertificate(const TempDir& dir, const std::string& name, const std::string& subject) {
  // `-nodes` leaves the key without a passphrase, so it can be loaded unattended. The certificate
  // is self-signed. The command's output is discarded and only its exit status counts, so a
  // missing openssl also returns false.
  std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + dir.File(name + ".key") + " -out " +
                    dir.File(name + ".pem") + " -days 1 -subj /CN=" + subject + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// One keep-alive HTTPS connection that reports the certificate the server presented.
class TlsConnection {
 public:
  // libcurl keeps open connections inside the easy handle. Repeated Get() calls on one object can
  // therefore reuse a connection, while a temporary TlsConnection has to make a new handshake and
  // sees the certificate the server presents now.
  TlsConnection() : curl_(curl_easy_init()) {}
  ~TlsConnection() { curl_easy_cleanup(curl_); }

  struct Answer {
    long status = 0;
    std::string subject;     // of the server's certificate, as presented on this exchange
    // Connections curl had to open for this exchange; 0 means that an open one was reused.
    long new_connections = 0;
  };

  Answer Get(const std::string& url) {
    Answer a;
    std::string body;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    // The test certificates are self-signed and would fail verification. With both checks off the
    // handshake completes and the subject can be inspected instead.
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl_, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 10L);
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs. Returning anything other than s * n would make curl abort the
    // transfer.
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
      static_cast<std::string*>(out)->append(p, s * n);
      return s * n;
    });
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body);
    // A failed transfer returns the untouched Answer, with status 0 and an empty subject, so the
    // callers' checks fail on it.
    if (curl_easy_perform(curl_) != CURLE_OK) return a;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &a.status);
    curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &a.new_connections);
    curl_certinfo* info = nullptr;
    if (curl_easy_getinfo(curl_, CURLINFO_CERTINFO, &info) == CURLE_OK && info && info->num_of_certs > 0) {
      // Entry 0 is the server's own certificate, as a list of "Name:value" strings. "Subject:" has
      // 8 characters, so substr(8) leaves the value alone. The list belongs to the curl handle and
      // must not be freed here.
      for (curl_slist* field = info->certinfo[0]; field; field = field->next) {
        std::string text = field->data;
        if (text.rfind("Subject:", 0) == 0) a.subject = text.substr(8);
      }
    }
    return a;
  }

 private:
  CURL* curl_;
};

TEST(Signals, SighupReopensMovedLogFiles) {
  TempDir dir;
  std::string access = dir.File("access.log"), events = dir.File("events.log");
  ServerProcess server({"--listen", "127.0.0.1:0", "--data", dir.File("data")},
                       {"SOLVANE_SERVER_ACCESS_LOG=" + access, "SOLVANE_SERVER_EVENT_LOG=" + events});
  ASSERT_TRUE(server.started()) << server.Stderr();
  HttpClient client(server.url());
  ASSERT_EQ(client.Get("/before-rotation").status, 404);
  // The log is polled because an answer in the client's hands does not prove that its log line has
  // reached the file.
  ASSERT_TRUE(Eventually([&] { return ReadAll(access).find("before-rotation") != std::string::npos; }));
  EXPECT_NE(ReadAll(events).find("serving"), std::string::npos) << ReadAll(events);

  // A rotation moves both files away, then asks the server to reopen them.
  std::filesystem::rename(access, access + ".1");
  std::filesystem::rename(events, events + ".1");
  // A rename does not disturb open descriptors: until the server reopens its logs, its writes
  // still go to the ".1" files.
  server.Signal(SIGHUP);
  // Finding "reloaded" under the original name shows that the event log was reopened. The next
  // request has to wait for it, or its access line could still land in the moved file.
  ASSERT_TRUE(Eventually([&] { return ReadAll(events).find("reloaded") != std::string::npos; }))
      << server.Stderr();
  ASSERT_EQ(client.Get("/after-rotation").status, 404);  // the same keep-alive connection
  ASSERT_TRUE(Eventually([&] { return ReadAll(access).find("after-rotation") != std::string::npos; }));
  // The signal must divide the access log cleanly: the earlier request only in the ".1" file, the
  // later one only in the new file.
  EXPECT_EQ(ReadAll(access).find("before-rotation"), std::string::npos);
  EXPECT_EQ(ReadAll(access + ".1").find("after-rotation"), std::string::npos);
  EXPECT_NE(ReadAll(access + ".1").find("before-rotation"), std::string::npos);
  EXPECT_EQ(server.Terminate(), 0);
  EXPECT_NE(ReadAll(events).find("stopped"), std::string::npos);
}

TEST(Signals, SighupServesARenewedCertificateWhileOpenConnectionsStay) {
  TempDir dir;
  if (!MakeCertificate(dir, "old", "old.example") || !MakeCertificate(dir, "new", "new.example")) {
    GTEST_SKIP() << "openssl command not available";
  }
  // The server is configured with cert.pem and key.pem. A renewal replaces the contents under
  // these names, so the configuration stays the same.
  std::filesystem::copy_file(dir.File("old.pem"), dir.File("cert.pem"));
  std::filesystem::copy_file(dir.File("old.key"), dir.File("key.pem"));
  ServerProcess server({"--listen", "127.0.0.1:0", "--data", dir.File("data")},
                       {"SOLVANE_SERVER_ACCESS_LOG=off", "SOLVANE_SERVER_TLS_CERT=" + dir.File("cert.pem"),
                        "SOLVANE_SERVER_TLS_KEY=" + dir.File("key.pem")});
  ASSERT_TRUE(server.started()) << server.Stderr();
  ASSERT_EQ(server.url().rfind("https://", 0), 0u);
  TlsConnection kept;
  TlsConnection::Answer first = kept.Get(server.url() + "/healthz");
  ASSERT_EQ(first.status, 200);
  EXPECT_NE(first.subject.find("old.example"), std::string::npos) << first.subject;

  // A renewal that does not load keeps the certificate in use.
  std::ofstream(dir.File("cert.pem")) << "not a certificate";
  // The temporary ofstream closed at the end of its statement, so the broken text is on disk
  // before the signal goes out.
  server.Signal(SIGHUP);
  // Without this wait, the old subject below might only mean that the signal had not been handled
  // yet.
  ASSERT_TRUE(Eventually([&] { return server.Stderr().find("reload: tls") != std::string::npos; }))
      << server.Stderr();
  EXPECT_NE(TlsConnection().Get(server.url() + "/healthz").subject.find("old.example"), std::string::npos);

  // Both files are replaced before the signal, since a certificate loads only with the key that
  // matches it.
  std::filesystem::copy_file(dir.File("new.pem"), dir.File("cert.pem"), std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(dir.File("new.key"), dir.File("key.pem"), std::filesystem::copy_options::overwrite_existing);
  server.Signal(SIGHUP);
  ASSERT_TRUE(Eventually([&] { return server.Stderr().find("certificate loaded") != std::string::npos; }))
      << server.Stderr();
  TlsConnection::Answer fresh = TlsConnection().Get(server.url() + "/healthz");
  EXPECT_EQ(fresh.status, 200);
  EXPECT_NE(fresh.subject.find("new.example"), std::string::npos) << fresh.subject;
  // The connection opened before the renewal is still served, without reconnecting.
  TlsConnection::Answer again = kept.Get(server.url() + "/healthz");
  EXPECT_EQ(again.status, 200);
  // Zero new connections proves that the request went over the connection whose handshake used the
  // old certificate.
  EXPECT_EQ(again.new_connections, 0);
  EXPECT_EQ(server.Terminate(), 0);
}

TEST(Signals, JsonLogLinesParseOneObjectALine) {
  TempDir dir;
  ServerProcess server({"--listen", "127.0.0.1:0", "--data", dir.File("data")},
                       {"SOLVANE_SERVER_LOG_FORMAT=json", "SOLVANE_SERVER_ACCESS_LOG=stderr"});
  ASSERT_TRUE(server.started()) << server.Stderr();
  HttpClient client(server.url());
  // A raw newline in a log line would split one object over two getline() reads, and a raw quote
  // or a bad byte would make the parse fail.
  ASSERT_EQ(client.Get("/healthz?q=%22%5C%0A%FF").status, 200);  // quote, backslash, newline, bad UTF-8
  EXPECT_EQ(server.Terminate(), 0);
  // The output is read after Terminate(), so the lines written during shutdown are included.
  std::istringstream lines(server.Stderr());
  std::string line;
  int access = 0, events = 0;
  while (std::getline(lines, line)) {
    // With exceptions off, a bad line gives a discarded value, and the assertion can print the
    // line itself.
    nlohmann::json j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    ASSERT_FALSE(j.is_discarded()) << "not JSON: " << line;
    ASSERT_TRUE(j.contains("ts")) << line;
    // A line with no "kind" takes the default "" and is checked as an event.
    if (j.value("kind", "") == "access") {
      ++access;
      EXPECT_EQ(j["status"], 200);
      EXPECT_EQ(j["route"], "healthz") << line;
    } else {
      ++events;
      EXPECT_TRUE(j.contains("level") && j.contains("msg")) << line;
    }
  }
  EXPECT_EQ(access, 1);
  EXPECT_GE(events, 2);  // serving …, stopped
}

}  // namespace
}  // namespace server_test
