/*
 * Answers requests from files below one root directory, with caching headers and pre-compressed
 * copies. Serve resolves the path, looks for a sibling file in a coding the client accepts, builds
 * an entity tag for the copy chosen, and then replies with either 304 or a file path to stream.
 * The object keeps just the root and no state about files, so changes on disk need no reload here.
 */
#include "server/http/site_files.h"

#include <cctype>

#include "server/http/static_files.h"

namespace server {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The q value of one Accept-Encoding item's parameters ("q=0.5"); 1 when absent, 0 when
// unreadable (an item the client did not state clearly is not used).
double QualityOf(std::string_view params) {
  while (!params.empty()) {
    size_t semi = params.find(';');
    std::string_view p = Trim(params.substr(0, semi));
    if (p.size() >= 2 && (p[0] == 'q' || p[0] == 'Q') && p[1] == '=') {
      std::string v(Trim(p.substr(2)));
      if (v.empty() || v.size() > 5) return 0;
      char* end = nullptr;
      double q = std::strtod(v.c_str(), &end);
      // The end check refuses trailing text such as "0.5x", and the negated range test also
      // refuses NaN, for which both comparisons are false.
      if (end != v.c_str() + v.size() || !(q >= 0 && q <= 1)) return 0;
      return q;
    }
    if (semi == std::string_view::npos) break;
    params.remove_prefix(semi + 1);
  }
  return 1;
}

Response Plain(int status, std::string text) {
  Response r;
  r.status = status;
  r.content_type = "text/plain; charset=utf-8";
  r.body = std::move(text);
  return r;
}

struct Coding {
  const char* token;      // as in Accept-Encoding / Content-Encoding
  const char* suffix;     // of the file beside the original
};
// The order is the preference: Serve takes br over gzip when both are accepted and present,
// whatever their relative q values.
constexpr Coding kCodings[] = {{"br", ".br"}, {"gzip", ".gz"}};

}  // namespace

const std::vector<std::pair<std::string, std::string>>& CrossOriginIsolationHeaders() {
  static const std::vector<std::pair<std::string, std::string>> kHeaders = {
      {"Cross-Origin-Opener-Policy", "same-origin"},
      {"Cross-Origin-Embedder-Policy", "require-corp"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
  };
  return kHeaders;
}

// Both values start at -1 for "not mentioned", and a named coding overrides "*". With "gzip;q=0,
// *", gzip gets named = 0 and is refused, while br keeps named = -1 and is accepted through any =
// 1.
bool AcceptsEncoding(std::string_view header, std::string_view coding) {
  double named = -1, any = -1;
  std::string want = Lower(coding);
  while (!header.empty()) {
    size_t comma = header.find(',');
    std::string_view item = Trim(header.substr(0, comma));
    size_t semi = item.find(';');
    std::string name = Lower(Trim(item.substr(0, semi)));
    double q = semi == std::string_view::npos ? 1 : QualityOf(item.substr(semi + 1));
    if (name == want || (want == "gzip" && name == "x-gzip")) named = std::max(named, q);
    if (name == "*") any = std::max(any, q);
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  if (named >= 0) return named > 0;
  return any > 0;
}

// "app.3f9a1c2b.js" splits into "app", "3f9a1c2b" and "js"; the middle part has eight hex
// characters and a digit, so it counts. "deadbeef" has no digit and does not. The loop runs one
// step past the end to close the last part.
bool IsHashedName(std::string_view name) {
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '.' && name[i] != '-' && name[i] != '_') continue;
    std::string_view part = name.substr(start, i - start);
    start = i + 1;
    if (part.size() < 8) continue;
    bool hex = true, digit = false;
    for (char c : part) {
      hex = hex && std::isxdigit(static_cast<unsigned char>(c));
      digit = digit || std::isdigit(static_cast<unsigned char>(c));
    }
    if (hex && digit) return true;
  }
  return false;
}

SiteFiles::SiteFiles(const std::string& root) {
  std::error_code ec;
  root_ = root.empty() ? fs::path() : fs::weakly_canonical(fs::absolute(root, ec), ec);
}

Response SiteFiles::Serve(const Request& req) const {
  std::error_code ec;
  if (root_.empty() || !fs::is_directory(root_, ec)) return Plain(404, "not found");
  std::string url_path = req.path;
  if (!url_path.empty() && url_path.back() == '/') url_path += "index.html";
  // Compressed copies are considered only once the original itself resolves.
  ResolvedPath resolved = ResolveContentPath(root_, url_path);
  if (resolved.status != 200) return Plain(resolved.status, resolved.error);

  // The copy to send: the first pre-compressed one the client accepts, else the file itself.
  fs::path send = resolved.file;
  const char* encoding = nullptr;
  std::string_view accept = req.Header("Accept-Encoding");
  for (const Coding& c : kCodings) {
    if (accept.empty() || !AcceptsEncoding(accept, c.token)) continue;
    ResolvedPath packed = ResolveContentPath(root_, url_path + c.suffix);
    if (packed.status != 200) continue;
    send = std::move(packed.file);
    encoding = c.token;
    break;
  }
  uint64_t size = 0;
  std::string etag = FileEtag(send, &size);
  if (etag.empty()) return Plain(404, "not found");
  // The coding goes in before the last character, the closing quote, so "abc" becomes "abc-br" and
  // each coding has its own tag.
  if (encoding) etag.insert(etag.size() - 1, std::string("-") + encoding);

  Response r;
  r.headers.emplace_back("ETag", etag);
  r.headers.emplace_back("Vary", "Accept-Encoding");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  bool hashed = IsHashedName(resolved.file.filename().string()) &&
                resolved.file.extension() != ".html";
  r.headers.emplace_back("Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache");
  if (encoding) r.headers.emplace_back("Content-Encoding", encoding);
  // The type comes from the original, as the copy's name ends in .br or .gz.
  r.content_type = std::string(ContentTypeFor(resolved.file));
  std::string_view inm = req.Header("If-None-Match");
  // Checked after the headers are in place, so the 304 carries them too; with no file path set,
  // its body is empty.
  if (!inm.empty() && EtagMatches(inm, etag)) {
    r.status = 304;
    return r;
  }
  r.file_path = send.string();
  r.file_size = size;
  return r;
}

}  // namespace server
