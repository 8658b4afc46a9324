#pragma once
// The limit-content file: words the AI chat refuses to show, and the notice text.
#include <optional>
#include <string>
#include <vector>

namespace solvane {

struct LimitContent {
  std::optional<std::string> Name;                   // a label; stored, used nowhere
  std::optional<std::vector<std::string>> Contents;  // limited words, expected in lower case
  std::optional<std::string> Replace;                // stored, never shown
  std::optional<std::string> ReplacePremium;         // the text of the limit-content notice
};

// Reads the content-server file: "contents" (an array; each element as text), "name",
// "replace" and "replace_premium" (any value, as text). A missing key, a null value or a
// "contents" that is not an array throws BackendFormatError naming the key.
LimitContent ReadLimitContent(const std::string& text);

// The stored form {"Name","Contents","Replace","ReplacePremium"} (absent values as null),
// as kept under "AILimitContentKey".
std::string LimitContentToJson(const LimitContent& content);
// Reads the stored form leniently; nullopt with `error` set when it is unreadable.
std::optional<LimitContent> LimitContentFromJson(const std::string& text, std::string* error = nullptr);

}  // namespace solvane
