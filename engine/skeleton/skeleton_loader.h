#pragma once
// Reading skeletons from our JSON format (docs/skeleton.md).
//
// Both functions return nullptr on any malformed input, after one error line naming the
// file (or the name given) and the field at fault, e.g.
//   skeleton sprout.json: bones[2].parent: no earlier bone named 'stem9'
// Unknown keys are tolerated with a warning, so newer files still load.
#include <memory>
#include <string>
#include <string_view>

#include "engine/skeleton/skeleton_data.h"

namespace engine {

// Loads a file; its pictures are then looked up next to it (SkeletonData::FolderResolver).
std::shared_ptr<SkeletonData> LoadSkeletonFile(const std::string& path);
// Parses text. `name` names it in log lines; pictures are looked up in `imageDir` when it
// is not empty, otherwise set a resolver on the result.
std::shared_ptr<SkeletonData> LoadSkeletonText(std::string_view text, const std::string& name,
                                               const std::string& imageDir = {});

}  // namespace engine
