#pragma once
// The content server: files under one root folder (the package release folder, config.json,
// limitcontent.json, the fallback voice clip), answered with Content-Length, a content type and
// an ETag (If-None-Match answers 304). Nothing outside the root is ever served: ".." segments,
// encoded or not, are refused, and the resolved path must stay inside the root after following
// symbolic links.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "server/http/message.h"

namespace server {

struct ResolvedPath {
  int status = 200;        // 200, 400 (malformed or traversal), 403 (escapes the root), 404
  std::filesystem::path file;
  std::string error;
};

// Maps a request path ("/Solvane/Release/x.json", still percent-encoded) to a regular file
// under `canonical_root` (which must be canonical).
ResolvedPath ResolveContentPath(const std::filesystem::path& canonical_root, std::string_view url_path);

// The Content-Type of a file name.
std::string_view ContentTypeFor(const std::filesystem::path& file);

// Whether an If-None-Match header value (a list, "*", weak tags) names `etag`.
bool EtagMatches(std::string_view header, std::string_view etag);

// A strong tag of a file's size and modification time, or empty when it cannot be read.
std::string FileEtag(const std::filesystem::path& file, uint64_t* size);

class StaticFiles {
 public:
  // `root` need not exist; while it does not, every request answers 404.
  explicit StaticFiles(const std::string& root);
  // GET or HEAD of `req.path`.
  Response Serve(const Request& req) const;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace server
