#pragma once
// Naming rules shared by the packer and the app.
//
// An asset's ADDRESS is its file name without the last extension: the package file
// "chapters/Amy/Amy_Chapter1.json" has the address "Amy_Chapter1", "pictures/cards/Amy.png"
// the address "Amy". Folders only group assets into bundles; addresses are unique across
// the whole package (the packer refuses duplicates).
//
// Release and cache files are named "<package>.version" (the newest version's name),
// "<package>_<version>.json" (that version's manifest) and "<bundle>_<hash>.bundle".
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// "a/b/Name.ext" -> "Name"; "a/b/Name" -> "Name"; "a/.hidden" -> ".hidden".
std::string AddressOf(std::string_view path);

// A single path component made of letters, digits, '.', '_' and '-', not starting with '.'
// (so never "." or ".."), at most 128 characters. Only such names become file names in the
// cache, which keeps every file a manifest names inside the cache folder.
bool IsPlainFileName(std::string_view name);

inline constexpr size_t kMaxPlainNameLength = 128;
inline constexpr size_t kMaxVersionLength = 64;

// A version name: the same characters as a plain file name, at most 64 of them.
bool IsValidVersion(std::string_view version);

// A package name: a plain file name whose version file "<package>.version" is plain too (at
// most 120 characters). Whether its manifest's name fits depends on the version as well:
// IsValidPackageVersion.
bool IsValidPackageName(std::string_view package);

std::string VersionFileName(std::string_view package);

// The version this app takes from the text of a version file. Its first line is the newest
// version apps reading only format 1 manifests can use (older apps read that line alone);
// a later line "<format> <version>" names the newest version of that manifest format. The
// version of the highest format up to `maxFormat` wins, else the first line (trimmed).
// Lines that do not read as "<number> <version>" are skipped.
std::string VersionFromVersionFile(std::string_view text, int maxFormat);

// The text of a version file naming `newest` (of manifest format `format`), keeping
// `forFormat1` on the first line for older apps when it differs.
std::string VersionFileText(std::string_view forFormat1, int format, std::string_view newest);
std::string ManifestFileName(std::string_view package, std::string_view version);

// A package name and version whose files can be kept: both valid, and the manifest's own
// file name "<package>_<version>.json" a plain file name too (a 128-character package name
// with a 64-character version is not). The packer, the manifest check and the app's reading
// of a version all use this one rule.
bool IsValidPackageVersion(std::string_view package, std::string_view version);

}  // namespace engine
