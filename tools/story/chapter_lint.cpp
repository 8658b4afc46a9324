/*
 * Parses one story chapter and walks it entry by entry, adding each problem to a LintReport under
 * a path such as entries[2].variants[0].phrase. LintChapter is the way in: it reads the text into
 * a model, runs a ChapterChecker over it, then has CheckChapterFields look through the raw text
 * for unknown member names. Checking goes on after a problem, except where an unknown kind leaves
 * the contents without rules. Many rules turn on whether the chapter is a date. The checker
 * remembers labels across the whole chapter, so each chapter needs a checker of its own.
 */
#include "tools/story/chapter_lint.h"

#include <cctype>
#include <map>

#include <fmt/format.h>

#include "tools/story/field_names.h"
#include "tools/story/name_suggestion.h"
#include "tools/story/placeholders.h"

namespace solvane::story {

namespace {

// Only the start of the marker; its length is used below to find where the key begins.
constexpr std::string_view kEmojiMarker = "[emoji:";

// Message types the chat and the date window know; "Waite" is the typing placeholder.
bool IsMessageType(const std::string& type) {
  // An empty type passes here because CheckMessage judges it later, by what Kind() makes of the
  // message.
  return type.empty() || type == "Mate" || type == "User" || type == "Bubble" || type == "Description" ||
         type == "Waite";
}

// MsgOrderType is also what a message's Kind() returns, so it has values that cannot stand as an
// entry. CheckEntry relies on this gate to keep them out of its switch.
bool IsEntryKind(MsgOrderType kind) {
  switch (kind) {
    case MsgOrderType::Straight:
    case MsgOrderType::Variant:
    case MsgOrderType::Offline:
    case MsgOrderType::ChangeBack:
    case MsgOrderType::Appear:
    case MsgOrderType::Disappear:
      return true;
    default:
      return false;
  }
}

// The spellings offered as suggestions. A new entry kind has to be added here, in IsEntryKind and
// in the message text of CheckEntry, which repeats the list by hand.
const std::vector<std::string> kEntryKinds = {"straight", "variative", "offline", "Change back", "Character appear",
                                               "Character disappear"};
const std::vector<std::string> kMessageKinds = {"Mate", "User", "Bubble", "Description", "Waite"};

// Copies the set into the vector that DidYouMean takes; it is called only after a key has turned
// out to be unknown.
std::vector<std::string> Sorted(const std::set<std::string>& names) { return {names.begin(), names.end()}; }

std::string EntryWhere(size_t i) { return fmt::format("entries[{}]", i); }

// Keeps references to the report, the model and the context, so it must not outlive them;
// LintChapter uses it as a temporary within one statement.
class ChapterChecker {
 public:
  ChapterChecker(LintReport& report, std::string file, const MessageModel& model, const ChapterLintContext& context)
      : _report(report), _file(std::move(file)), _model(model), _context(context) {}

  // A date is declared twice, by isDate and by ".Date" in the name, and the two must agree. When
  // they do not, the checks below follow isDate alone.
  void Check(const std::string& chapterName) {
    if (_model.chapterId.empty()) Problem("chapterId", "missing; every message id and choice key starts with it");
    const bool namedAsDate = chapterName.find(".Date") != std::string::npos;
    if (_model.isDate && !namedAsDate)
      Problem("isDate", "a date chapter's name must contain \".Date\" (its backgrounds are found by it)");
    if (!_model.isDate && namedAsDate)
      Problem("isDate", "the chapter is named as a date (\".Date\") but isDate is not true");
    if (_model.entries.empty()) Problem("entries", "the chapter has no entries");
    for (size_t i = 0; i < _model.entries.size(); ++i) CheckEntry(_model.entries[i], EntryWhere(i));
  }

 private:
  // `token` is the exact piece of text at fault within a phrase, and stays empty when the problem
  // concerns the whole field.
  void Problem(const std::string& where, const std::string& message, const std::string& token = {}) {
    _report.Add(_file, where, message, token);
  }

