// Readers and writers of the chat record files.
#include <nlohmann/json.hpp>

#include "client/core/json_read.h"
#include "client/data/chatting_record_format.h"

namespace solvane {
namespace {
using OJson = nlohmann::ordered_json;
using json_read::Error;
using json_read::Field;

// Keeps the file's member order; refuses nesting past engine::kMaxJsonNesting like every reader.
OJson ParseOrdered(std::string_view text, const std::string& name) { return json_read::Parse<OJson>(text, name); }
}  // namespace

// Records are gathered in a local table and moved to out only at the end, so one bad record fails
// the whole file and leaves out untouched. Exceptions from parsing and from the field readers end
// here as error text.
bool ReadPhotoRecordFile(std::string_view text, PhotoRecordTable& out, std::string& error) {
  try {
    OJson root = ParseOrdered(text, "photo records");
    if (!root.is_object()) throw Error("photo records: expected an object");
    PhotoRecordTable table;
    for (auto role = root.begin(); role != root.end(); ++role) {
      const std::string where = role.key();
      // Skipped before table[] creates an entry, so a null character leaves no trace, while an
      // empty object yields a character with an empty list.
      if (role->is_null()) continue;
      if (!role->is_object()) throw Error(where + ": expected an object of photos");
      auto& photos = table[role.key()];
      for (auto p = role->begin(); p != role->end(); ++p) {
        const std::string at = where + "." + p.key();
        if (!p->is_object()) throw Error(at + ": expected a photo record");
        PhotoData d;
        // Set before the member is read, so the key stands as the name whenever Field assigns
        // nothing.
        d.PhotoName = p.key();
        Field(*p, "PhotoName", d.PhotoName, at);
        Field(*p, "Unlock", d.Unlock, at);
        Field(*p, "Price", d.Price, at);  // a whole number in the 32-bit range
        photos.push_back(std::move(d));
      }
    }
    out = std::move(table);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

// The ordered JSON type writes photos in list order; the default type would sort them by name and
// the recording order would be lost on the next read.
std::string WritePhotoRecordFile(const PhotoRecordTable& records) {
  // Starting from an explicit object makes an empty table come out as "{}". A default value would
  // dump as "null", which ReadPhotoRecordFile refuses.
  OJson root = OJson::object();
  for (const auto& [role, photos] : records) {
    OJson list = OJson::object();
    for (const auto& p : photos) list[p.PhotoName] = OJson{{"PhotoName", p.PhotoName}, {"Unlock", p.Unlock}, {"Price", p.Price}};
    root[role] = std::move(list);
  }
  return root.dump(-1, ' ', false, OJson::error_handler_t::replace);
}

// Fails as a whole like the photo reader. The default JSON type is enough here, because the target
// map sorts its keys anyway.
bool ReadIndexRecordFile(std::string_view text, IndexRecordTable& out, std::string& error) {
  try {
    nlohmann::json root = json_read::Parse(text, "record");
    json_read::RequireObject(root, "record");
    IndexRecordTable table;
    for (auto it = root.begin(); it != root.end(); ++it) {
      int value = 0;
      json_read::Value(it.value(), value, it.key());
      table[it.key()] = value;
    }
    out = std::move(table);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

std::string WriteIndexRecordFile(const IndexRecordTable& records) {
  nlohmann::json root = nlohmann::json::object();
  for (const auto& [key, value] : records) root[key] = value;
  // Keys with invalid UTF-8 are written with replacement characters; the default handler would
  // throw out of the writer.
  return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace solvane
