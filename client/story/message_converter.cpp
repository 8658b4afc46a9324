#include "client/story/message_converter.h"

#include "client/characters/text_replace.h"
#include "client/data/user_data_manager.h"
#include "client/story/emoji_manager.h"

namespace solvane {

namespace {
constexpr std::string_view kMarker = "[emoji:";

// The marker's end (one past its "]") when a marker starts at `pos`: the first "]" after the
// prefix with no line break before it, as the pattern \[emoji:.*?\] matches; npos otherwise.
size_t MarkerEnd(const std::string& text, size_t pos) {
  for (size_t i = pos + kMarker.size(); i < text.size(); ++i) {
    if (text[i] == ']') return i + 1;
    if (text[i] == '\n' || text[i] == '\r') return std::string::npos;
  }
  return std::string::npos;
}
}  // namespace

std::string MessageConverter::ConvertMsg(const std::string& phrase, const std::string& roleName) {
  std::string text = phrase;
  if (!roleName.empty()) text = ReplaceAll(std::move(text), "[charname]", roleName);
  text = ReplaceAll(std::move(text), "[username]", UserDataManager::LocalData().BasicData.UserName);
  if (text.find(kMarker) == std::string::npos) return text;

  const auto& emoji = EmojiManager::Instance();
  std::string out;
  out.reserve(text.size() + 16);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = text.find(kMarker, pos);
    if (start == std::string::npos) break;
    size_t end = MarkerEnd(text, start);
    if (end == std::string::npos) {
      out.append(text, pos, start + 1 - pos);
      pos = start + 1;
      continue;
    }
    out.append(text, pos, start - pos);
    std::string key = text.substr(start + kMarker.size(), end - 1 - (start + kMarker.size()));
    out += "<sprite name=\"";
    out += emoji.GetEmojiName(key).value_or("");
    out += "\">";
    pos = end;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace solvane
