/*
 * Turns a scanned package folder into bundles, a manifest and a version file. PackRelease checks
 * the names, scans, groups the assets by BundleNameFor, and builds, scrambles and hashes the
 * bundles in memory; the disk is touched only once every asset has been read and the manifest has
 * passed validation. The manifest is then compared with one already published under the same
 * version, before any bundle is written. An early failure returns the report as filled so far, so
 * its errors must be looked at before its other fields.
 */
#include "tools/pack/pack_release.h"

#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "engine/assets/bundle_format.h"
#include "engine/assets/manifest.h"
#include "engine/assets/package_files.h"
#include "engine/assets/package_names.h"
#include "engine/assets/package_scan.h"
#include "engine/assets/sha256.h"

namespace solvane::pack {
namespace fs = std::filesystem;

namespace {

// Works on bytes, not characters: a letter that takes two bytes in UTF-8 becomes two dashes.
// Different folders can end up with the same name ("a b" and "a-b"); their assets then share one
// bundle.
std::string Sanitized(std::string_view part) {
  std::string out(part);
  for (char& c : out) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) c = '-';
  }
  return out;
}

struct BuiltBundle {
  // Its hash and size describe the scrambled bytes below, because SameFile compares them with the
  // file on disk.
  engine::ManifestBundle entry;
  std::string bytes;  // scrambled, as stored
};

// The version name derived from the content: the first 16 hex digits of the SHA-256 of the
// manifest written with an empty version. Same content, same version.
std::string ContentVersion(engine::PackageManifest manifest) {
  // The manifest is taken by value, so clearing the version here leaves the caller's copy alone.
  manifest.version.clear();
  return engine::Sha256Hex(engine::ManifestToJson(manifest)).substr(0, 16);
}

// True when `path` holds exactly `bytes` (compared by size and hash).
bool SameFile(const std::string& path, const engine::ManifestBundle& expected) {
  std::error_code ec;
  // The error_code form does not throw: a missing path, or one whose status cannot be read, counts
  // as "not the same file".
  if (!fs::is_regular_file(path, ec)) return false;
  std::string error;
  auto digest = engine::Sha256File(path, &error);
  // A file that cannot be hashed also counts as different, so the bundle is written again instead
  // of failing the run.
  return digest && digest->size == expected.size && digest->sha256 == expected.sha256;
}

}  // namespace

std::string BundleNameFor(std::string_view assetPath) {
  std::vector<std::string_view> folders;
  size_t start = 0;
  // Gathers only text that ends in a slash, so the file name is never taken for a folder. For
  // "pictures/cards/Amy.png" the slashes are at 8 and 14, which gives "pictures" and "cards"; the
  // search from 15 finds nothing and the loop ends.
  for (size_t slash; (slash = assetPath.find('/', start)) != std::string_view::npos; start = slash + 1) {
    folders.push_back(assetPath.substr(start, slash - start));
  }
  if (folders.empty()) return "root";
  if (folders.size() == 1) return Sanitized(folders[0]);
  // Deeper folders do not count: "a/b/c/d.png" goes to "a_b". A single top folder called "a_b"
  // gives that name too, and its files join the same bundle.
  return Sanitized(folders[0]) + "_" + Sanitized(folders[1]);
}

