/*
 * Extracts the install's source and campaign from a query-style text by unescaping it where
 * needed, then splitting it at "&" and each piece at "=".
 */
#include "client/services/install_referrer_text.h"

#include <vector>

namespace solvane {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Empty parts are kept: "a=" gives "a" and "", and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

std::string UrlUnescape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the "%", so a cut-off escape at the end is copied literally.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

InstallReferrerSource ParseInstallReferrer(const std::string& text) {
  std::string query = text;
  if (size_t at = text.find("referrer="); at != std::string::npos) {
    // Unescaped before splitting, because the separators themselves arrive as %26 and %3D.
    query = UrlUnescape(text.substr(at + std::string("referrer=").size()));
  }
  InstallReferrerSource out;
  for (const std::string& piece : Split(query, '&')) {
    std::vector<std::string> kv = Split(piece, '=');
    // A piece such as "utm_source=a=b" has three parts and is ignored.
    if (kv.size() != 2) continue;
    if (kv[0] == "utm_source") out.Source = kv[1];
    if (kv[0] == "utm_campaign") out.Campaign = kv[1];
  }
  return out;
}

}  // namespace solvane
