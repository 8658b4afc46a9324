/*
 * Keeps a download that arrives in pieces, so that it can go on after an interruption. The bytes
 * held lie at `path`, and a ".validator" file beside them stores the ETag or Last-Modified value
 * they came with. ReadPartialDownload reports both for the next request, and AddDownloadPiece
 * checks the answer and merges it in. The two files belong together: bytes joined from two
 * versions of a file would be useless, so doubtful ones are discarded along with their validator.
 */
#include "engine/assets/partial_download.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "engine/core/file_io.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

std::string ValidatorPath(const std::string& path) { return path + ".validator"; }

// The whole text must be digits: "12x", "-1", an empty text and a number beyond 64 bits are
// refused.
bool ParseU64(std::string_view text, uint64_t& out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Appends the file at `from` to the file at `to`; false with `error` set.
bool AppendFile(const std::string& from, const std::string& to, std::string* error) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) {
    *error = fmt::format("cannot read {}: {}", from, std::strerror(errno));
    return false;
  }
  std::FILE* out = std::fopen(to.c_str(), "ab");
  if (!out) {
    *error = fmt::format("cannot write {}: {}", to, std::strerror(errno));
    std::fclose(in);
    return false;
  }
  char buffer[64 * 1024];
  bool ok = true;
  size_t n;
  while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, n, out) == n;
  ok = ok && !std::ferror(in);
  // fclose stands first so that it runs even after a failed write; its result counts because
  // buffered bytes may fail only then.
  ok = std::fclose(out) == 0 && ok;
  std::fclose(in);
  if (!ok) *error = fmt::format("cannot write {}: {}", to, std::strerror(errno));
  return ok;
}

}  // namespace

PartialDownload ReadPartialDownload(const std::string& path, uint64_t expected) {
  PartialDownload out;
  std::error_code ec;
  uint64_t size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
  // A size equal to `expected` is kept, as all bytes may have arrived already. An empty or missing
  // file also drops a leftover validator.
  if (ec || size == 0 || size > expected) {
    DiscardPartialDownload(path);
    return out;
  }
  out.size = size;
  if (auto v = ReadWholeFile(ValidatorPath(path))) out.validator = *v;
  return out;
}

void DiscardPartialDownload(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  fs::remove(ValidatorPath(path), ec);
}

std::optional<ContentRange> ParseContentRange(std::string_view value) {
  constexpr std::string_view kUnit = "bytes ";
  if (value.substr(0, kUnit.size()) != kUnit) return std::nullopt;
  value.remove_prefix(kUnit.size());
  size_t dash = value.find('-'), slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  ContentRange r;
  // Both ends are inclusive: "bytes 0-99/200" gives 0, 99 and 200, while "bytes 0-200/200" is
  // refused because the last valid position is 199. An unknown total ("*") fails to parse.
  if (!ParseU64(value.substr(0, dash), r.first) || !ParseU64(value.substr(dash + 1, slash - dash - 1), r.last) ||
      !ParseU64(value.substr(slash + 1), r.total) || r.last < r.first || r.last >= r.total) {
    return std::nullopt;
  }
  return r;
}

std::string ResumeValidator(const HttpResponse& response) {
  std::string etag = response.Header("ETag");
  // A weak tag promises equivalent content, not equal bytes: If-Range needs a strong one.
  if (!etag.empty() && etag.rfind("W/", 0) != 0) return etag;
  return response.Header("Last-Modified");
}

// `offset` must be the number of bytes already at `path`, because a piece is appended at the end
// and not written to a position. Returns the size now held.
std::optional<uint64_t> AddDownloadPiece(const std::string& path, const std::string& piecePath, const HttpResponse& response,
                                         uint64_t offset, uint64_t expected, std::string* error) {
  std::error_code ec;
  // The piece is removed on each failure. `discard` also drops the bytes held, for cases where
  // they cannot be continued; without it a later request can resume from them.
  auto fail = [&](std::string why, bool discard) -> std::optional<uint64_t> {
    *error = std::move(why);
    fs::remove(piecePath, ec);
    if (discard) DiscardPartialDownload(path);
    return std::nullopt;
  };
  const uint64_t pieceBytes = fs::file_size(piecePath, ec);
  if (ec) return fail(fmt::format("cannot read {}: {}", piecePath, ec.message()), false);
  const std::string validator = ResumeValidator(response);

  if (response.status == 200) {
    // The whole file: a server without ranges, or one whose file changed since the pieces
    // already held (If-Range did not match).
    if (pieceBytes != expected) return fail(fmt::format("received {} bytes, expected {}", pieceBytes, expected), true);
    std::string why;
    if (!ReplaceFile(piecePath, path, &why)) return fail(why, true);
  } else if (response.status == 206) {
    const std::string header = response.Header("Content-Range");
    auto range = ParseContentRange(header);
    if (!range) return fail(fmt::format("the server sent a piece without a usable Content-Range ('{}')", header), false);
    if (range->total != expected) {
      // Another file than the manifest's: nothing held so far can be trusted either.
      return fail(fmt::format("the server's file is {} bytes, expected {}", range->total, expected), true);
    }
    const std::string held = ReadWholeFile(ValidatorPath(path)).value_or("");
    if (offset > 0 && !held.empty() && !validator.empty() && held != validator) {
      // The server ignored If-Range: this piece is of another file than the bytes held.
      return fail("the file changed on the server part-way through", true);
    }
    // For a piece asked from 1000 with 500 bytes arrived, the range must be 1000-1499, as 1499 -
    // 1000 + 1 = 500.
    if (range->first != offset || range->last - range->first + 1 != pieceBytes) {
      return fail(fmt::format("the server sent bytes {}-{} ({} arrived), asked from {}", range->first, range->last, pieceBytes, offset),
                  false);
    }
    std::string why;
    // A failed append may have written part of the piece, so the held file is discarded.
    if (!AppendFile(piecePath, path, &why)) return fail(why, true);
    fs::remove(piecePath, ec);
  } else {
    return fail(fmt::format("unexpected status {} for a piece", response.status), false);
  }
  // The stored validator must describe the bytes now held, so an old one is removed when this
  // response has none.
  if (validator.empty()) {
    fs::remove(ValidatorPath(path), ec);
  } else if (ReadWholeFile(ValidatorPath(path)).value_or("") != validator) {
    std::string why;
    if (!WriteFileAtomically(ValidatorPath(path), validator, &why)) return fail(why, false);
  }
  uint64_t size = fs::file_size(path, ec);
  if (ec) return fail(fmt::format("cannot read {}: {}", path, ec.message()), true);
  if (size > expected) return fail(fmt::format("received {} bytes, expected {}", size, expected), true);
  return size;
}

}  // namespace engine
