// Downloads that resume: a bundle cut part-way keeps the pieces that arrived, the retry and
// the next start of the app ask only for the rest (Range, If-Range), and a file that changed
// on the server in between starts again from zero. Whatever arrives is used only once the
// whole file matches the manifest.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <fmt/format.h>

#include "engine/assets/partial_download.h"
#include "tests/engine/assets/package_fixture.h"

using namespace engine;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kPiece = 1024;

// Bytes no compressor shrinks, so the bundle holding them is as large as they are.
std::string Noise(size_t n, uint64_t seed) {
  std::string s(n, '\0');
  for (auto& c : s) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    c = static_cast<char>(seed & 0xff);
  }
  return s;
}

class PackageResume : public PackageFixture {
 protected:
  void SetUp() override {
    PackageFixture::SetUp();
    WriteFile(source / "pictures/standing/standing_Amy.bin", picture);
    Pack();
    for (const auto& f : ReleaseBundles()) {
      if (f.rfind("pictures_standing_", 0) == 0) big = f;
    }
    ASSERT_FALSE(big.empty());
    ASSERT_GT(fs::file_size(release / big), 4 * kPiece);
  }

  // The requests for the big bundle, in order.
  std::vector<StaticFileServer::Served> BigRequests() const {
    std::vector<StaticFileServer::Served> out;
    for (const auto& r : server->ServedRequests()) {
      if (r.file == big) out.push_back(r);
    }
    return out;
  }

  // A first start whose download of the big bundle is cut in its third piece, on the first
  // attempt and on the retry: it ends failed with two pieces on the device.
  void CutInTheThirdPiece() {
    server->SetFault(big, {0, 0, 100, 2, 2});
    AssetPackage& p = StartRemote();
    UpdateRun run = Update(p, 15, kPiece);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].first, big);
    EXPECT_EQ(run.over, std::vector<bool>{false});
    auto requests = BigRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].range, "bytes=0-1023");
    EXPECT_EQ(requests[1].range, "bytes=1024-2047");
    EXPECT_EQ(requests[2].range, "bytes=2048-3071");
    // The retry resumes where the cut left off, against the file it started on.
    EXPECT_EQ(requests[3].range, "bytes=2048-3071");
    EXPECT_EQ(requests[3].ifRange, server->ETagOf(big));
    EXPECT_EQ(fs::file_size(CachedPartial()), 2u * kPiece);
    server->ClearFaults();
    server->ClearRequests();
  }

  std::string CachedPartial() const { return cache / ("bundles/" + big + ".download"); }

  const std::string picture = Noise(6000, 77);
  std::string big;
};

}  // namespace

TEST_F(PackageResume, ACutDownloadResumesFromWhatArrivedInTheNextStart) {
  CutInTheThirdPiece();
  const auto size = fs::file_size(release / big);

  AssetPackage& p = StartRemote();
  UpdateRun run = Update(p, 15, kPiece);
  EXPECT_TRUE(run.errors.empty()) << run.errors[0].second;
  EXPECT_EQ(run.over, std::vector<bool>{true});
  auto requests = BigRequests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].range, "bytes=2048-3071");
  EXPECT_EQ(requests[0].ifRange, server->ETagOf(big));
  size_t sent = 0;
  for (const auto& r : requests) {
    EXPECT_EQ(r.status, 206) << r.range;
    sent += r.bytes;
  }
  EXPECT_EQ(sent, size - 2 * kPiece);  // only the rest crossed the network
  // The resumed file verified and is the cache's copy; nothing partial is left.
  auto bytes = RunTask(p.LoadBytes("standing_Amy")).value();
  ASSERT_TRUE(bytes.ok()) << bytes.error;
  EXPECT_FALSE(fs::exists(CachedPartial()));
  EXPECT_FALSE(fs::exists(CachedPartial() + ".validator"));
  EXPECT_FALSE(CachedBundle("pictures_standing").empty());
}

TEST_F(PackageResume, AFileChangedOnTheServerStartsAgainFromZero) {
  // The pieces on the device come from a file the server has since replaced (same name and
  // size, other bytes): appended to, they would give a file that fails its hash.
  const std::string right = ReadFile(release / big);
  WriteFile(release / big, Noise(right.size(), 5));
  CutInTheThirdPiece();
  WriteFile(release / big, right);
  fs::last_write_time(release / big, fs::last_write_time(release / big) + std::chrono::seconds(10));

  AssetPackage& p = StartRemote();
  UpdateRun run = Update(p, 15, kPiece);
  EXPECT_TRUE(run.errors.empty()) << run.errors[0].second;
  auto requests = BigRequests();
  ASSERT_EQ(requests.size(), 1u);  // no resumed tail, no failed hash, no second attempt
  EXPECT_EQ(requests[0].range, "bytes=2048-3071");
  EXPECT_NE(requests[0].ifRange, server->ETagOf(big));
  EXPECT_EQ(requests[0].status, 200);
  EXPECT_EQ(requests[0].bytes, right.size());
  EXPECT_EQ(ReadFile(CachedBundle("pictures_standing")), right);
}

TEST_F(PackageResume, AServerWithoutRangesStillServesWholeFiles) {
  server->SetRangeSupport(false);
  AssetPackage& p = StartRemote();
  UpdateRun run = Update(p, 15, kPiece);
  EXPECT_TRUE(run.errors.empty()) << run.errors[0].second;
  EXPECT_EQ(run.over, std::vector<bool>{true});
  ASSERT_EQ(BigRequests().size(), 1u);
  EXPECT_EQ(BigRequests()[0].status, 200);
  EXPECT_TRUE(RunTask(p.LoadBytes("standing_Amy")).value().ok());
}

