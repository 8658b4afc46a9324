// Reader of story chapters.
#include "client/core/json_read.h"
#include "client/story/message_model.h"

namespace solvane {
namespace {
using namespace json_read;

void ReadEmoji(const Json& j, MessageEmoji& e, const std::string& where) {
  RequireObject(j, where);
  Field(j, "type", e.type, where);
  Field(j, "rp", e.rp, where);
  Field(j, "price", e.price, where);
}

// Makes a new list even when the member is absent, which keeps the rule that a message's emoji
// pointer is never null.
void ReadEmojis(const Json& j, EmojiList& out, const std::string& where) {
  std::vector<MessageEmoji> list;
  ListField(j, "emojis", list, where, ReadEmoji);
  out = std::make_shared<std::vector<MessageEmoji>>(std::move(list));
}

// Allocates the message itself, as the list elements are bare pointers. The where text is handed
// on to each field read so that an error can name the place.
void ReadMessage(const Json& j, MessagePtr& m, const std::string& where) {
  RequireObject(j, where);
  m = std::make_shared<MessageBase>();
  Field(j, "type", m->type, where);
  Field(j, "phrase", m->phrase, where);
  Field(j, "phraseId", m->phraseId, where);
  Field(j, "photoId", m->photoId, where);
  Field(j, "rp", m->rp, where);
  Field(j, "emotion", m->emotion, where);
  Field(j, "price", m->price, where);
  ReadEmojis(j, m->emojis, where);
}

// A null element of a message list still becomes a (None) message, so positions, and with
// them message ids, match the file.
void ReadMessages(const Json& j, const char* key, std::vector<MessagePtr>& out, const std::string& where) {
  ListField(j, key, out, where, ReadMessage);
  for (auto& m : out)
    if (!m) m = std::make_shared<MessageBase>();
}

// A branch holds plain messages with no variants of their own, so choices do not nest within an
// entry.
void ReadVariant(const Json& j, MessageVariant& v, const std::string& where) {
  RequireObject(j, where);
  Field(j, "order", v.order, where);
  Field(j, "type", v.type, where);
  Field(j, "phrase", v.phrase, where);
  Field(j, "phraseId", v.phraseId, where);
  Field(j, "price", v.price, where);
  Field(j, "rp", v.rp, where);
  Field(j, "emotion", v.emotion, where);
  Field(j, "photoId", v.photoId, where);
  Field(j, "actionId", v.actionId, where);
  ReadEmojis(j, v.emojis, where);
  ReadMessages(j, "branch", v.branch, where);
}

// Both lists are read whatever the entry's type is; the type decides later which one is used, as
// in MessageManager::GetMessages.
void ReadEntry(const Json& j, MessageEntry& e, const std::string& where) {
  RequireObject(j, where);
  Field(j, "order", e.order, where);
  Field(j, "type", e.type, where);
  Field(j, "duration", e.duration, where);
  ReadMessages(j, "messages", e.messages, where);
  ListField(j, "variants", e.variants, where, ReadVariant);
  // SelectingVariantIndex is run-time state: a value in the file is not taken, or the runner
  // would treat a choice as already made.
}
}  // namespace

// Turns the exceptions thrown by the helpers into a false result with their text in error. The
// name serves as the root of the error locations.
bool ReadMessageModel(std::string_view text, MessageModel& out, std::string& error, const std::string& name) {
  try {
    Json j = Parse(text, name);
    RequireObject(j, name);
    // Filled as a local and moved out at the end, so a failed read leaves the caller's model
    // untouched.
    MessageModel m;
    Field(j, "chapterId", m.chapterId, name);
    Field(j, "isDate", m.isDate, name);
    ListField(j, "entries", m.entries, name, ReadEntry);
    out = std::move(m);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

// The address is not known here, so errors speak of "chapter" instead of a name.
bool ReadJson(std::string_view text, MessageModel& out, std::string& error) {
  return ReadMessageModel(text, out, error, "chapter");
}

}  // namespace solvane
