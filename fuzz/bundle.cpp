// Bundle files of the asset package (engine/assets/bundle_format.h). The input is a plain
// bundle; it is parsed in memory, then stored scrambled in a file and read entry by entry
// through BundleReader, as the app reads downloaded bundles. Both readings must agree.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/assets/bundle_format.h"
#include "engine/assets/bundle_reader.h"
#include "engine/assets/package_services.h"
#include "engine/assets/scramble.h"
#include "engine/assets/sha256.h"
#include "fuzz/fuzz_support.h"

namespace {

// A folder of this process for the stored bundle, removed at exit.
struct ScratchFolder {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("solvane-fuzz-bundle-" + std::to_string(::getpid()));
  ScratchFolder() { std::filesystem::create_directories(dir); }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const std::string& ScratchFile() {
  static const ScratchFolder folder;
  static const std::string path = (folder.dir / "input.bundle").string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  const std::string plain = fuzzing::Text(data, size);
  std::string error;
  auto index = engine::ParseBundleBytes(plain, &error);
  if (!index) FUZZ_CHECK(!error.empty(), "a refused bundle must say why");
  if (index) {
    for (const auto& e : index->entries) {
      FUZZ_CHECK(e.offset <= plain.size() && e.size <= plain.size() - e.offset, "an entry lies outside the bundle");
      FUZZ_CHECK(index->Find(e.name) == &e, "entry names are not unique");
    }
  }

  std::string stored = plain;
  engine::XorScramble(stored.data(), stored.size(), engine::kDefaultScrambleKey);
  const std::string& path = ScratchFile();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(stored.data(), static_cast<std::streamsize>(stored.size()));
  }
  engine::ManifestBundle bundle;
  bundle.name = "fuzz";
  bundle.file = "input.bundle";
  bundle.size = stored.size();
  bundle.sha256 = engine::Sha256Hex(stored);
  engine::BundleReader reader(std::make_shared<engine::GameDecryptionServices>(engine::kDefaultScrambleKey));
  if (index) {
    for (const auto& e : index->entries) {
      auto bytes = reader.ReadEntry(path, bundle, e.name, &error);
      FUZZ_CHECK(bytes.has_value(), "entry '" + e.name + "' parsed in memory but not from the file: " + error);
      FUZZ_CHECK(*bytes == plain.substr(e.offset, e.size), "entry '" + e.name + "' reads different from the file");
    }
  }
  auto missing = reader.ReadEntry(path, bundle, "config/NoSuchEntry.json", &error);
  if (!index || !index->Find("config/NoSuchEntry.json"))
    FUZZ_CHECK(!missing.has_value(), "an entry the bundle lacks was read");
  return 0;
}
