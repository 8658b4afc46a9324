#include "engine/platform/system_url.h"

#include <SDL.h>

#include <cctype>

#include "engine/core/log.h"
#include "engine/platform/platform_mode.h"

namespace engine {
namespace {

std::vector<std::string>& Recorded() {
  static std::vector<std::string> v;
  return v;
}

// "scheme:rest" with an RFC 3986 scheme. Besides rejecting nonsense, this keeps a text
// starting with '-' from reaching the desktop opener as an option.
bool LooksLikeAddress(const std::string& url) {
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == url.size()) return false;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// The text with control characters shown as '?', for a one-line log entry.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

}  // namespace

bool SystemUrl::Open(const std::string& url) {
  if (!LooksLikeAddress(url)) {
    Log::Error("open url: not an address, ignored: \"{}\"", Printable(url));
    return false;
  }
  Recorded().push_back(url);
  if (PlatformMode::IsHeadless()) {
    Log::Info("open url (headless, not opened): {}", url);
    return true;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::Error("open url: the system could not open {}: {}", url, SDL_GetError());
    return false;
  }
  Log::Info("open url: {}", url);
  return true;
}

const std::vector<std::string>& SystemUrl::Opened() { return Recorded(); }
void SystemUrl::ClearOpened() { Recorded().clear(); }

}  // namespace engine
