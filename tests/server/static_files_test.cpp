// The content server: files of the content root with ETag revalidation, content types, and no
// way out of the root.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/support/test_server.h"

namespace server_test {
namespace {

namespace fs = std::filesystem;

// Makes missing folders and replaces an existing file. The temporary stream closes at the end of
// its statement, so the text is on disk before a test sends its next request.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class StaticRoute : public testing::Test {
 protected:
  void SetUp() override {
    // The root is a subfolder of the temporary directory, which puts secret.txt exactly one level
    // above it: "/../secret.txt" would reach it if the path were simply joined to the root.
    root_ = fs::path(outside_.path()) / "content";
    // The table in ServesFilesWithLengthTypeAndEtag counts the bytes of these texts (54, 15, 3000
    // and 7), so the two must change together.
    Write(root_ / "config.json", R"({"happy":true,"version_ios":131,"version_android":131})");
    Write(root_ / "Solvane/Release/limitcontent.json", R"({"contents":[]})");
    Write(root_ / "Solvane/Release/Android/bundle_0001.bundle", std::string(3000, '\x5a'));
    Write(root_ / "voice/fallback.mp3", "ID3fake");
    Write(fs::path(outside_.path()) / "secret.txt", "TOP SECRET");
    fs::create_symlink(fs::path(outside_.path()) / "secret.txt", root_ / "escape.txt");
    fs::create_directory_symlink(fs::path(outside_.path()), root_ / "escape_dir");
    fs::create_symlink(root_ / "config.json", root_ / "alias.json");  // inside: allowed
    server_ = std::make_unique<TestServer>(
        [this](server::ServerConfig& c) { c.content_root = root_.string(); });
    client_ = server_->Client();
  }

  TempDir outside_;
  fs::path root_;
  std::unique_ptr<TestServer> server_;
  std::unique_ptr<HttpClient> client_;
};

TEST_F(StaticRoute, ServesFilesWithLengthTypeAndEtag) {
  struct Case {
    const char* path;
    const char* type;
    size_t length;
  };
  // The alias must report the 54 bytes of its target, not the length of the link.
  for (const Case& c : {Case{"/config.json", "application/json", 54},
                        Case{"/Solvane/Release/limitcontent.json", "application/json", 15},
                        Case{"/Solvane/Release/Android/bundle_0001.bundle", "application/octet-stream", 3000},
                        Case{"/voice/fallback.mp3", "audio/mpeg", 7},
                        Case{"/alias.json", "application/json", 54}}) {
    SCOPED_TRACE(c.path);
    HttpResult r = client_->Get(c.path);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.headers["content-type"], c.type);
    EXPECT_EQ(r.headers["content-length"], std::to_string(c.length));
    EXPECT_EQ(r.body.size(), c.length);
    EXPECT_FALSE(r.headers["etag"].empty());
  }
}

TEST_F(StaticRoute, MatchingIfNoneMatchAnswersNotModified) {
  HttpResult first = client_->Get("/config.json");
  std::string etag = first.headers["etag"];
  ASSERT_FALSE(etag.empty());
  // The tag already includes its quotes. It has to match alone, in its weak form, as a later
  // member of a list, and through "*", which matches whatever exists.
  for (const std::string& header : {etag, "W/" + etag, "\"other\", " + etag, std::string("*")}) {
    SCOPED_TRACE(header);
    HttpResult r = client_->Get("/config.json", {"If-None-Match: " + header});
    EXPECT_EQ(r.status, 304);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(r.headers["etag"], etag);
  }
  EXPECT_EQ(client_->Get("/config.json", {"If-None-Match: \"stale\""}).status, 200);
  // A changed file has a new tag.
  Write(root_ / "config.json", R"({"happy":false,"version_ios":132,"version_android":132})");
  // The new text is 55 bytes against 54, since "false" is one letter longer than "true". The
  // file's size therefore differs even if both writes carry the same modification time.
  HttpResult changed = client_->Get("/config.json", {"If-None-Match: " + etag});
  EXPECT_EQ(changed.status, 200);
  EXPECT_NE(changed.headers["etag"], etag);
}

TEST_F(StaticRoute, HeadAnswersTheLengthWithoutBody) {
  HttpResult r = client_->Send("HEAD", "/Solvane/Release/Android/bundle_0001.bundle");
  EXPECT_EQ(r.status, 200);
  // The length is the one a GET would send, although no body follows.
  EXPECT_EQ(r.headers["content-length"], "3000");
  EXPECT_TRUE(r.body.empty());
}

