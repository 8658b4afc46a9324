// JSON form of the user document. Members are written in declaration order; on reading,
// missing members and nulls keep their defaults, unknown members are ignored, and a member
// of the wrong type makes the whole document unreadable (so damage is never mistaken for a
// fresh start).
#include <nlohmann/json.hpp>

#include "client/core/json_read.h"
#include "client/data/user_local_data.h"

namespace solvane {
namespace {

using ojson = nlohmann::ordered_json;

// Thrown when a value has the wrong shape. It derives from std::runtime_error, so the single catch
// in ParseUserLocalData handles it together with the library's own parse errors.
struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Declared early because the record readers below call Read, while Read itself calls back into the
// ReadValue overloads. The two recurse into each other until they reach scalars.
template <typename T>
void Read(const ojson& j, const char* key, T& out, const std::string& where);

// Scalars are read by the shared kit: an int out of the 32-bit range is damage, not a value.
void ReadValue(const ojson& v, std::string& out, const std::string& where) { json_read::Value(v, out, where); }
void ReadValue(const ojson& v, int& out, const std::string& where) { json_read::Value(v, out, where); }
void ReadValue(const ojson& v, bool& out, const std::string& where) { json_read::Value(v, out, where); }

// Each record reader names its members one by one, and each Read leaves the member alone when the
// document lacks it. A document without "UserGender" therefore keeps -1, meaning not chosen.
void ReadValue(const ojson& v, UserBasicData& o, const std::string& w) {
  Read(v, "UserId", o.UserId, w);
  Read(v, "UserName", o.UserName, w);
  Read(v, "UserAvatar", o.UserAvatar, w);
  Read(v, "UserConstellation", o.UserConstellation, w);
  Read(v, "UserTargetGender", o.UserTargetGender, w);
  Read(v, "UserGender", o.UserGender, w);
}
void ReadValue(const ojson& v, CurrencyData& o, const std::string& w) {
  Read(v, "Gem", o.Gem, w);
  // Keeps the rule that Gem is never negative even for a stored document that breaks it: -3 is
  // read as 0, not refused as damage.
  if (o.Gem < 0) o.Gem = 0;
}
void ReadValue(const ojson& v, RoleMatch& o, const std::string& w) {
  Read(v, "RoleName", o.RoleName, w);
  Read(v, "EndTime", o.EndTime, w);
}
void ReadValue(const ojson& v, RoleContactData& o, const std::string& w) {
  Read(v, "RoleName", o.RoleName, w);
  Read(v, "FavorLayer", o.FavorLayer, w);
  Read(v, "Favor", o.Favor, w);
  Read(v, "Online", o.Online, w);
  Read(v, "NextOnlineTime", o.NextOnlineTime, w);
  Read(v, "FavorGiftsDue", o.FavorGiftsDue, w);
  // A negative number of gifts is treated like a negative balance and becomes 0, so the document
  // still loads.
  if (o.FavorGiftsDue < 0) o.FavorGiftsDue = 0;
}
void ReadValue(const ojson& v, StoryRecorde& o, const std::string& w) {
  Read(v, "ChapterId", o.ChapterId, w);
  Read(v, "ChapterName", o.ChapterName, w);
  Read(v, "Order", o.Order, w);
  Read(v, "BranchIndex", o.BranchIndex, w);
  Read(v, "MessageIndex", o.MessageIndex, w);
}
void ReadValue(const ojson& v, InteractiveMessage& o, const std::string& w) {
  Read(v, "MessageId", o.MessageId, w);
  Read(v, "MessageType", o.MessageType, w);
  Read(v, "Result", o.Result, w);
  Read(v, "Value", o.Value, w);
}
// Reads a list, replacing whatever the vector held. The index goes into the path, so an error
// names the exact element, such as "RoleData.MatchingRoles[2]".
template <typename T>
void ReadValue(const ojson& v, std::vector<T>& out, const std::string& where) {
  if (!v.is_array()) throw ReadError(where + " is not a list");
  out.clear();
  for (size_t i = 0; i < v.size(); ++i) {
    T item{};
    // A null element still takes its place as a default item, so later elements keep their index:
    // [3, null, 5] is read as 3, 0, 5.
    if (!v[i].is_null()) ReadValue(v[i], item, where + "[" + std::to_string(i) + "]");
    out.push_back(std::move(item));
  }
}
// Reads an object as a map from member name to T, replacing the old contents. When T is itself a
// map, as in InteractiveRecorde, the call for the item comes back to this same template one level
// down.
template <typename T>
void ReadValue(const ojson& v, std::map<std::string, T>& out, const std::string& where) {
  if (!v.is_object()) throw ReadError(where + " is not an object");
  out.clear();
  for (auto it = v.begin(); it != v.end(); ++it) {
    T item{};
    // A null entry keeps its key with a default item. A null contact, for example, stays in
    // RoleContacts with an empty RoleName and Online true.
    if (!it.value().is_null()) ReadValue(it.value(), item, where + "." + it.key());
    out.emplace(it.key(), std::move(item));
  }
}
void ReadValue(const ojson& v, RoleData& o, const std::string& w) {
  Read(v, "MatchCount", o.MatchCount, w);
  Read(v, "MatchedCount", o.MatchedCount, w);
  Read(v, "SeedRefreshTime", o.SeedRefreshTime, w);
  Read(v, "ProfileRecoverIndex", o.ProfileRecoverIndex, w);
  Read(v, "ProfilesRestoreTime", o.ProfilesRestoreTime, w);
  Read(v, "MatchChanceList", o.MatchChanceList, w);
  Read(v, "MatchedRoles", o.MatchedRoles, w);
  Read(v, "MatchingRoles", o.MatchingRoles, w);
  Read(v, "RoleContacts", o.RoleContacts, w);
}
void ReadValue(const ojson& v, ChattingRecordData& o, const std::string& w) {
  Read(v, "StoryRecords", o.StoryRecords, w);
  Read(v, "InteractiveRecorde", o.InteractiveRecorde, w);
}

// Must stay below all the ReadValue overloads: argument-dependent lookup does not search an
// unnamed namespace, so this template sees only the overloads declared before it.
template <typename T>
void Read(const ojson& j, const char* key, T& out, const std::string& where) {
  // This check serves all the record readers, which have none of their own: if "BasicData" holds
  // 5, the first member read throws "BasicData is not an object".
  if (!j.is_object()) throw ReadError(where + " is not an object");
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  // Extends the path for error messages: at the top level it is just "CurrencyData", and one level
  // down "CurrencyData.Gem".
  ReadValue(*it, out, where.empty() ? key : where + "." + key);
}

// The names here must match those in ReadValue exactly. A name that differs raises no error on
// loading; the member would silently fall back to its default.
ojson Write(const UserBasicData& o) {
  return ojson{{"UserId", o.UserId}, {"UserName", o.UserName}, {"UserAvatar", o.UserAvatar},
               {"UserConstellation", o.UserConstellation}, {"UserTargetGender", o.UserTargetGender},
               {"UserGender", o.UserGender}};
}
ojson Write(const RoleMatch& o) { return ojson{{"RoleName", o.RoleName}, {"EndTime", o.EndTime}}; }
ojson Write(const RoleContactData& o) {
  return ojson{{"RoleName", o.RoleName}, {"FavorLayer", o.FavorLayer}, {"Favor", o.Favor},
               {"Online", o.Online}, {"NextOnlineTime", o.NextOnlineTime}, {"FavorGiftsDue", o.FavorGiftsDue}};
}
ojson Write(const StoryRecorde& o) {
  return ojson{{"ChapterId", o.ChapterId}, {"ChapterName", o.ChapterName}, {"Order", o.Order},
               {"BranchIndex", o.BranchIndex}, {"MessageIndex", o.MessageIndex}};
}
ojson Write(const InteractiveMessage& o) {
  return ojson{{"MessageId", o.MessageId}, {"MessageType", o.MessageType}, {"Result", o.Result}, {"Value", o.Value}};
}
// WriteMap calls Write on its values, and for InteractiveRecorde those values are maps. This
// overload has to be declared before the template for that call to find it.
ojson Write(const std::map<std::string, InteractiveMessage>& m);
template <typename T>
ojson WriteMap(const std::map<std::string, T>& m) {
  // Starting from an explicit object makes an empty map come out as {} and not as null.
  ojson j = ojson::object();
  for (auto& [k, v] : m) j[k] = Write(v);
  return j;
}
ojson Write(const std::map<std::string, InteractiveMessage>& m) { return WriteMap(m); }

}  // namespace

std::string SerializeUserLocalData(const UserLocalData& d) {
  ojson role;
  role["MatchCount"] = d.RoleData.MatchCount;
  role["MatchedCount"] = d.RoleData.MatchedCount;
  role["SeedRefreshTime"] = d.RoleData.SeedRefreshTime;
  role["ProfileRecoverIndex"] = d.RoleData.ProfileRecoverIndex;
  role["ProfilesRestoreTime"] = d.RoleData.ProfilesRestoreTime;
  role["MatchChanceList"] = d.RoleData.MatchChanceList;
  role["MatchedRoles"] = d.RoleData.MatchedRoles;
  // Made an array up front for the same reason: with no matches running, the member is written as
  // [] and not null.
  ojson matching = ojson::array();
  for (auto& m : d.RoleData.MatchingRoles) matching.push_back(Write(m));
  role["MatchingRoles"] = std::move(matching);
  role["RoleContacts"] = WriteMap(d.RoleData.RoleContacts);

  ojson chatting;
  chatting["StoryRecords"] = WriteMap(d.ChattingRecordData.StoryRecords);
  chatting["InteractiveRecorde"] = WriteMap(d.ChattingRecordData.InteractiveRecorde);

  ojson root;
  root["BasicData"] = Write(d.BasicData);
  root["CurrencyData"] = ojson{{"Gem", d.CurrencyData.Gem < 0 ? 0 : d.CurrencyData.Gem}};
  root["RoleData"] = std::move(role);
  root["ChattingRecordData"] = std::move(chatting);
  // The replace handler substitutes invalid UTF-8 in a string. The default handler would throw,
  // and one bad name would then stop the whole tree from being saved.
  return root.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

// Fills a local tree and returns it only when every section was read, so a failure halfway never
// hands the caller a partly read document. `error` is written only on failure and may be null.
std::optional<UserLocalData> ParseUserLocalData(const std::string& text, std::string* error) {
  try {
    ojson j = ojson::parse(text);
    // Text such as [1] is valid JSON but is still refused, because the sections are looked up by
    // name.
    if (!j.is_object()) throw ReadError("the document is not a JSON object");
    UserLocalData d;
    Read(j, "BasicData", d.BasicData, "");
    Read(j, "CurrencyData", d.CurrencyData, "");
    Read(j, "RoleData", d.RoleData, "");
    Read(j, "ChattingRecordData", d.ChattingRecordData, "");
    return d;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace solvane
