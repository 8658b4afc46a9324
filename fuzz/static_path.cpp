// Request paths of the content server's static files. Served files must lie inside the
// content root, whatever the path's encoding, dot segments or symbolic links. The first line
// of the input is the request path, the rest the If-None-Match header.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "server/http/static_files.h"

namespace fs = std::filesystem;

namespace {

struct ContentRoot {
  fs::path base;  // holds the root and a file outside it; removed at exit
  fs::path root;  // canonical
  ~ContentRoot() {
    std::error_code ec;
    fs::remove_all(base, ec);  // links are removed, not followed
  }
};

// A small content root: a release folder, config.json, a link that points outside the root
// and a folder link inside it.
const ContentRoot& Root() {
  static const ContentRoot r = [] {
    ContentRoot c;
    c.base = fs::temp_directory_path() / ("solvane-fuzz-static-" + std::to_string(::getpid()));
    fs::create_directories(c.base / "root" / "Solvane" / "Release");
    std::ofstream(c.base / "secret.txt") << "outside the root";
    std::ofstream(c.base / "root" / "config.json") << "{}";
    std::ofstream(c.base / "root" / "Solvane" / "Release" / "Solvane.version") << "1";
    std::error_code ec;
    fs::create_symlink(c.base / "secret.txt", c.base / "root" / "leak.txt", ec);
    fs::create_directory_symlink(c.base, c.base / "root" / "up", ec);
    fs::create_directory_symlink(c.base / "root" / "Solvane", c.base / "root" / "alias", ec);
    c.root = fs::canonical(c.base / "root");
    return c;
  }();
  return r;
}

bool Inside(const fs::path& root, const fs::path& file) {
  auto r = root.begin(), f = file.begin();
  for (; r != root.end(); ++r, ++f)
    if (f == file.end() || *r != *f) return false;
  return f != file.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  const std::string text = fuzzing::Text(data, size);
  const size_t nl = text.find('\n');
  const std::string path = text.substr(0, nl);
  const std::string etag = nl == std::string::npos ? std::string() : text.substr(nl + 1);
  const ContentRoot& root = Root();

  server::ResolvedPath resolved = server::ResolveContentPath(root.root, path);
  FUZZ_CHECK(resolved.status == 200 || resolved.status == 400 || resolved.status == 403 || resolved.status == 404,
             "an unexpected status " + std::to_string(resolved.status));
  if (resolved.status == 200) {
    FUZZ_CHECK(Inside(root.root, resolved.file), "'" + path + "' resolved outside the root: " + resolved.file.string());
    FUZZ_CHECK(fs::is_regular_file(resolved.file), "'" + path + "' resolved to something not a file");
  } else {
    FUZZ_CHECK(!resolved.error.empty(), "a refusal must say why");
  }

  server::StaticFiles files(root.base.string() + "/root");
  server::Request req;
  req.method = "GET";
  req.path = path;
  req.target = path;
  if (!etag.empty()) req.headers.emplace_back("If-None-Match", etag);
  server::Response response = files.Serve(req);
  if (!response.file_path.empty()) {
    FUZZ_CHECK(response.status == 200 && Inside(root.root, response.file_path), "served a file outside the root");
  }
  return 0;
}
