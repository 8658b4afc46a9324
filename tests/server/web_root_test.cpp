// The web app's folder served at "/": isolation headers on every reply, content types, the
// pre-compressed copies chosen by Accept-Encoding, cache rules, no way out of the folder, and
// the API and content answering before it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "server/http/site_files.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

namespace fs = std::filesystem;

// Creates missing parent folders, so nested paths need no setup. Binary mode keeps the bytes
// exact, and the temporary stream closes at the end of its statement, so the file is complete on
// return.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A missing header is compared as an empty string, which fails the expectation with a readable
// message; calling at() alone would throw instead.
void ExpectIsolated(const HttpResult& r) {
  EXPECT_EQ(r.headers.count("cross-origin-opener-policy") ? r.headers.at("cross-origin-opener-policy") : "",
            "same-origin");
  EXPECT_EQ(r.headers.count("cross-origin-embedder-policy") ? r.headers.at("cross-origin-embedder-policy") : "",
            "require-corp");
  EXPECT_EQ(r.headers.count("cross-origin-resource-policy") ? r.headers.at("cross-origin-resource-policy") : "",
            "same-origin");
}

// A site folder and a content folder side by side in one temporary folder, with a secret file next
// to them, so that a single step up from the site would reach it. The server starts after the
// files are written and is new for each test.
class WebRoot : public testing::Test {
 protected:
  void SetUp() override {
    site_ = fs::path(outside_.path()) / "site";
    content_ = fs::path(outside_.path()) / "content";
    Write(site_ / "index.html", "<!doctype html><title>app</title>");
    Write(site_ / "solvane.js", "console.log('plain')");
    Write(site_ / "solvane.js.br", "BROTLI-BYTES");
    Write(site_ / "solvane.js.gz", "GZIP-BYTES-LONGER");
    // The length is given because the text starts with a zero byte; without it the string would be
    // empty.
    Write(site_ / "solvane.wasm", std::string("\0asm\1\0\0\0", 8));
    Write(site_ / "solvane.wasm.gz", "GZ-WASM");
    Write(site_ / "solvane.3f9a2c1e.wasm", "hashed");
    Write(site_ / "worker.js", "self.onmessage = null;");
    Write(site_ / "manifest.webmanifest", R"({"name":"Solvane"})");
    Write(site_ / "settings.json", "{}");
    Write(site_ / "icons/icon-192.png", "PNG");
    Write(site_ / "icons/icon.svg", "<svg/>");
    Write(site_ / "solvane.data", "DATA");
    Write(site_ / "fonts/face.ttf", "TTF");
    Write(site_ / "fonts/face.otf", "OTF");
    Write(site_ / "help/index.html", "<p>help</p>");
    // Names the API and the content also answer: those win.
    Write(site_ / "config.json", R"({"from":"site"})");
    Write(site_ / "healthz", "site file");
    Write(site_ / "api/v1/users/login", "site file");
    Write(content_ / "config.json", R"({"from":"content"})");
    // Ways out of the folder.
    Write(fs::path(outside_.path()) / "secret.txt", "TOP SECRET");
    // The path itself looks harmless and lies inside the site; only following the link shows that
    // it leads out.
    fs::create_symlink(fs::path(outside_.path()) / "secret.txt", site_ / "escape.txt");
    Write(site_ / "leak.js", "harmless");
    // Sits where the brotli copy of leak.js is looked for, so choosing a copy by its name alone
    // would send the secret.
    fs::create_symlink(fs::path(outside_.path()) / "secret.txt", site_ / "leak.js.br");
    server_ = std::make_unique<TestServer>([this](server::ServerConfig& c) {
      c.content_root = content_.string();
      c.web_root = site_.string();
    });
    client_ = server_->Client();
  }

  // Declared first and so destroyed last: the client goes, then the server, and only then the
  // folder they were using.
  TempDir outside_;
  fs::path site_, content_;
  std::unique_ptr<TestServer> server_;
  std::unique_ptr<HttpClient> client_;
};

