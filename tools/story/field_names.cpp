/*
 * Finds JSON members that the app's readers would ignore, which is how a misspelt field name comes
 * to light. Each public function parses its text anew and stays silent if it is not valid JSON;
 * FieldChecker then compares objects with tables of known names and steps through their lists.
 * Values of an unexpected shape are skipped, so a wrong type is not reported here. The tables are
 * kept by hand: a field added to a reader must be added here too, or correct files will be
 * reported.
 */
#include "tools/story/field_names.h"

#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tools/story/name_suggestion.h"

namespace solvane::story {

namespace {
using Json = nlohmann::json;
using Names = std::vector<std::string>;

// The members each reader takes (client/story/message_model_json.cpp,
// client/characters/role_model_json.cpp). "SelectingVariantIndex" is run-time state the
// chapter reader deliberately passes over.
const Names kChapterFields = {"chapterId", "isDate", "entries"};
// One table serves every entry kind, so a known field that its kind does not use is not reported
// here.
const Names kEntryFields = {"order", "type", "duration", "messages", "variants", "SelectingVariantIndex"};
const Names kMessageFields = {"type", "phrase", "phraseId", "photoId", "rp", "emotion", "price", "emojis"};
// Kept apart from the message table because a choice also has an order, an actionId and a branch.
const Names kVariantFields = {"order", "type",     "phrase",  "phraseId", "price", "rp",
                              "emotion", "photoId", "actionId", "emojis",  "branch"};
const Names kEmojiFields = {"type", "rp", "price"};
const Names kRoleFields = {"Id",         "Name",          "Origin",      "Constellation", "Signature",
                           "Description", "Profession",   "Chapters",    "IsLimited",     "CardAvatar",
                           "Figure",     "IsIP",          "IsDangerousIP", "Prompt",      "CharSetting",
                           "ScenarioSetting", "OpeningCues", "LogContent", "PromptVersion", "Speaker"};
const Names kGptConfigFields = {"roles", "format_prompt", "IPChatPrompt", "GPTRole", "Unbounded", "Format"};
// client/story/date_config_json.cpp, client/characters/role_vertical_draw_json.cpp,
// client/characters/seed_store_json.cpp.
const Names kDateFields = {"Name", "Profession", "DateBg"};
const Names kDateBackgroundFields = {"Date1", "Date2", "Date3"};
const Names kStandingListFields = {"AllRoleVerticalDrawingList"};
const Names kStandingFields = {"RoleName", "RoleVerticalDrawDic"};
const Names kSeedStoreFields = {"Duration", "AdsRecoverDuration", "ProfilesWithPrices"};
const Names kSeedStepFields = {"RecoverDuration", "Price"};

// At the top level `where` is empty, and the path is then just "chapterId", without a leading dot.
std::string At(const std::string& where, const std::string& key) { return where.empty() ? key : where + "." + key; }

// Carries the report and the file name; the place within the file is handed down as `where` and
// grows with each level.
class FieldChecker {
 public:
  FieldChecker(LintReport& report, std::string file) : _report(report), _file(std::move(file)) {}

  // The members of `object` not in `known`; `what` names the record for the message.
  void Members(const Json& object, const Names& known, const std::string& where, const char* what) {
    if (!object.is_object()) return;
    for (const auto& [key, value] : object.items()) {
      // Names must match exactly, including case: "name" is reported although "Name" is known,
      // with whatever suggestion DidYouMean has.
      bool isKnown = false;
      for (const auto& k : known) isKnown = isKnown || k == key;
      if (!isKnown)
        _report.Add(_file, At(where, key),
                    fmt::format("not a field of {} (the app ignores it){}", what, DidYouMean(key, known)));
    }
  }

  // Each element of the list member `key` of `object`, checked by `each(element, where)`.
  template <typename Each>
  void List(const Json& object, const char* key, const std::string& where, Each each) {
    if (!object.is_object()) return;
    auto it = object.find(key);
    // A missing list and a member that is not a list both count as having no elements.
    if (it == object.end() || !it->is_array()) return;
    // With `where` "entries[2]" and key "messages", the first element gets the path
    // "entries[2].messages[0]".
    for (size_t i = 0; i < it->size(); ++i) each((*it)[i], fmt::format("{}[{}]", At(where, key), i));
  }

