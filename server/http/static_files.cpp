/*
 * Answers file requests in stages: the path is decoded and resolved to a canonical file under the
 * root, the file's size and modification time become its ETag, and the reply is either a 304 or
 * one that names the file and its size instead of holding its bytes. Resolution reports failure as
 * a status and a text, which Serve passes on as a plain-text reply. The only state is the root
 * path, fixed at construction, so each request looks at the disk afresh.
 */
#include "server/http/static_files.h"

#include <sys/stat.h>

#include <fmt/format.h>

namespace server {

namespace fs = std::filesystem;

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes once; false on a broken escape.
bool PercentDecode(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    // Both digits must lie inside the input: "%4" fails, while "%41" gives 4 * 16 + 1 = 65, the
    // letter A.
    if (i + 2 >= in.size()) return false;
    int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    // With the loop's own step this passes the whole escape, so decoded text is not decoded again:
    // "%252e" becomes "%2e", not a dot.
    i += 2;
  }
  return true;
}

bool IsInside(const fs::path& root, const fs::path& p) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (q == p.end() || *r != *q) return false;
  }
  return true;
}

Response Plain(int status, std::string text) {
  Response r;
  r.status = status;
  r.content_type = "text/plain; charset=utf-8";
  r.body = std::move(text);
  return r;
}

}  // namespace

bool EtagMatches(std::string_view header, std::string_view etag) {
  size_t pos = 0;
  // A trailing comma leaves pos equal to the size; that gives one last empty item, which matches
  // no tag.
  while (pos <= header.size()) {
    size_t comma = header.find(',', pos);
    std::string_view item = header.substr(pos, comma == std::string_view::npos ? header.npos : comma - pos);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item == "*") return true;
    // The weak mark is dropped from the header's item only, so `etag` must be passed without one.
    if (item.substr(0, 2) == "W/") item.remove_prefix(2);
    if (item == etag) return true;
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return false;
}

// Follows symbolic links, and writes `size` only on success. A 255-byte file gives a tag that
// starts with "ff-".
std::string FileEtag(const fs::path& file, uint64_t* size) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  int64_t mtime_ns = int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  if (size) *size = static_cast<uint64_t>(st.st_size);
  return fmt::format("\"{:x}-{:x}\"", static_cast<uint64_t>(st.st_size), mtime_ns);
}

ResolvedPath ResolveContentPath(const fs::path& canonical_root, std::string_view url_path) {
  ResolvedPath out;
  std::string decoded;
  if (url_path.empty() || url_path.front() != '/' || !PercentDecode(url_path, decoded)) {
    return {400, {}, "malformed path"};
  }
  // Tested after decoding so that "%00" and "%5C" are caught too; a NUL would end the path early
  // in C calls such as stat.
  if (decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos) {
    return {400, {}, "malformed path"};
  }
  fs::path relative;
  size_t pos = 1;
  while (pos <= decoded.size()) {
    size_t slash = decoded.find('/', pos);
    std::string_view seg = std::string_view(decoded).substr(
        pos, slash == std::string::npos ? std::string::npos : slash - pos);
    // The split works on decoded text, so "%2e%2e" and "a%2F..%2Fb" are refused as well, even
    // where the result would stay inside the root.
    if (seg == "..") return {400, {}, "path leaves the content root"};
    if (!seg.empty() && seg != ".") relative /= std::string(seg);
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  if (relative.empty()) return {404, {}, "not found"};
  std::error_code ec;
  // Resolves links and fails for a missing file; the containment test below needs this real path,
  // not the requested one.
  fs::path real = fs::canonical(canonical_root / relative, ec);
  if (ec) return {404, {}, "not found"};
  if (!IsInside(canonical_root, real)) return {403, {}, "path leaves the content root"};
  if (!fs::is_regular_file(real, ec)) return {404, {}, "not found"};
  out.file = std::move(real);
  return out;
}

std::string_view ContentTypeFor(const fs::path& file) {
  std::string ext = file.extension().string();
  // The cast matters: tolower is undefined for negative char values.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".json") return "application/json";
  if (ext == ".mp3") return "audio/mpeg";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".webp") return "image/webp";
  if (ext == ".ogg") return "audio/ogg";
  if (ext == ".wav") return "audio/wav";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".wasm") return "application/wasm";
  if (ext == ".js" || ext == ".mjs") return "text/javascript";
  if (ext == ".css") return "text/css";
  if (ext == ".webmanifest") return "application/manifest+json";
  if (ext == ".map") return "application/json";
  if (ext == ".ico") return "image/x-icon";
  if (ext == ".ttf") return "font/ttf";
  if (ext == ".otf") return "font/otf";
  if (ext == ".woff") return "font/woff";
  if (ext == ".woff2") return "font/woff2";
  return "application/octet-stream";
}

StaticFiles::StaticFiles(const std::string& root) {
  std::error_code ec;
  // The weak form accepts a folder that does not exist yet.
  root_ = root.empty() ? fs::path() : fs::weakly_canonical(fs::absolute(root, ec), ec);
}

Response StaticFiles::Serve(const Request& req) const {
  std::error_code ec;
  if (root_.empty() || !fs::is_directory(root_, ec)) return Plain(404, "not found");
  ResolvedPath resolved = ResolveContentPath(root_, req.path);
  if (resolved.status != 200) return Plain(resolved.status, resolved.error);
  uint64_t size = 0;
  std::string etag = FileEtag(resolved.file, &size);
  if (etag.empty()) return Plain(404, "not found");
  Response r;
  r.headers.emplace_back("ETag", etag);
  // Set before the 304 return so that both replies carry the tag and the caching rule; "no-cache"
  // allows storing but demands revalidation.
  r.headers.emplace_back("Cache-Control", "no-cache");
  r.content_type = std::string(ContentTypeFor(resolved.file));
  std::string_view inm = req.Header("If-None-Match");
  if (!inm.empty() && EtagMatches(inm, etag)) {
    r.status = 304;
    return r;
  }
  r.file_path = resolved.file.string();
  r.file_size = size;
  return r;
}

}  // namespace server
