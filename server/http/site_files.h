#pragma once
// The web app's folder (web_root), served at "/" beside the API and the content: "/" and any
// path ending in "/" give that folder's index.html; a file with a pre-compressed copy beside it
// (X.br, X.gz) is sent compressed when the request's Accept-Encoding allows it, with
// Content-Encoding and "Vary: Accept-Encoding"; file names carrying a content hash may be cached
// for a year, everything else is revalidated (ETag, If-None-Match answers 304). Paths resolve
// under the same rules as the content server (static_files.h): nothing outside the folder.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/http/message.h"

namespace server {

// The headers every reply of a server with a web app carries so the page is cross-origin
// isolated (its threads need SharedArrayBuffer) and its own fetches pass the embedder policy.
const std::vector<std::pair<std::string, std::string>>& CrossOriginIsolationHeaders();

// Whether an Accept-Encoding header value accepts `coding` ("br", "gzip"): named with a
// non-zero q, or covered by "*" with a non-zero q.
bool AcceptsEncoding(std::string_view accept_encoding, std::string_view coding);

// Whether a file name carries a content hash (a dot-, dash- or underscore-separated part of at
// least 8 hexadecimal characters with a digit among them, e.g. "solvane.3f9a2c1e.wasm"), so its
// contents never change under that name.
bool IsHashedName(std::string_view file_name);

class SiteFiles {
 public:
  // `root` need not exist; while it does not, every request answers 404.
  explicit SiteFiles(const std::string& root);
  // GET or HEAD of `req.path`.
  Response Serve(const Request& req) const;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace server
