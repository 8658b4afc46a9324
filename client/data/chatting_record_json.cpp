// Readers and writers of the chat record files.
#include <nlohmann/json.hpp>

#include "client/core/json_read.h"
#include "client/data/chatting_record_format.h"

namespace solvane {
namespace {
using OJson = nlohmann::ordered_json;
using json_read::Error;

OJson ParseOrdered(std::string_view text, const std::string& name) {
  try {
    return OJson::parse(text.begin(), text.end());
  } catch (const OJson::parse_error& e) {
    throw Error(name + ": not valid JSON (" + e.what() + ")");
  }
}
}  // namespace

bool ReadPhotoRecordFile(std::string_view text, PhotoRecordTable& out, std::string& error) {
  try {
    OJson root = ParseOrdered(text, "photo records");
    if (!root.is_object()) throw Error("photo records: expected an object");
    PhotoRecordTable table;
    for (auto role = root.begin(); role != root.end(); ++role) {
      const std::string where = role.key();
      if (role->is_null()) continue;
      if (!role->is_object()) throw Error(where + ": expected an object of photos");
      auto& photos = table[role.key()];
      for (auto p = role->begin(); p != role->end(); ++p) {
        const std::string at = where + "." + p.key();
        if (!p->is_object()) throw Error(at + ": expected a photo record");
        PhotoData d;
        d.PhotoName = p.key();
        if (auto it = p->find("PhotoName"); it != p->end() && !it->is_null()) {
          if (!it->is_string()) throw Error(at + ".PhotoName: expected a string");
          d.PhotoName = it->get<std::string>();
        }
        if (auto it = p->find("Unlock"); it != p->end() && !it->is_null()) {
          if (!it->is_boolean()) throw Error(at + ".Unlock: expected true or false");
          d.Unlock = it->get<bool>();
        }
        if (auto it = p->find("Price"); it != p->end() && !it->is_null()) {
          if (!it->is_number_integer()) throw Error(at + ".Price: expected a whole number");
          d.Price = it->get<int>();
        }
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

std::string WritePhotoRecordFile(const PhotoRecordTable& records) {
  OJson root = OJson::object();
  for (const auto& [role, photos] : records) {
    OJson list = OJson::object();
    for (const auto& p : photos) list[p.PhotoName] = OJson{{"PhotoName", p.PhotoName}, {"Unlock", p.Unlock}, {"Price", p.Price}};
    root[role] = std::move(list);
  }
  return root.dump(-1, ' ', false, OJson::error_handler_t::replace);
}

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
  return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace solvane