TEST_F(PackageResume, ADownloadRateCapHoldsForSmallBundlesToo) {
  // Each piece under the cap is one second's worth, and the next waits until the file's
  // average is back under the cap (a small piece arrives in one burst otherwise).
  constexpr int64_t kRate = 4000;
  HttpClient::SetDownloadRateLimit(kRate);
  AssetPackage& p = StartRemote();
  const auto begun = std::chrono::steady_clock::now();
  UpdateRun run = Update(p);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  HttpClient::SetDownloadRateLimit(0);
  EXPECT_TRUE(run.errors.empty()) << run.errors[0].second;
  const auto size = fs::file_size(release / big);
  auto requests = BigRequests();
  ASSERT_EQ(requests.size(), (size + kRate - 1) / kRate);
  for (size_t k = 0; k < requests.size(); ++k) {
    EXPECT_EQ(requests[k].range, fmt::format("bytes={}-{}", k * kRate, std::min<uint64_t>((k + 1) * kRate, size) - 1));
  }
  EXPECT_GE(seconds, static_cast<double>(requests.size() - 1) * 0.95);
  EXPECT_TRUE(RunTask(p.LoadBytes("standing_Amy")).value().ok());
}

TEST(PartialDownload, PiecesAreAddedOnlyWhenTheyContinueTheSameFile) {
  TempDir dir;
  const std::string partial = dir / "x.bundle.download";
  const std::string piece = partial + ".piece";
  const std::string held = "0123456789";
  auto answer = [](long status, std::string range, std::string etag) {
    HttpResponse r;
    r.success = true;
    r.status = status;
    if (!range.empty()) r.headers.emplace_back("Content-Range", range);
    if (!etag.empty()) r.headers.emplace_back("ETag", etag);
    return r;
  };
  struct Case {
    const char* what;
    HttpResponse response;
    std::string pieceBytes;
    std::optional<std::string> after;  // the partial file afterwards; nullopt: removed
    const char* error;                 // empty: accepted
  };
  const std::vector<Case> cases = {
      {"the next piece", answer(206, "bytes 10-14/20", "\"a\""), "abcde", held + "abcde", ""},
      {"the whole file instead (If-Range did not match)", answer(200, "", "\"b\""), std::string(20, 'z'), std::string(20, 'z'), ""},
      {"a piece from elsewhere in the file", answer(206, "bytes 12-16/20", "\"a\""), "abcde", held, "asked from 10"},
      {"a piece of a file of another size", answer(206, "bytes 10-14/30", "\"a\""), "abcde", std::nullopt, "30 bytes, expected 20"},
      {"a piece without Content-Range", answer(206, "", "\"a\""), "abcde", held, "Content-Range"},
      {"a piece of a file with another tag", answer(206, "bytes 10-14/20", "\"other\""), "abcde", std::nullopt, "changed on the server"},
      {"a whole file of the wrong size", answer(200, "", ""), "short", std::nullopt, "received 5 bytes, expected 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(partial, held);
    WriteFile(partial + ".validator", "\"a\"");
    WriteFile(piece, c.pieceBytes);
    std::string error;
    auto size = AddDownloadPiece(partial, piece, c.response, 10, 20, &error);
    EXPECT_EQ(size.has_value(), std::string(c.error).empty()) << error;
    if (!size) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists(piece));
    if (c.after) {
      EXPECT_EQ(ReadFile(partial), *c.after);
    } else {
      EXPECT_FALSE(fs::exists(partial));
      EXPECT_FALSE(fs::exists(partial + ".validator"));
    }
  }
  // What a later start finds: the partial file and the tag to resume against.
  WriteFile(partial, held);
  WriteFile(partial + ".validator", "\"a\"");
  PartialDownload found = ReadPartialDownload(partial, 20);
  EXPECT_EQ(found.size, held.size());
  EXPECT_EQ(found.validator, "\"a\"");
  EXPECT_EQ(ReadPartialDownload(partial, 5).size, 0u);  // longer than the file: dropped
  EXPECT_FALSE(fs::exists(partial));
}

TEST(PartialDownload, ContentRangeAndValidators) {
  EXPECT_EQ(ParseContentRange("bytes 0-9/10")->last, 9u);
  EXPECT_EQ(ParseContentRange("bytes 5-5/6")->first, 5u);
  for (const char* bad : {"", "bytes */10", "bytes 5-4/10", "bytes 0-10/10", "items 0-1/2", "bytes 0-1/x", "bytes -1/2"}) {
    EXPECT_FALSE(ParseContentRange(bad)) << bad;
  }
  HttpResponse r;
  r.headers = {{"ETag", "W/\"weak\""}, {"Last-Modified", "Fri, 01 Jan 2027 00:00:00 GMT"}};
  EXPECT_EQ(ResumeValidator(r), "Fri, 01 Jan 2027 00:00:00 GMT");  // a weak tag cannot guard a range
  r.headers = {{"etag", "\"strong\""}, {"Last-Modified", "Fri, 01 Jan 2027 00:00:00 GMT"}};
  EXPECT_EQ(ResumeValidator(r), "\"strong\"");
}