  // Labels that must be unique within the chapter: the first place each was used.
  // `owner` is the entry, message or variant that holds `field`.
  void Unique(std::map<std::string, std::string>& seen, const std::string& value, const std::string& owner,
              const char* field) {
    // Callers report a missing label themselves; without this test, two missing ones would also be
    // called duplicates.
    if (value.empty()) return;
    // emplace keeps the first owner, so a third use is compared with the first and not with the
    // second. If entries[0], entries[3] and entries[5] share an order, both later ones name
    // entries[0].
    auto [it, added] = seen.emplace(value, owner);
    if (!added) Problem(owner + "." + field, fmt::format("'{}' is also the {} of {}", value, field, it->second));
  }

  void CheckEntry(const MessageEntry& entry, const std::string& where) {
    if (entry.order.empty()) Problem(where + ".order", "missing; the choice key of the entry is made from it");
    // Done before the kind is known, so an entry of unknown kind still claims its order and a
    // later duplicate is found.
    Unique(_orders, entry.order, where, "order");
    const MsgOrderType kind = entry.Kind();
    if (!IsEntryKind(kind)) {
      Problem(where + ".type", entry.type.empty() ? std::string("missing")
                                                  : fmt::format("'{}' is not an entry kind (straight, variative, offline, "
                                                                "Change back, Character appear, Character disappear){}",
                                                                entry.type, DidYouMean(entry.type, kEntryKinds)));
      // Without a known kind there are no rules for the messages or variants, so they are left
      // unchecked.
      return;
    }
    switch (kind) {
      case MsgOrderType::Straight:
        if (entry.messages.empty())
          Problem(where + ".messages", "a straight entry needs at least one message (an empty one stops the story)");
        for (size_t k = 0; k < entry.messages.size(); ++k)
          CheckMessage(*entry.messages[k], fmt::format("{}.messages[{}]", where, k));
        break;
      case MsgOrderType::Variant:
        CheckChoices(entry, where);
        break;
      case MsgOrderType::Offline:
        // One chain, so at most one problem is added: in a date the entry is passed over anyway
        // and its duration does not matter.
        if (_model.isDate) {
          Problem(where + ".type", "an offline entry is passed over in a date");
        } else if (entry.duration.empty()) {
          Problem(where + ".duration", "missing; an offline entry needs HH:MM:SS");
        } else if (!IsOfflineDuration(entry.duration)) {
          Problem(where + ".duration", fmt::format("'{}' is not three whole numbers HH:MM:SS", entry.duration));
        }
        break;
      case MsgOrderType::ChangeBack:
        if (!_model.isDate) Problem(where + ".type", "\"Change back\" belongs to dates; in a chat chapter it stops the story");
        break;
      // Reached by the appear and disappear kinds, which have nothing further to check.
      default:
        break;
    }
  }

  // A date needs at least one variant, a chat chapter exactly two. A wrong count does not end the
  // check: with three variants in a chat chapter the count is reported and all three are still
  // gone through.
  void CheckChoices(const MessageEntry& entry, const std::string& where) {
    const size_t n = entry.variants.size();
    if (_model.isDate) {
      if (n == 0) Problem(where + ".variants", "a choice needs at least one variant");
    } else if (n < 2) {
      Problem(where + ".variants", fmt::format("a choice in a chat chapter needs two variants, it has {} (fewer stops the story)", n));
    } else if (n > 2) {
      Problem(where + ".variants", fmt::format("a chat chapter offers only the first two variants, this entry has {}", n));
    }
    for (size_t j = 0; j < n; ++j) {
      const MessageVariant& v = entry.variants[j];
      const std::string at = fmt::format("{}.variants[{}]", where, j);
      if (v.phraseId.empty()) Problem(at + ".phraseId", "missing; the choice is looked up by it");
      // Choices and messages share this map, so a phraseId may not come back anywhere in the
      // chapter, not even in another entry's branch.
      Unique(_phraseIds, v.phraseId, at, "phraseId");
      // A photo without text is enough; only a choice with neither is reported.
      if (v.phrase.empty() && v.photoId.empty()) Problem(at + ".phrase", "empty; the player would send nothing");
      CheckPhrase(v.phrase, at + ".phrase");
      CheckPhoto(v.photoId, at + ".photoId");
      CheckEmojis(*v.emojis, at + ".emojis");
      if (_model.isDate && v.price > 0) Problem(at + ".price", "a date choice is never charged");
      // Branch messages follow the same rules as those of a straight entry, under paths like
      // entries[4].variants[1].branch[0].
      for (size_t k = 0; k < v.branch.size(); ++k) CheckMessage(*v.branch[k], fmt::format("{}.branch[{}]", at, k));
    }
  }