PackReport PackRelease(const PackOptions& options) {
  PackReport report;
  // Returns a copy of the report with whatever was filled before the failure, such as the bundles
  // already written.
  auto fail = [&](std::string error) {
    report.errors.push_back(std::move(error));
    return report;
  };
  if (!engine::IsValidPackageName(options.packageName)) return fail(fmt::format("'{}' is not a valid package name", options.packageName));
  if (!options.version.empty() && !engine::IsValidVersion(options.version)) {
    return fail(fmt::format("'{}' is not a valid version (letters, digits, '.', '_', '-'; at most 64)", options.version));
  }
  // Name and version can each be valid alone and still make too long a file name together, so the
  // pair is checked as well.
  if (!options.version.empty() && !engine::IsValidPackageVersion(options.packageName, options.version)) {
    return fail(fmt::format("'{}' is too long a version for package '{}': the manifest name '{}' would exceed 128 characters",
                            options.version, options.packageName,
                            engine::ManifestFileName(options.packageName, options.version)));
  }

  engine::PackageScan scan = engine::ScanPackageFolder(options.packageDir);
  if (!scan.errors.empty()) {
    report.errors = scan.errors;
    return report;
  }
  report.assetCount = scan.assets.size();

  // The map hands out bundle names in sorted order, so the manifest lists them the same way on
  // each run; a changing order could change the derived version without any change of content. The
  // pointers lead into scan.assets, which must not be altered while the groups are in use.
  std::map<std::string, std::vector<const engine::ScannedAsset*>> groups;
  for (const auto& asset : scan.assets) groups[BundleNameFor(asset.path)].push_back(&asset);

  std::vector<BuiltBundle> bundles;
  for (const auto& [name, assets] : groups) {
    std::vector<std::string> contents;
    contents.reserve(assets.size());
    for (const auto* asset : assets) {
      std::string error;
      auto bytes = engine::ReadWholeFile((fs::path(options.packageDir) / asset->path).string(), &error);
      if (!bytes) {
        report.errors.push_back(error);
        contents.emplace_back();
      } else {
        contents.push_back(std::move(*bytes));
      }
    }
    // After a first failure the later groups are still read, for their errors, but no more bundles
    // are built.
    if (!report.errors.empty()) continue;
    std::vector<engine::BundleInput> inputs;
    for (size_t i = 0; i < assets.size(); ++i) inputs.push_back({assets[i]->path, contents[i]});
    BuiltBundle b;
    b.bytes = engine::BuildBundle(inputs, engine::kBundleZstdLevel);
    for (const auto& c : contents) report.plainBytes += c.size();
    report.storedBytes += b.bytes.size();
    // Scrambling works in place and must come before the hash below: the name, hash and size have
    // to match the bytes as stored, or SameFile would never recognise a bundle already published.
    // Another key therefore gives other file names.
    engine::XorScramble(b.bytes.data(), b.bytes.size(), options.scrambleKey);
    b.entry.name = name;
    b.entry.sha256 = engine::Sha256Hex(b.bytes);
    b.entry.size = b.bytes.size();
    b.entry.file = fmt::format("{}_{}.bundle", name, b.entry.sha256.substr(0, 16));
    for (const auto* asset : assets) b.entry.assets.push_back(asset->path);
    bundles.push_back(std::move(b));
  }
  if (!report.errors.empty()) return report;

  engine::PackageManifest manifest;
  manifest.package = options.packageName;
  for (const auto& b : bundles) manifest.bundles.push_back(b.entry);
  // The bundle list must be complete by now, since a derived version is a hash over it.
  manifest.version = options.version.empty() ? ContentVersion(manifest) : options.version;
  if (std::string bad = engine::ValidateManifest(manifest); !bad.empty()) return fail("manifest: " + bad);
  report.version = manifest.version;
  const std::string manifestText = engine::ManifestToJson(manifest);

  std::error_code ec;
  fs::create_directories(options.outDir, ec);
  if (ec) return fail(fmt::format("cannot create {}: {}", options.outDir, ec.message()));

  // A version's manifest never changes once published: clients cache it by version.
  const std::string manifestName = engine::ManifestFileName(options.packageName, manifest.version);
  const std::string manifestPath = (fs::path(options.outDir) / manifestName).string();
  bool manifestExists = fs::exists(manifestPath, ec);
  // Stopping here leaves no new bundles behind when the version is taken. The same text is
  // accepted, so packing the same content again puts back missing or damaged bundles and leaves
  // the manifest as it is.
  if (manifestExists) {
    std::string error;
    auto existing = engine::ReadWholeFile(manifestPath, &error);
    if (!existing) return fail(error);
    if (*existing != manifestText) {
      return fail(fmt::format("version {} is already published in {} with other content; choose another --version",
                              manifest.version, options.outDir));
    }
  }

  for (const auto& b : bundles) {
    std::string path = (fs::path(options.outDir) / b.entry.file).string();
    if (SameFile(path, b.entry)) {
      report.keptFiles.push_back(b.entry.file);
      continue;
    }
    std::string error;
    if (!engine::WriteFileAtomically(path, b.bytes, &error)) return fail(error);
    report.newFiles.push_back(b.entry.file);
  }
  if (!manifestExists) {
    std::string error;
    if (!engine::WriteFileAtomically(manifestPath, manifestText, &error)) return fail(error);
    report.newFiles.push_back(manifestName);
  }

  // Older apps read only the first line of the version file and only format 1 manifests:
  // it keeps naming the newest format 1 version published here, so they go on with that
  // content (and reach the upgrade prompt) instead of refusing every newer manifest.
  const std::string versionPath = (fs::path(options.outDir) / engine::VersionFileName(options.packageName)).string();
  auto current = engine::ReadWholeFile(versionPath);
  // Without a version file, as on a first release, there is no older version to keep naming.
  std::string forFormat1 = current ? engine::ReadFirstLine(versionPath).value_or("") : std::string();
  if (!forFormat1.empty()) {
    auto published = engine::ReadWholeFile((fs::path(options.outDir) / engine::ManifestFileName(options.packageName, forFormat1)).string());
    engine::ManifestRead read = published ? engine::ParseManifest(*published) : engine::ManifestRead{};
    // The old name stays only while its manifest can be read here and is format 1; otherwise it is
    // dropped.
    if (!read.manifest || read.manifest->format != 1) forFormat1.clear();
  }
  const std::string versionText = engine::VersionFileText(forFormat1, manifest.format, manifest.version);
  if (!current || *current != versionText) {
    std::string error;
    if (!engine::WriteFileAtomically(versionPath, versionText, &error)) return fail(error);
    // Compares just the version given for this manifest's format, so the file can be rewritten for
    // another reason while this stays false.
    report.versionChanged = !current || engine::VersionFromVersionFile(*current, manifest.format) != manifest.version;
  }
  return report;
}

}  // namespace solvane::pack
