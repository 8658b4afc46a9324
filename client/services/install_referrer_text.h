#pragma once
// Reading the install referrer text: where the install came from.
#include <string>

namespace solvane {

struct InstallReferrerSource {
  std::string Source;    // the last "utm_source" value; "" when missing
  std::string Campaign;  // the last "utm_campaign" value; "" when missing
};

// When the text contains "referrer=", only what follows it is read, URL-unescaped. The text
// is split at "&"; each piece that splits at "=" into exactly two parts is a key and value.
// "utm_source=google-play&utm_medium=organic" → {"google-play", ""};
// "referrer=utm_source%3Dx%26utm_campaign%3Dy" → {"x", "y"}.
InstallReferrerSource ParseInstallReferrer(const std::string& text);

// "%3D" → "="; a "%" not followed by two hex digits stays as it is; "+" stays "+".
std::string UrlUnescape(const std::string& text);

}  // namespace solvane