  void CheckMessage(const MessageBase& m, const std::string& where) {
    if (!IsMessageType(m.type)) {
      Problem(where + ".type", fmt::format("'{}' is not a message kind (Mate, User, Bubble, Description, Waite){}", m.type,
                                           DidYouMean(m.type, kMessageKinds)));
      // An unknown type ends the check of this message, so its phraseId is not remembered either.
      return;
    }
    if (m.Kind() == MsgOrderType::None) {
      if (m.type.empty()) Problem(where, "an empty message (no type, no phrase)");
      return;  // "Waite": the typing placeholder has nothing else to check
    }
    if (m.phraseId.empty()) Problem(where + ".phraseId", "missing; the message's timer is named by it");
    Unique(_phraseIds, m.phraseId, where, "phraseId");
    if (m.phrase.empty() && m.photoId.empty()) Problem(where + ".phrase", "empty");
    CheckPhrase(m.phrase, where + ".phrase");
    CheckPhoto(m.photoId, where + ".photoId");
    CheckEmojis(*m.emojis, where + ".emojis");
    if (_model.isDate && m.price > 0) Problem(where + ".price", "nothing is charged in a date");
  }

  // In a date even the known placeholders are problems, because nothing replaces them; in a chat
  // chapter they are fine and only unknown ones and faulty emoji markers are reported.
  void CheckPhrase(const std::string& phrase, const std::string& where) {
    if (_model.isDate) {
      // The date window shows phrases as written.
      for (const char* token : {"[charname]", "[username]", "[emoji:"})
        if (phrase.find(token) != std::string::npos)
          Problem(where, fmt::format("the date window shows phrases as written: '{}' would appear literally", token), token);
      for (const auto& unknown : FindUnknownPlaceholders(phrase, kPhrasePlaceholders, false, "shown as written"))
        Problem(where, unknown.message, unknown.token);
      return;
    }
    for (const auto& unknown : FindUnknownPlaceholders(phrase, kPhrasePlaceholders, true, "shown as written"))
      Problem(where, unknown.message, unknown.token);
    // The search resumes one character on, not behind the closing bracket, so a marker inside an
    // unclosed one is still seen. In "[emoji:a [emoji:b]" the first marker takes the bracket at 17
    // and yields the key "a [emoji:b"; the next search finds the second marker at 9, with key "b".
    for (size_t pos = phrase.find(kEmojiMarker); pos != std::string::npos; pos = phrase.find(kEmojiMarker, pos + 1)) {
      // A line break ends the search as well, so a bracket on the next line does not close the
      // marker.
      size_t end = phrase.find_first_of("]\r\n", pos + kEmojiMarker.size());
      if (end == std::string::npos || phrase[end] != ']') {
        Problem(where, "an emoji marker without its closing ']' is shown as written", std::string(kEmojiMarker));
        continue;
      }
      // For "Hi [emoji:smile]" pos is 3 and end is 15, so the key starts at 10 and has 15 - 3 - 7
      // = 5 characters.
      const std::string key = phrase.substr(pos + kEmojiMarker.size(), end - pos - kEmojiMarker.size());
      if (_context.emojiKeys && !_context.emojiKeys->count(key))
        Problem(where,
                fmt::format("unknown emoji key '{}' in [emoji:{}] (not in EmojisName){}", key, key,
                            DidYouMean(key, Sorted(*_context.emojiKeys))),
                fmt::format("[emoji:{}]", key));
    }
  }

