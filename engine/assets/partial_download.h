#pragma once
// The partial file of a bundle download and the HTTP Range pieces that grow it.
//
// A bundle downloads into "<bundle>.download" piece by piece (each piece a Range request
// whose body arrives whole in "<bundle>.download.piece"), so a transfer cut part-way keeps
// every piece that arrived and the next attempt (or the next start of the app) asks only for
// the rest. Beside the partial file, "<bundle>.download.validator" keeps the server's ETag
// or Last-Modified of the file the pieces came from; a resumed request sends it as If-Range,
// and a server whose file changed answers with the whole new file instead of a piece. The
// partial file is only ever used after the whole file matched the manifest's SHA-256.
//
// Every function here touches the disk: asset workers only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/http_types.h"

namespace engine {

struct PartialDownload {
  uint64_t size = 0;      // bytes already on the device
  std::string validator;  // If-Range value for the rest; empty when the server gave none
};

// What is on the device for the partial file at `path` of a file of `expected` bytes. A
// partial file longer than that (or one without bytes) is removed and reads as empty.
PartialDownload ReadPartialDownload(const std::string& path, uint64_t expected);

// Removes the partial file and its validator.
void DiscardPartialDownload(const std::string& path);

// The byte range "Content-Range: bytes FIRST-LAST/TOTAL" names; nullopt when malformed.
struct ContentRange {
  uint64_t first = 0, last = 0, total = 0;
};
std::optional<ContentRange> ParseContentRange(std::string_view value);

// The validator to resume against: a strong ETag, else Last-Modified, else empty.
std::string ResumeValidator(const HttpResponse& response);

// Adds a piece that arrived in `piecePath` (answer to a request for bytes from `offset`) to
// the partial file at `path` of a file of `expected` bytes, and removes the piece file. A 206
// answer must cover exactly from `offset` and name `expected` as the total; a 200 answer is
// the whole file and replaces what the partial file held. Returns the partial file's new
// size, or nullopt with `error` set (the partial file is then discarded when what it holds
// can no longer be trusted).
std::optional<uint64_t> AddDownloadPiece(const std::string& path, const std::string& piecePath, const HttpResponse& response,
                                         uint64_t offset, uint64_t expected, std::string* error);

}  // namespace engine
