/*
 * Turns type text into kinds, builds the id strings and makes the player's line from a choice. The
 * kinds decide how chapter entries and messages are handled, while the ids and keys tie a history
 * and the choice records to places in a chapter. The key format therefore has to stay the one the
 * records were stored under.
 */
#include "client/story/message_model.h"

#include <fmt/format.h>

namespace solvane {

MsgOrderType KindOfType(std::string_view type) {
  if (type == "variative") return MsgOrderType::Variant;
  if (type == "straight") return MsgOrderType::Straight;
  // An entry with no type therefore becomes Mate, which GetMessages skips as an entry;
  // MessageBase::Kind handles a message with neither type nor phrase before calling here.
  if (type == "Mate" || type.empty()) return MsgOrderType::Mate;
  if (type == "User") return MsgOrderType::User;
  if (type == "offline") return MsgOrderType::Offline;
  if (type == "Change back") return MsgOrderType::ChangeBack;
  if (type == "Character appear" || type == "Character apear") return MsgOrderType::Appear;
  if (type == "Character disappear" || type == "Character disapear") return MsgOrderType::Disappear;
  if (type == "Bubble") return MsgOrderType::Bubble;
  if (type == "Description") return MsgOrderType::Description;
  return MsgOrderType::None;
}

const char* MsgOrderTypeName(MsgOrderType kind) {
  switch (kind) {
    case MsgOrderType::None: return "None";
    case MsgOrderType::Variant: return "Variant";
    case MsgOrderType::Straight: return "Straight";
    case MsgOrderType::Mate: return "Mate";
    case MsgOrderType::User: return "User";
    case MsgOrderType::Offline: return "Offline";
    case MsgOrderType::ChangeBack: return "ChangeBack";
    case MsgOrderType::Appear: return "Appear";
    case MsgOrderType::Disappear: return "Disappear";
    case MsgOrderType::Bubble: return "Bubble";
    case MsgOrderType::Description: return "Description";
  }
  // Reached only by a value outside the enumerators, such as one cast from an int.
  return "None";
}

std::string FormatMessageId(std::string_view chapterId, int entryIndex, int messageIndex) {
  return fmt::format("{}_{}_{}", chapterId, entryIndex, messageIndex);
}

std::string FormatVariantKey(std::string_view chapterId, std::string_view entryOrder) {
  // Chapter "ch2" and label "5" give "ch2_5_0".
  return fmt::format("{}_{}_{}", chapterId, entryOrder, 0);
}

MessagePtr MakeChoiceMessage(const MessageVariant& v) {
  auto m = std::make_shared<MessageBase>();
  m->type = "User";
  m->phrase = v.phrase;
  m->phraseId = v.phraseId;
  m->photoId = v.photoId;
  m->rp = v.rp;
  m->emotion = v.emotion;
  m->price = v.price;
  m->emojis = v.emojis;
  return m;
}

}  // namespace solvane
