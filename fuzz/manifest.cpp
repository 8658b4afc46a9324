// A package version's manifest (docs/package.md), downloaded from the content server. An
// accepted manifest never names a file outside the cache folder, and survives being stored.
#include <filesystem>

#include "engine/assets/manifest.h"
#include "engine/assets/package_names.h"
#include "fuzz/fuzz_support.h"

// Parses the input as a manifest. A refusal ends the run once it has given a reason; an accepted
// manifest must validate on its own, keep its bundles directly in the cache folder and reach a
// stable JSON form.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  engine::ManifestRead read = engine::ParseManifest(fuzzing::Text(data, size));
  if (!read.manifest) {
    FUZZ_CHECK(!read.error.empty(), "a refused manifest must say why");
    return 0;
  }
  const engine::PackageManifest& m = *read.manifest;
  FUZZ_CHECK(engine::ValidateManifest(m).empty(), "an accepted manifest does not validate");
  const std::filesystem::path cache = "/cache/package";
  for (const auto& bundle : m.bundles) {
    // lexically_normal works on the text alone, so the folder need not exist. The name ../x
    // becomes /cache/x with parent /cache, and a/b has parent /cache/package/a; both fail.
    std::filesystem::path file = (cache / bundle.file).lexically_normal();
    FUZZ_CHECK(file.parent_path() == cache, "bundle file '" + bundle.file + "' lies outside the cache folder");
  }
  FUZZ_CHECK(engine::IsPlainFileName(engine::ManifestFileName(m.package, m.version)), "the manifest's own file name is not plain");
  const std::string stored = engine::ManifestToJson(m);
  engine::ManifestRead again = engine::ParseManifest(stored);
  FUZZ_CHECK(again.manifest.has_value(), "a stored manifest does not read back: " + again.error);
  // Compared with the first serialization, not with the input, whose spacing may differ.
  FUZZ_CHECK(engine::ManifestToJson(*again.manifest) == stored, "a stored manifest reads back different");
  return 0;
}
