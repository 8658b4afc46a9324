#pragma once
// A story chapter as shipped (one JSON text asset per chapter) and as held in memory.
//
// Messages are shared objects: a chapter's entries, the choice lookup and a runner's history
// hold the same MessageBase, so a change the runner makes to a cached message (a photo
// message's type and price) is what every holder sees, for the life of the process.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// Kind of an entry or message, from its `type` text. Matching is exact and case-sensitive;
// the misspelt forms found in stories are accepted alongside the correct ones.
enum class MsgOrderType : int {
  None = 0,
  Variant = 1,      // "variative"
  Straight = 2,     // "straight"
  Mate = 3,         // "Mate" and ""
  User = 4,         // "User"
  Offline = 5,      // "offline"
  ChangeBack = 6,   // "Change back"
  Appear = 7,       // "Character appear", "Character apear"
  Disappear = 8,    // "Character disappear", "Character disapear"
  Bubble = 9,       // "Bubble"
  Description = 10  // "Description"
};

MsgOrderType KindOfType(std::string_view type);
const char* MsgOrderTypeName(MsgOrderType kind);

struct MessageEmoji {
  std::string type;  // emoji key in the emoji catalogue
  int rp = 0;        // favor granted when shown (single reaction) or picked
  int price = 0;     // gems the pick costs; <= 0 is free
};

using EmojiList = std::shared_ptr<std::vector<MessageEmoji>>;

struct MessageBase {
  std::string type;     // "User", "Mate" or "", "Bubble", "Description", "Waite", ...
  std::string phrase;   // may hold "[charname]", "[username]" and [emoji:KEY] markers
  std::string phraseId;
  std::string photoId;  // non-empty: a photo message
  int rp = 0;
  std::string emotion;
  int price = 0;
  // 0: no reaction; 1: a fixed reaction; 2: the player picks one. Never null.
  EmojiList emojis = std::make_shared<std::vector<MessageEmoji>>();

  bool IsPhoto() const { return !photoId.empty(); }
  // None when both type and phrase are empty, otherwise the kind of `type`.
  MsgOrderType Kind() const { return type.empty() && phrase.empty() ? MsgOrderType::None : KindOfType(type); }
};

using MessagePtr = std::shared_ptr<MessageBase>;

struct MessageVariant {
  std::string order;  // carried
  std::string type;   // carried
  std::string phrase;
  std::string phraseId;  // key in the chapter's choice lookup
  int price = 0;
  int rp = 0;
  std::string emotion;
  std::string photoId;
  std::string actionId;
  EmojiList emojis = std::make_shared<std::vector<MessageEmoji>>();
  std::vector<MessagePtr> branch;  // the character's messages after this choice
};

struct MessageEntry {
  std::string order;     // label; second part of the variant key
  std::string type;      // entry kind
  std::string duration;  // offline entries: "h:m:s"
  std::vector<MessagePtr> messages;
  std::vector<MessageVariant> variants;
  int SelectingVariantIndex = -1;  // run time: the choice taken, -1 while none is

  MsgOrderType Kind() const { return KindOfType(type); }
  // The taken choice's branch; nullptr while no valid choice is taken.
  const std::vector<MessagePtr>* TakenBranch() const {
    if (SelectingVariantIndex < 0 || SelectingVariantIndex >= static_cast<int>(variants.size())) return nullptr;
    return &variants[SelectingVariantIndex].branch;
  }
};

struct MessageModel {
  std::string chapterId;
  bool isDate = false;
  std::vector<MessageEntry> entries;
};

// "{0}_{1}_{2}": message ids (chapterId, entry position, message position or -1 for the
// player's choice) and variant keys (chapterId, entry order label, 0).
std::string FormatMessageId(std::string_view chapterId, int entryIndex, int messageIndex);
std::string FormatVariantKey(std::string_view chapterId, std::string_view entryOrder);

// A new "User" message copied from a choice: phrase, phraseId, photoId, rp, emotion and price,
// sharing the choice's emoji list.
MessagePtr MakeChoiceMessage(const MessageVariant& variant);

// Reader of a chapter (found by LoadManager::LoadDataModelFromJson). Missing members keep
// their defaults; a member of the wrong type fails with `error` naming the entry and field.
bool ReadJson(std::string_view text, MessageModel& out, std::string& error);
bool ReadMessageModel(std::string_view text, MessageModel& out, std::string& error, const std::string& name);

}  // namespace solvane