TEST_F(WebRoot, ServesTheSiteWithTypesCacheRulesAndIsolation) {
  struct Case {
    const char* path;
    const char* type;
    const char* body;
    const char* cache;
  };
  // The wasm row has no body to compare because its content holds zero bytes, which a C string
  // cannot carry. Only the name with a hash in it gets the year-long cache rule; all other rows
  // must be revalidated.
  const std::vector<Case> cases = {
      {"/", "text/html; charset=utf-8", "<!doctype html><title>app</title>", "no-cache"},
      {"/index.html", "text/html; charset=utf-8", "<!doctype html><title>app</title>", "no-cache"},
      {"/help/", "text/html; charset=utf-8", "<p>help</p>", "no-cache"},
      {"/solvane.js", "text/javascript", "console.log('plain')", "no-cache"},
      {"/worker.js", "text/javascript", "self.onmessage = null;", "no-cache"},
      {"/solvane.wasm", "application/wasm", nullptr, "no-cache"},
      {"/solvane.3f9a2c1e.wasm", "application/wasm", "hashed", "public, max-age=31536000, immutable"},
      {"/manifest.webmanifest", "application/manifest+json", R"({"name":"Solvane"})", "no-cache"},
      {"/settings.json", "application/json", "{}", "no-cache"},
      {"/icons/icon-192.png", "image/png", "PNG", "no-cache"},
      {"/icons/icon.svg", "image/svg+xml", "<svg/>", "no-cache"},
      {"/solvane.data", "application/octet-stream", "DATA", "no-cache"},
      {"/fonts/face.ttf", "font/ttf", "TTF", "no-cache"},
      {"/fonts/face.otf", "font/otf", "OTF", "no-cache"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // HEAD must give the same status and headers as GET, only without the body.
    for (const char* method : {"GET", "HEAD"}) {
      SCOPED_TRACE(method);
      HttpResult r = client_->Send(method, c.path);
      ASSERT_EQ(r.status, 200) << r.error;
      EXPECT_EQ(r.headers["content-type"], c.type);
      EXPECT_EQ(r.headers["cache-control"], c.cache);
      EXPECT_EQ(r.headers["vary"], "Accept-Encoding");
      EXPECT_EQ(r.headers["x-content-type-options"], "nosniff");
      // No Accept-Encoding is sent, so the plain file is served even where compressed copies
      // exist. Vary is still expected, as a cache must know that the answer depends on that
      // header.
      EXPECT_EQ(r.headers.count("content-encoding"), 0u);
      EXPECT_FALSE(r.headers["etag"].empty());
      if (std::string(method) == "HEAD") {
        EXPECT_TRUE(r.body.empty());
      } else if (c.body) {
        EXPECT_EQ(r.body, c.body);
      }
      ExpectIsolated(r);
    }
  }
}

TEST_F(WebRoot, PreCompressedCopiesFollowAcceptEncoding) {
  struct Case {
    const char* path;
    const char* accept;     // nullptr: no header
    const char* encoding;   // "" = the file itself
    const char* body;
  };
  // When both codings are acceptable brotli wins, whatever their order. A weight of 0 rules a
  // coding out, and a named entry beats the wildcard: in "br;q=0, *" the star admits gzip but not
  // br. A weight that cannot be parsed counts as not accepted.
  const std::vector<Case> cases = {
      {"/solvane.js", nullptr, "", "console.log('plain')"},
      {"/solvane.js", "identity", "", "console.log('plain')"},
      {"/solvane.js", "gzip", "gzip", "GZIP-BYTES-LONGER"},
      {"/solvane.js", "GZip", "gzip", "GZIP-BYTES-LONGER"},
      {"/solvane.js", "x-gzip", "gzip", "GZIP-BYTES-LONGER"},
      {"/solvane.js", "br", "br", "BROTLI-BYTES"},
      {"/solvane.js", "gzip, deflate, br", "br", "BROTLI-BYTES"},
      {"/solvane.js", "br;q=0, gzip", "gzip", "GZIP-BYTES-LONGER"},
      {"/solvane.js", "br; q=0.0 , gzip;q=0.5", "gzip", "GZIP-BYTES-LONGER"},
      {"/solvane.js", "*", "br", "BROTLI-BYTES"},
      {"/solvane.js", "br;q=0, *", "gzip", "GZIP-BYTES-LONGER"},
      {"/solvane.js", "*;q=0", "", "console.log('plain')"},
      {"/solvane.js", "gzip;q=bogus", "", "console.log('plain')"},
      {"/solvane.js", "deflate", "", "console.log('plain')"},
      {"/solvane.wasm", "br, gzip", "gzip", "GZ-WASM"},  // only the gzip copy exists
      {"/worker.js", "br, gzip", "", "self.onmessage = null;"},  // no copy
      // A compressed copy that leads out of the folder is never used.
      {"/leak.js", "br", "", "harmless"},
  };
  std::map<std::string, std::string> etags;  // path + encoding -> tag
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " / " + (c.accept ? c.accept : "(none)"));
    std::vector<std::string> headers;
    if (c.accept) headers.push_back(std::string("Accept-Encoding: ") + c.accept);
    HttpResult r = client_->Get(c.path, headers);
    ASSERT_EQ(r.status, 200) << r.error;
    // The copies hold plain marker text, not compressed data, so the body shows directly which
    // file was sent.
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.headers["content-length"], std::to_string(std::string(c.body).size()));
    EXPECT_EQ(r.headers.count("content-encoding") ? r.headers["content-encoding"] : "", c.encoding);
    EXPECT_EQ(r.headers["content-type"], std::string(c.path).ends_with(".js") ? "text/javascript" : "application/wasm");
    EXPECT_EQ(r.headers["vary"], "Accept-Encoding");
    ExpectIsolated(r);
    // Several rows share a path and encoding, such as "gzip" and "x-gzip". They must all report
    // the same tag, since the tag belongs to the copy and not to the wording of the request.
    std::string key = std::string(c.path) + "|" + c.encoding;
    if (etags.count(key)) {
      EXPECT_EQ(etags[key], r.headers["etag"]);
    }
    etags[key] = r.headers["etag"];
  }
  // Each copy has its own tag, so a cache never revalidates one copy against another.
  EXPECT_NE(etags["/solvane.js|"], etags["/solvane.js|br"]);
  EXPECT_NE(etags["/solvane.js|br"], etags["/solvane.js|gzip"]);
  // The tag matches the copy that this Accept-Encoding selects, so the answer is 304, still naming
  // the coding.
  HttpResult br = client_->Get("/solvane.js", {"Accept-Encoding: br", "If-None-Match: " + etags["/solvane.js|br"]});
  EXPECT_EQ(br.status, 304);
  EXPECT_EQ(br.headers["content-encoding"], "br");
  // The same tag without Accept-Encoding selects the plain file, whose tag differs, so the full
  // answer is sent.
  EXPECT_EQ(client_->Get("/solvane.js", {"If-None-Match: " + etags["/solvane.js|br"]}).status, 200);
  HttpResult head = client_->Send("HEAD", "/solvane.js", {}, {"Accept-Encoding: gzip"});
  // "GZIP-BYTES-LONGER" has 17 characters; the plain file has 20 and the brotli copy 12, so the
  // length shows which copy HEAD described.
  EXPECT_EQ(head.headers["content-length"], "17");
  EXPECT_EQ(head.headers["content-encoding"], "gzip");
}

