// The manifest's JSON form: the only place that knows its member names.
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include <fmt/format.h>

#include "engine/assets/manifest.h"
#include "engine/assets/package_names.h"

namespace engine {
namespace {

using ordered = nlohmann::ordered_json;

// Lower case only: CheckWhole in package_downloader.cpp compares digests as plain strings, so a
// digest must have a single spelling.
bool IsSha256Hex(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Carries a finished message from the helpers below up to ParseManifest. It does not derive from
// std::exception, so it needs its own catch there.
struct FieldError {
  std::string text;
};

// Returns a reference into `object`, valid only while that document lives. `where` is the prefix
// of the error text: "bundles[2]." with key "size" gives "bundles[2].size: missing", and top-level
// members pass "".
const nlohmann::json& Member(const nlohmann::json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) throw FieldError{fmt::format("{}{}: missing", where, key)};
  return *it;
}

// Tests the type before get(), so a wrong type is reported with the field's place instead of the
// library's own exception text.
std::string StringMember(const nlohmann::json& object, const char* key, const std::string& where) {
  const auto& v = Member(object, key, where);
  if (!v.is_string()) throw FieldError{fmt::format("{}{}: not a string", where, key)};
  return v.get<std::string>();
}

}  // namespace

// Returns the first problem found, or an empty string for a valid manifest. It looks at the struct
// and not at JSON, so a manifest built in code can be checked too.
std::string ValidateManifest(const PackageManifest& m) {
  if (m.format < 1 || m.format > PackageManifest::kFormat) {
    return fmt::format("format: {} is not supported (expected 1 to {})", m.format, PackageManifest::kFormat);
  }
  if (!IsValidPackageName(m.package)) return fmt::format("package: '{}' is not a valid package name", m.package);
  if (!IsValidVersion(m.version)) return fmt::format("version: '{}' is not a valid version name", m.version);
  // Two names can each be valid and still not fit together: 120 characters of package and 64 of
  // version give 120 + 1 + 64 + 5 = 190, over the limit of 128.
  if (!IsValidPackageVersion(m.package, m.version)) {
    return fmt::format("version: '{}' makes the manifest name '{}' longer than a file name may be", m.version,
                       ManifestFileName(m.package, m.version));
  }
  std::set<std::string> files;
  // Declared outside the loop because an address must be unique across all bundles, not just
  // within one.
  std::map<std::string, std::string> addresses;  // address -> asset path
  for (size_t i = 0; i < m.bundles.size(); ++i) {
    const auto& b = m.bundles[i];
    std::string where = fmt::format("bundles[{}]", i);
    if (b.name.empty()) return where + ".name: empty";
    if (!IsPlainFileName(b.file)) {
      return fmt::format("{}.file: '{}' is not a plain file name (it would lie outside the cache folder)", where, b.file);
    }
    if (!files.insert(b.file).second) return fmt::format("{}.file: '{}' is listed twice", where, b.file);
    if (!IsSha256Hex(b.sha256)) return fmt::format("{}.sha256: '{}' is not 64 lower-case hex digits", where, b.sha256);
    for (size_t j = 0; j < b.assets.size(); ++j) {
      const std::string& path = b.assets[j];
      std::string address = AddressOf(path);
      // Happens for an empty path or one that ends in a slash, such as "cards/".
      if (address.empty()) return fmt::format("{}.assets[{}]: '{}' has no address", where, j, path);
      // A failed emplace leaves the first entry in place, so `it->second` is the earlier path:
      // "a/Amy.png" and then "b/Amy.json" clash on "Amy".
      auto [it, inserted] = addresses.emplace(address, path);
      if (!inserted) {
        return fmt::format("{}.assets[{}]: address '{}' of '{}' is also the address of '{}'", where, j, address, path, it->second);
      }
    }
  }
  return {};
}

// Fills `manifest` only when the text parses, has the right shape and passes ValidateManifest;
// otherwise `error` says why.
ManifestRead ParseManifest(std::string_view text) {
  ManifestRead out;
  // The last argument turns parse exceptions off; bad syntax gives a discarded value instead.
  nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    out.error = "not valid JSON";
    return out;
  }
  if (!doc.is_object()) {
    out.error = "not a JSON object";
    return out;
  }
  try {
    PackageManifest m;
    const auto& format = Member(doc, "format", "");
    if (!format.is_number_integer()) throw FieldError{"format: not an integer"};
    m.format = format.get<int>();
    m.package = StringMember(doc, "package", "");
    m.version = StringMember(doc, "version", "");
    const auto& bundles = Member(doc, "bundles", "");
    if (!bundles.is_array()) throw FieldError{"bundles: not an array"};
    for (size_t i = 0; i < bundles.size(); ++i) {
      const auto& jb = bundles[i];
      std::string where = fmt::format("bundles[{}].", i);
      if (!jb.is_object()) throw FieldError{fmt::format("bundles[{}]: not an object", i)};
      ManifestBundle b;
      b.name = StringMember(jb, "name", where);
      b.file = StringMember(jb, "file", where);
      const auto& size = Member(jb, "size", where);
      // The parser stores a plain non-negative integer as unsigned, so 0 passes while -1 and 1.5
      // are refused.
      if (!size.is_number_unsigned()) throw FieldError{where + "size: not a non-negative integer"};
      b.size = size.get<uint64_t>();
      b.sha256 = StringMember(jb, "sha256", where);
      const auto& assets = Member(jb, "assets", where);
      if (!assets.is_array()) throw FieldError{where + "assets: not an array"};
      for (size_t j = 0; j < assets.size(); ++j) {
        if (!assets[j].is_string()) throw FieldError{fmt::format("{}assets[{}]: not a string", where, j)};
        b.assets.push_back(assets[j].get<std::string>());
      }
      m.bundles.push_back(std::move(b));
    }
    out.error = ValidateManifest(m);
    if (out.error.empty()) out.manifest = std::move(m);
  } catch (const FieldError& e) {
    out.error = e.text;
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  return out;
}

// Writes the fields as they are, without validating them.
std::string ManifestToJson(const PackageManifest& m) {
  ordered doc;
  doc["format"] = m.format;
  doc["package"] = m.package;
  doc["version"] = m.version;
  // Starts as an array so that a manifest without bundles gives [] and not null, which
  // ParseManifest would refuse.
  ordered bundles = ordered::array();
  for (const auto& b : m.bundles) {
    ordered jb;
    jb["name"] = b.name;
    jb["file"] = b.file;
    jb["size"] = b.size;
    jb["sha256"] = b.sha256;
    jb["assets"] = b.assets;
    bundles.push_back(std::move(jb));
  }
  doc["bundles"] = std::move(bundles);
  // Non-ASCII text stays as UTF-8, and invalid UTF-8 becomes the replacement character where the
  // default handler would throw.
  return doc.dump(2, ' ', false, ordered::error_handler_t::replace) + "\n";
}

}  // namespace engine