  // Shared by the messages of an entry and those of a choice's branch, which have the same fields.
  void Message(const Json& m, const std::string& where) {
    Members(m, kMessageFields, where, "a message");
    List(m, "emojis", where, [&](const Json& e, const std::string& at) { Members(e, kEmojiFields, at, "a reaction"); });
  }

  // Both lists are looked for in each entry whatever its type, so names inside a list that the
  // type does not use are checked as well. The deepest paths look like
  // "entries[1].variants[0].branch[2].emojis[0].rp".
  void Chapter(const Json& j) {
    Members(j, kChapterFields, "", "a chapter");
    List(j, "entries", "", [&](const Json& entry, const std::string& at) {
      Members(entry, kEntryFields, at, "an entry");
      List(entry, "messages", at, [&](const Json& m, const std::string& mat) { Message(m, mat); });
      List(entry, "variants", at, [&](const Json& v, const std::string& vat) {
        Members(v, kVariantFields, vat, "a choice");
        List(v, "emojis", vat, [&](const Json& e, const std::string& eat) { Members(e, kEmojiFields, eat, "a reaction"); });
        List(v, "branch", vat, [&](const Json& m, const std::string& mat) { Message(m, mat); });
      });
    });
  }

 private:
  LintReport& _report;
  std::string _file;
};

// The last argument turns exceptions off: bad text gives a discarded value, which callers must
// test for before using it.
Json ParseQuietly(std::string_view text) { return Json::parse(text.begin(), text.end(), nullptr, false); }
}  // namespace

void CheckChapterFields(LintReport& report, const std::string& file, std::string_view text) {
  Json j = ParseQuietly(text);
  if (!j.is_discarded()) FieldChecker(report, file).Chapter(j);
}

// The flag chooses between two layouts. When set, the characters sit in the "roles" list of an
// object and paths read "roles[0].Name"; otherwise the file is a bare list and they read
// "[0].Name". Without the flag, anything but a list is passed over.
void CheckCharacterFields(LintReport& report, const std::string& file, std::string_view text, bool gptRoleConfig) {
  Json j = ParseQuietly(text);
  if (j.is_discarded()) return;
  FieldChecker checker(report, file);
  // One rule for both layouts, so a character is checked alike wherever it is stored.
  auto role = [&](const Json& r, const std::string& at) { checker.Members(r, kRoleFields, at, "a character"); };
  if (gptRoleConfig) {
    checker.Members(j, kGptConfigFields, "", "GPTRoleConfig");
    checker.List(j, "roles", "", role);
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i) role(j[i], fmt::format("[{}]", i));
  }
}

void CheckDateConfigFields(LintReport& report, const std::string& file, std::string_view text) {
  Json j = ParseQuietly(text);
  if (j.is_discarded() || !j.is_array()) return;
  FieldChecker checker(report, file);
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string at = fmt::format("[{}]", i);
    checker.Members(j[i], kDateFields, at, "a date entry");
    // The question comes before the access because [] on a Json that is not const would add a null
    // "DateBg" where there is none.
    if (j[i].is_object() && j[i].contains("DateBg"))
      checker.Members(j[i]["DateBg"], kDateBackgroundFields, at + ".DateBg", "DateBg");
  }
}

// Checks the outer object and each set's own members; what lies inside RoleVerticalDrawDic is not
// looked at.
void CheckStandingPictureFields(LintReport& report, const std::string& file, std::string_view text) {
  Json j = ParseQuietly(text);
  if (j.is_discarded()) return;
  FieldChecker checker(report, file);
  checker.Members(j, kStandingListFields, "", "RoleVerticalDrawingConfig");
  checker.List(j, "AllRoleVerticalDrawingList", "",
               [&](const Json& e, const std::string& at) { checker.Members(e, kStandingFields, at, "a standing-picture set"); });
}

// Covers the top object and the steps of its price list, with paths such as
// "ProfilesWithPrices[0].Price".
void CheckSeedStoreFields(LintReport& report, const std::string& file, std::string_view text) {
  Json j = ParseQuietly(text);
  if (j.is_discarded()) return;
  FieldChecker checker(report, file);
  checker.Members(j, kSeedStoreFields, "", "SeedStore");
  checker.List(j, "ProfilesWithPrices", "",
               [&](const Json& e, const std::string& at) { checker.Members(e, kSeedStepFields, at, "a price step"); });
}

}  // namespace solvane::story
