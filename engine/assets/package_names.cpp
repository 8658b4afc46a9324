#include "engine/assets/package_names.h"

namespace engine {
namespace {

bool AllowedChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

bool PlainWithin(std::string_view name, size_t maxLength) {
  if (name.empty() || name.size() > maxLength || name.front() == '.') return false;
  for (char c : name) {
    if (!AllowedChar(c)) return false;
  }
  return true;
}

}  // namespace

std::string AddressOf(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(file);
  return std::string(file.substr(0, dot));
}

bool IsPlainFileName(std::string_view name) { return PlainWithin(name, kMaxPlainNameLength); }

bool IsValidVersion(std::string_view version) { return PlainWithin(version, kMaxVersionLength); }

bool IsValidPackageName(std::string_view package) {
  // Its version file "<package>.version" is a plain name too; the manifest's name, which also
  // depends on the version, is checked with the version (IsValidPackageVersion).
  return PlainWithin(package, kMaxPlainNameLength - std::string_view(".version").size());
}

std::string VersionFileName(std::string_view package) { return std::string(package) + ".version"; }

std::string ManifestFileName(std::string_view package, std::string_view version) {
  return std::string(package) + "_" + std::string(version) + ".json";
}

bool IsValidPackageVersion(std::string_view package, std::string_view version) {
  return IsPlainFileName(package) && IsValidVersion(version) && IsPlainFileName(ManifestFileName(package, version));
}

}  // namespace engine
