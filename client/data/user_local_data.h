#pragma once
// The player's stored progress: one record tree saved as one JSON document. Member names are
// the JSON member names; members missing from a stored document keep these defaults and
// members the records do not have are ignored (and dropped by the next save).
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace solvane {

struct UserBasicData {
  std::string UserId;
  std::string UserName;           // empty: onboarding not done
  std::string UserAvatar;         // name of the chosen avatar picture
  std::string UserConstellation;  // the chosen zodiac sign's name
  int UserTargetGender = -1;      // 0 "Woman", 1 "Men", 2 "Everyone"; -1 not chosen
  int UserGender = -1;
};

struct CurrencyData {
  int Gem = 0;  // never negative
};

// A character being matched and when the match completes (a local date-time text).
struct RoleMatch {
  std::string RoleName;
  std::string EndTime;
};

// One character's contact state: favor and online status.
struct RoleContactData {
  std::string RoleName;
  int FavorLayer = 0;
  int Favor = 0;
  bool Online = true;
  std::string NextOnlineTime;  // local date-time text of the return online
  int FavorGiftsDue = 0;       // full favor gauges whose gem gift is not collected yet
};

struct RoleData {
  int MatchCount = 0;
  int MatchedCount = 0;
  std::string SeedRefreshTime;
  int ProfileRecoverIndex = -1;
  std::string ProfilesRestoreTime;
  std::vector<int> MatchChanceList;
  std::vector<std::string> MatchedRoles;
  std::vector<RoleMatch> MatchingRoles;
  // By character name. std::map keeps its elements in place, so the catalogue can hold
  // references to contacts and the next save stores their changes.
  std::map<std::string, RoleContactData> RoleContacts;
};

// Where one character's story stands.
struct StoryRecorde {
  int ChapterId = 1;
  std::string ChapterName;
  int Order = 0;
  int BranchIndex = 0;
  int MessageIndex = 0;
};

struct InteractiveMessage {
  std::string MessageId;
  std::string MessageType;
  bool Result = false;
  std::string Value;
};

struct ChattingRecordData {
  std::map<std::string, StoryRecorde> StoryRecords;
  std::map<std::string, std::map<std::string, InteractiveMessage>> InteractiveRecorde;
};

struct UserLocalData {
  ::solvane::UserBasicData BasicData;
  ::solvane::CurrencyData CurrencyData;
  ::solvane::RoleData RoleData;
  ::solvane::ChattingRecordData ChattingRecordData;
};

// JSON form of the document (members in declaration order, no indentation).
std::string SerializeUserLocalData(const UserLocalData& data);
// Parses a stored document; std::nullopt with `error` set when the text is not a JSON
// object or a member has the wrong type.
std::optional<UserLocalData> ParseUserLocalData(const std::string& text, std::string* error = nullptr);

}  // namespace solvane
