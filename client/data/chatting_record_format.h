#pragma once
// JSON forms of the chat record files.
//   Record/p.json        {character: {photo name: {"PhotoName","Unlock","Price"}}}
//   Record/v/NAME.json   {variant key: index of the taken choice}
//   Record/e/NAME.json   {message id: picked emoji, 1 or 2}
// Photos keep the order in which they were first recorded.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "client/data/photo_data.h"

namespace solvane {

using PhotoRecordTable = std::map<std::string, std::vector<PhotoData>>;
using IndexRecordTable = std::map<std::string, int>;

// Readers return false with `error` naming the member at fault.
bool ReadPhotoRecordFile(std::string_view text, PhotoRecordTable& out, std::string& error);
std::string WritePhotoRecordFile(const PhotoRecordTable& records);
bool ReadIndexRecordFile(std::string_view text, IndexRecordTable& out, std::string& error);
std::string WriteIndexRecordFile(const IndexRecordTable& records);

}  // namespace solvane