TEST_F(WebRoot, NothingOutsideTheFolderIsServed) {
  struct Case {
    const char* path;
    long status;
  };
  // The status tells how a path was refused. Steps upwards, encoded dots and separators, a zero
  // byte and a broken escape are bad requests (400); links that lead out are forbidden (403);
  // names with no file to serve are 404.
  const std::vector<Case> cases = {
      {"/../secret.txt", 400},
      {"/help/../../secret.txt", 400},
      {"/%2e%2e/secret.txt", 400},
      {"/..%2fsecret.txt", 400},
      {"/..%5csecret.txt", 400},
      {"/index.html%00.txt", 400},
      {"/%zz", 400},
      {"/escape.txt", 403},
      {"/leak.js.br", 403},
      {"/missing.js", 404},
      {"/help", 404},  // a folder named without its slash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpResult r = client_->Get(c.path, {"Accept-Encoding: br, gzip"});
    EXPECT_EQ(r.status, c.status) << r.error;
    EXPECT_EQ(r.body.find("TOP SECRET"), std::string::npos);
    // Refusals carry the isolation headers too, not only files that were served.
    ExpectIsolated(r);
  }
}

// The site holds files under the same names with different text, so each body shows who answered.
TEST_F(WebRoot, ApiAndContentAnswerBeforeTheSite) {
  HttpResult config = client_->Get("/config.json");
  EXPECT_EQ(config.status, 200);
  EXPECT_EQ(config.body, R"({"from":"content"})");
  ExpectIsolated(config);

  HttpResult health = client_->Get("/healthz");
  EXPECT_EQ(health.status, 200);
  // The site's own healthz file says "site file", so finding this key proves that the server's
  // health reply came first.
  EXPECT_NE(health.body.find("\"status\""), std::string::npos);
  ExpectIsolated(health);

  HttpResult login = client_->Post("/api/v1/users/login", LoginBody("web-dev-1"));
  EXPECT_EQ(login.status, 200);
  EXPECT_NE(login.body.find("\"code\""), std::string::npos);
  ExpectIsolated(login);
  // A path of the API is never a file of the site, whatever the method.
  EXPECT_EQ(client_->Get("/api/v1/users/login").status, 405);
  HttpResult unknown = client_->Get("/api/v1/nothing");
  EXPECT_EQ(unknown.status, 404);
  ExpectIsolated(unknown);
  // The site has an index page for "/", but a POST does not get it.
  EXPECT_EQ(client_->Post("/", "{}").status, 404);
}

