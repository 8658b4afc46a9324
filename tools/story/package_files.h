#pragma once
// The files of a package source folder (content/package) by address: a file's address is its
// name without the last extension, wherever it sits; folders are for people only. Files and
// folders whose names start with "." are left out, as the packer leaves them out.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace solvane::story {

class PackageFiles {
 public:
  // Scans `dir` recursively. An address held by two files keeps the first in path order and
  // is listed in Duplicates().
  static PackageFiles Scan(const std::string& dir);

  const std::string& Root() const { return _root; }
  bool Exists() const { return _exists; }
  // The path below the root ("chapters/Rin.Chapter1.json") of the file at `address`.
  std::optional<std::string> PathOf(const std::string& address) const;
  // A file at `address` whose extension is one SDL2_image reads (svg, png, jpg, jpeg, webp).
  bool HasPicture(const std::string& address) const;
  // The address of every picture, sorted (the names a picture reference can choose from).
  std::vector<std::string> Pictures() const;
  // The address of every .json file under "chapters/", sorted.
  std::vector<std::string> ChapterFiles() const;
  // A .json file at `address`.
  bool HasJson(const std::string& address) const;
  // The file's bytes; std::nullopt when it cannot be read.
  std::optional<std::string> ReadRelative(const std::string& relativePath) const;
  std::optional<std::string> ReadAddress(const std::string& address) const;

  // Every file's relative path, sorted.
  const std::vector<std::string>& AllFiles() const { return _files; }
  // (later file, earlier file) pairs sharing an address.
  const std::vector<std::pair<std::string, std::string>>& Duplicates() const { return _duplicates; }

  // "chapters/Rin.Date1.json" → "Rin.Date1".
  static std::string AddressOf(const std::string& relativePath);

 private:
  std::string _root;
  bool _exists = false;
  std::vector<std::string> _files;
  std::map<std::string, std::string> _byAddress;
  std::vector<std::pair<std::string, std::string>> _duplicates;
};

}  // namespace solvane::story