TEST_F(StaticRoute, ByteRangesAnswerPartialContentForTheSameFileOnly) {
  std::string bytes;
  // Neighbouring letters differ (a, h, o, v, c, ...) and the pattern repeats only every 26 bytes,
  // so a slice that starts one byte off cannot compare equal.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>('a' + (i * 7) % 26);
  Write(root_ / "Solvane/Release/Android/ranged.bundle", bytes);
  const std::string path = "/Solvane/Release/Android/ranged.bundle";
  const std::string etag = client_->Get(path).headers["etag"];
  ASSERT_FALSE(etag.empty());
  struct Case {
    std::vector<std::string> headers;
    int status;
    std::string body;           // expected body (for 206 and 200)
    const char* contentRange;   // expected Content-Range ("" when none)
  };
  // Both ends of a range are inclusive, so 0-1023 is 1024 bytes. An end past the file is cut to
  // its last byte: 4000-9999 becomes 4000-4999, which is 1000 bytes. "-10" means the last ten
  // bytes, from 4990. A range that starts at 5000, or asks for the last zero bytes, selects
  // nothing and gives 416.
  const std::vector<Case> cases = {
      {{"Range: bytes=0-1023"}, 206, bytes.substr(0, 1024), "bytes 0-1023/5000"},
      {{"Range: bytes=4096-"}, 206, bytes.substr(4096), "bytes 4096-4999/5000"},
      {{"Range: bytes=4000-9999"}, 206, bytes.substr(4000), "bytes 4000-4999/5000"},
      {{"Range: bytes=-10"}, 206, bytes.substr(4990), "bytes 4990-4999/5000"},
      {{"Range: bytes=1024-2047", "If-Range: " + etag}, 206, bytes.substr(1024, 1024), "bytes 1024-2047/5000"},
      {{"Range: bytes=5000-"}, 416, "", "bytes */5000"},
      {{"Range: bytes=-0"}, 416, "", "bytes */5000"},
      // The file changed since the client's pieces: the whole new file.
      {{"Range: bytes=1024-2047", "If-Range: \"stale\""}, 200, bytes, ""},
      {{"Range: bytes=1024-2047", "If-Range: Fri, 01 Jan 2027 00:00:00 GMT"}, 200, bytes, ""},
      // Not understood, or several ranges: the whole file.
      {{"Range: bytes=9-3"}, 200, bytes, ""},
      {{"Range: items=0-3"}, 200, bytes, ""},
      {{"Range: bytes=0-1,5-6"}, 200, bytes, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers[0] + (c.headers.size() > 1 ? " / " + c.headers[1] : ""));
    HttpResult r = client_->Get(path, c.headers);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.headers["content-range"], c.contentRange);
    EXPECT_EQ(r.headers["accept-ranges"], "bytes");
    if (c.status != 416) {
      // Compared with == inside EXPECT_TRUE so that a failure prints the size rather than
      // thousands of letters.
      EXPECT_TRUE(r.body == c.body) << r.body.size() << " bytes";
      EXPECT_EQ(r.headers["content-length"], std::to_string(c.body.size()));
    }
  }
  // HEAD ignores ranges.
  EXPECT_EQ(client_->Send("HEAD", path, {}, {"Range: bytes=0-9"}).status, 200);
}

TEST_F(StaticRoute, NothingOutsideTheRootIsServed) {
  struct Case {
    const char* path;
    long status;
  };
  // The expected status tells which check refused the path. 400 is for a path that is malformed or
  // climbs with "..", plain or percent-encoded, even where it could be resolved. 403 is for a
  // well-formed path whose symlink leads out of the root. 404 is for a name with no regular file
  // behind it.
  const std::vector<Case> cases = {
      {"/../secret.txt", 400},
      {"/Solvane/../../secret.txt", 400},
      {"/%2e%2e/secret.txt", 400},
      {"/%2E%2E%2Fsecret.txt", 400},
      {"/..%2fsecret.txt", 400},
      {"/Solvane/%2e%2e/%2e%2e/secret.txt", 400},
      {"/..%5csecret.txt", 400},
      {"/config.json%00.txt", 400},
      {"/%zz", 400},
      {"/escape.txt", 403},
      {"/escape_dir/secret.txt", 403},
      {"/%252e%252e/secret.txt", 404},  // decoded once: a literal name, not a parent
      {"/missing.json", 404},
      {"/Solvane", 404},  // a folder
      {"/", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpResult r = client_->Get(c.path);
    EXPECT_EQ(r.status, c.status) << r.error;
    // Checked apart from the status, so the secret may not appear in the body of an error answer
    // either.
    EXPECT_EQ(r.body.find("TOP SECRET"), std::string::npos);
  }
}

TEST_F(StaticRoute, ApiPathsNeverFallBackToFiles) {
  // The file really exists under the root, so the 404 shows that the API prefix, not a missing
  // file, decides the answer.
  Write(root_ / "api/v1/file.json", "{}");
  EXPECT_EQ(client_->Get("/api/v1/file.json").status, 404);
}

}  // namespace
}  // namespace server_test