// With only a content folder set, "/" has no page and content replies carry no embedder policy
// header.
TEST(WebRootSetting, WithoutItNothingChanges) {
  TempDir dir;
  Write(fs::path(dir.path()) / "content/config.json", "{}");
  TestServer server([&](server::ServerConfig& c) { c.content_root = dir.File("content"); });
  auto client = server.Client();
  HttpResult root = client->Get("/");
  EXPECT_EQ(root.status, 404);
  HttpResult config = client->Get("/config.json");
  EXPECT_EQ(config.status, 200);
  EXPECT_EQ(config.headers.count("cross-origin-embedder-policy"), 0u);
}

// Shows the order of precedence: the flag beats the environment, which beats the file. The
// variable is set for the whole test process, so it is unset at the end to keep it from later
// tests.
TEST(WebRootSetting, ComesFromTheFlagTheFileAndTheEnvironment) {
  auto web_root_of = [](const std::vector<std::string>& args) {
    server::ServerConfig config = server::LoadConfig(server::ParseCommandLine(args));
    return config.web_root;
  };
  EXPECT_EQ(web_root_of({"--web-root", "/srv/site"}), "/srv/site");
  EXPECT_EQ(web_root_of({"--web-root=/srv/b"}), "/srv/b");
  TempDir dir;
  // This file stays in place for the checks below, so the environment and then the flag have to
  // override a value that is really there.
  Write(dir.File("s.conf"), "web_root = /from/file\n");
  EXPECT_EQ(web_root_of({"--config", dir.File("s.conf")}), "/from/file");
  ::setenv("SOLVANE_SERVER_WEB_ROOT", "/from/env", 1);
  EXPECT_EQ(web_root_of({"--config", dir.File("s.conf")}), "/from/env");
  EXPECT_EQ(web_root_of({"--web-root", "/from/flag"}), "/from/flag");
  ::unsetenv("SOLVANE_SERVER_WEB_ROOT");
}

TEST(WebRootRules, AcceptEncodingAndHashedNames) {
  struct Accept {
    const char* header;
    const char* coding;
    bool accepted;
  };
  // Codings match as whole names, so "brotli" is not "br". The weight 2 lies outside the range 0
  // to 1 and is not accepted, and an empty header accepts nothing. In "*;q=0, gzip" the named
  // entry overrides the refusing star.
  for (const Accept& a : {Accept{"br", "br", true}, Accept{"gzip, br;q=0.1", "br", true},
                          Accept{"gzip", "br", false}, Accept{"br;q=0", "br", false},
                          Accept{"br;q=0.000", "br", false}, Accept{"*", "gzip", true},
                          Accept{"*;q=0, gzip", "gzip", true}, Accept{"gzip;q=0, *", "gzip", false},
                          Accept{"brotli", "br", false}, Accept{"br;q=2", "br", false},
                          Accept{"", "gzip", false}}) {
    SCOPED_TRACE(std::string(a.header) + " / " + a.coding);
    EXPECT_EQ(server::AcceptsEncoding(a.header, a.coding), a.accepted);
  }
  struct Name {
    const char* name;
    bool hashed;
  };
  // The accepted names have a part of 8 or 10 hex characters set off by a dot, dash or underscore;
  // the 7 digits of "1234567.js" are not enough. A wrong match matters, because a hashed name is
  // cached as immutable and a changed file under the same name would not be fetched again.
  for (const Name& n : {Name{"solvane.3f9a2c1e.wasm", true}, Name{"chunk-0a1b2c3d4e.js", true},
                        Name{"font_a1b2c3d4.woff2", true}, Name{"solvane.wasm", false},
                        Name{"solvane.js", false}, Name{"deadbeefcafe.js", false},  // no digit: a word
                        Name{"v1234567.js", false}, Name{"1234567.js", false}}) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(server::IsHashedName(n.name), n.hashed);
  }
}

}  // namespace
}  // namespace server_test
