#pragma once
// Regenerates the built-in index files from the app's resources folder (content/resources):
//
//   Config/ConfigIndex/ConfigIndex_Sprite.json     picture name -> resource path
//   Config/ConfigIndex/ConfigIndex_Blueprint.json  layout name -> resource path
//   BuildinFileManifest.json                       {"BuildinFiles": [package files shipped in the app]}
//
// A resource path is the file's path relative to the resources folder without its
// extension ("Icons/Close" for Icons/Close.svg); a name is the file name without its
// extension. Pictures (.png .jpg .jpeg .webp .svg) are indexed wherever they lie except under
// skeletons/ (a skeleton finds its pictures beside it) and Packages/; layouts are the .json
// files under layouts/. Built-in package files are the files under Packages/<package>/.
// Top folder names are compared without case.
// Two pictures (or two layouts) with the same name are an error. Files are rewritten only
// when their content changes.
#include <string>
#include <vector>

namespace solvane::pack {

struct IndexReport {
  std::vector<std::string> errors;
  size_t sprites = 0, layouts = 0, builtinFiles = 0;
  std::vector<std::string> written;  // files whose content changed
};

IndexReport WriteResourceIndexes(const std::string& resourcesDir);

}  // namespace solvane::pack