  // In a date the photo itself is the problem, so the name is not looked up. Without a file list
  // in the context, the lookup is left out.
  void CheckPhoto(const std::string& photoId, const std::string& where) {
    if (photoId.empty()) return;
    if (_model.isDate) {
      Problem(where, "photos are not shown in a date");
      return;
    }
    if (_context.files && !_context.files->HasPicture(photoId))
      Problem(where, fmt::format("no picture '{}' in the package{}", photoId, DidYouMean(photoId, _context.files->Pictures())));
  }

  void CheckEmojis(const std::vector<MessageEmoji>& emojis, const std::string& where) {
    if (emojis.empty()) return;
    if (_model.isDate) {
      Problem(where, "reactions are not shown in a date");
      return;
    }
    // Reactions past the second are reported as a group, yet their keys are still checked below.
    if (emojis.size() > 2) Problem(where, fmt::format("only the first two reactions are offered, it has {}", emojis.size()));
    for (size_t k = 0; k < emojis.size(); ++k) {
      const std::string& key = emojis[k].type;
      const std::string at = fmt::format("{}[{}].type", where, k);
      if (key.empty()) Problem(at, "missing emoji key");
      else if (_context.emojiKeys && !_context.emojiKeys->count(key))
        Problem(at, fmt::format("unknown emoji key '{}' (not in EmojisName){}", key, DidYouMean(key, Sorted(*_context.emojiKeys))));
    }
  }

  LintReport& _report;
  std::string _file;
  const MessageModel& _model;
  const ChapterLintContext& _context;
  // Label to the path of its first use. Orders and phraseIds have separate maps, so an order may
  // equal a phraseId.
  std::map<std::string, std::string> _orders;
  std::map<std::string, std::string> _phraseIds;
};

}  // namespace

// Splits at the colons and checks form, not range: "1:2:3" and "99:99:99" pass, while "1:2" has
// too few parts and "1::3" has an empty one.
bool IsOfflineDuration(const std::string& duration) {
  int parts = 0;
  size_t start = 0;
  for (;;) {
    size_t colon = duration.find(':', start);
    std::string part = duration.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // Nine digits at most, since 999999999 still fits a 32-bit int and ten digits may not.
    if (part.empty() || part.size() > 9) return false;
    // The cast is needed because isdigit is undefined for negative values, which a plain char can
    // hold for bytes outside ASCII.
    for (char c : part)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    ++parts;
    // Leaves only after the last part has been checked and counted: "01:02:03" has two colons but
    // three parts.
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return parts == 3;
}

// An empty result means only that the reader refused the text. A chapter with problems is returned
// too, so callers must go by the report to know whether it passed.
std::optional<MessageModel> LintChapter(LintReport& report, const std::string& relativePath, const std::string& chapterName,
                                        const std::string& text, const ChapterLintContext& context) {
  MessageModel model;
  std::string error;
  if (!ReadMessageModel(text, model, error, relativePath)) {
    // The reader's error is the only problem added for such a chapter: there is no complete model
    // to walk.
    LintProblem p = ReaderProblem(relativePath, relativePath, error);
    report.Add(p.file, p.where, p.message);
    return std::nullopt;
  }
  ChapterChecker(report, relativePath, model, context).Check(chapterName);
  // Works on the text because the model holds no trace of members the reader passed over.
  CheckChapterFields(report, relativePath, text);
  return model;
}

}  // namespace solvane::story
