/*
 * Decides which package, version and file names are allowed, builds the names of version and
 * manifest files, and reads and writes the text of version files. The name checks share
 * PlainWithin and differ in their length limits. VersionFileText writes what
 * VersionFromVersionFile reads, so their line formats must change together.
 */
#include "engine/assets/package_names.h"

namespace engine {
namespace {

bool AllowedChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// Refusing a leading '.' rules out "." and ".."; slashes fail AllowedChar.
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
  // A dot in first place starts a hidden file's name and not an extension, so the name stays
  // whole.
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

namespace {
std::string_view TrimmedLine(std::string_view line) {
  const char* space = " \t\r";
  size_t begin = line.find_first_not_of(space);
  if (begin == std::string_view::npos) return {};
  return line.substr(begin, line.find_last_not_of(space) - begin + 1);
}
}  // namespace

// With "1.0", "2 1.1" and "3 1.2" as lines and `maxFormat` 2, the result is "1.1". The first line
// is not validated, so the result can be empty or an invalid name.
std::string VersionFromVersionFile(std::string_view text, int maxFormat) {
  std::string_view first = TrimmedLine(text.substr(0, text.find('\n')));
  std::string best(first);
  int bestFormat = 1;
  size_t at = text.find('\n');
  while (at != std::string_view::npos) {
    size_t next = text.find('\n', at + 1);
    std::string_view line = TrimmedLine(text.substr(at + 1, next == std::string_view::npos ? text.npos : next - at - 1));
    at = next;
    size_t space = line.find(' ');
    // At most four digits, which keeps `format` far from overflowing an int.
    if (space == std::string_view::npos || space == 0 || space > 4) continue;
    int format = 0;
    bool digits = true;
    for (char c : line.substr(0, space)) {
      if (c < '0' || c > '9') digits = false;
      format = format * 10 + (c - '0');
    }
    std::string_view version = TrimmedLine(line.substr(space + 1));
    // `bestFormat` starts at 1, so a later "1 x" line cannot replace the first line. Of two lines
    // with the same format the earlier wins.
    if (!digits || format <= bestFormat || format > maxFormat || !IsValidVersion(version)) continue;
    best = std::string(version);
    bestFormat = format;
  }
  return best;
}

std::string VersionFileText(std::string_view forFormat1, int format, std::string_view newest) {
  // One line is enough when there is no separate version to keep for older apps.
  if (forFormat1.empty() || forFormat1 == newest || format <= 1) return std::string(newest) + "\n";
  return std::string(forFormat1) + "\n" + std::to_string(format) + " " + std::string(newest) + "\n";
}

std::string ManifestFileName(std::string_view package, std::string_view version) {
  return std::string(package) + "_" + std::string(version) + ".json";
}

bool IsValidPackageVersion(std::string_view package, std::string_view version) {
  return IsPlainFileName(package) && IsValidVersion(version) && IsPlainFileName(ManifestFileName(package, version));
}

}  // namespace engine
