/*
 * Turns a scripted character's package data into a graph that adds up what a player reads, waits
 * for and may pay. LoadStoryGraph finds the character's record, refuses AI characters, parses the
 * chapters in order and hands them to BuildStoryGraph, which walks the entries and tracks which
 * nodes still lack a successor. AddMessage folds each message into its node, with WordCount giving
 * the words and ChatLineSeconds the time. ScriptedCharacters applies the same AI exclusion to a
 * whole package.
 */
#include "tools/story/story_graph.h"

#include <algorithm>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "client/characters/role_model.h"
#include "client/story/message_handler.h"
#include "client/story/message_manager.h"
#include "tools/story/package_files.h"

namespace solvane::story {

namespace {

// What reading one message adds to a node.
void AddMessage(StoryNode& node, const MessageBase& m, bool inDate, bool inStraightEntry) {
  const MsgOrderType kind = m.Kind();
  if (kind == MsgOrderType::None) return;
  // Only an empty "Waite" is dropped; one that carries a phrase goes on to be counted as a line
  // with its words.
  if (m.type == "Waite" && m.phrase.empty()) return;
  ++node.lines;
  node.words += WordCount(m.phrase);
  // A photo that gets this far has already been counted in `lines`, so it shows up in both totals.
  if (m.IsPhoto() && !inDate) {
    ++node.photos;
    // The runner prices every photo of a straight entry; a branch photo keeps its own price.
    // Unlocking a priced photo costs the chat the runner's photo price (the test suite pins
    // that the chat cell charges the same).
    const int price = inStraightEntry ? kStoryPhotoPrice : m.price;
    if (price > 0) node.extraGems += kStoryPhotoPrice;
  }
  // Two or more reactions mean a pick, and the player can take one of the first two, so the dearer
  // one is the most this line can cost. Prices 5, 15 and 30 add 15. A single reaction is simply
  // shown and adds no gems.
  if (!inDate && m.emojis && m.emojis->size() >= 2) {
    int dearest = 0;
    for (size_t k = 0; k < 2; ++k) dearest = std::max(dearest, (*m.emojis)[k].price);
    node.extraGems += dearest;
  }
  if (!inDate) node.pauseSeconds += ChatLineSeconds(m);
}

// Text wins over photos wherever it stands: the photo pass runs only when no message has a phrase,
// so a photo ahead of the first spoken line does not become the label. With neither, the label is
// empty.
std::string FirstLine(const std::vector<MessagePtr>& messages) {
  for (const auto& m : messages)
    if (m && !m->phrase.empty()) return m->phrase;
  for (const auto& m : messages)
    if (m && m->IsPhoto()) return "[photo " + m->photoId + "]";
  return "";
}

}  // namespace

double ChatLineSeconds(const MessageBase& message) {
  const MsgOrderType kind = message.Kind();
  double seconds = 0;
  // A player's line matches none of these branches and goes on with 0 seconds, so it can still
  // gain the reaction pause below. A character line with one reaction gives kPopWait +
  // kLaterNextMsg, with two reactions just kPopWait.
  if (kind == MsgOrderType::Mate) seconds += MessageHandler::kPopWait;
  else if (kind == MsgOrderType::Bubble || kind == MsgOrderType::Description) seconds += MessageHandler::kBubbleDelay;
  else if (kind != MsgOrderType::User) return 0;  // "Waite" and unknown kinds are passed over
  if (message.emojis && message.emojis->size() == 1) seconds += MessageHandler::kLaterNextMsg;
  return seconds;
}

int WordCount(const std::string& phrase) {
  std::string text = phrase;
  // A marker becomes a space, not nothing, so the words around it stay apart: "hi[emoji:x]there"
  // counts 2. The search resumes at that space. A marker without its closing bracket ends the loop
  // and is counted as ordinary text.
  for (size_t at = text.find("[emoji:"); at != std::string::npos; at = text.find("[emoji:", at)) {
    size_t end = text.find(']', at);
    if (end == std::string::npos) break;
    text.replace(at, end + 1 - at, " ");
  }
  std::istringstream words(text);
  int n = 0;
  for (std::string w; words >> w;) ++n;
  return n;
}

StoryGraph BuildStoryGraph(const std::string& character, std::vector<StoryChapter> chapters) {
  StoryGraph g;
  g.character = character;
  g.chapters = std::move(chapters);
  // Start, like End, keeps chapter and entry at -1; code that indexes the chapters by node must
  // check for that.
  g.nodes.push_back({StoryNode::Kind::Start});
  std::vector<int> open = {0};  // the nodes the next one follows
  // Nodes are referred to by index, not by reference, because push_back may move the whole vector.
  auto add = [&](StoryNode node) {
    const int id = static_cast<int>(g.nodes.size());
    g.nodes.push_back(std::move(node));
    return id;
  };
  // The target is added before it is linked, so its id is higher than those of its predecessors;
  // this keeps the edges pointing forward.
  auto link = [&](const std::vector<int>& from, int to) {
    for (int f : from) g.nodes[static_cast<size_t>(f)].next.push_back(to);
  };
  for (size_t c = 0; c < g.chapters.size(); ++c) {
    const MessageModel& model = g.chapters[c].model;
    const bool date = model.isDate;
    for (size_t e = 0; e < model.entries.size(); ++e) {
      const MessageEntry& entry = model.entries[e];
      StoryNode node;
      node.chapter = static_cast<int>(c);
      node.entry = static_cast<int>(e);
      switch (entry.Kind()) {
        case MsgOrderType::Straight: {
          node.kind = StoryNode::Kind::Lines;
          node.label = FirstLine(entry.messages);
          for (const auto& m : entry.messages)
            if (m) AddMessage(node, *m, date, true);
          const int id = add(std::move(node));
          link(open, id);
          open = {id};
          break;
        }
        case MsgOrderType::Variant: {
          node.kind = StoryNode::Kind::Choice;
          const int choice = add(std::move(node));
          link(open, choice);
          // From here `open` collects the options instead of the choice, so each branch leads into
          // the next entry. With Lines as node 1 and a choice as node 2 with options 3 and 4, the
          // edges are 2->3 and 2->4, then 3->5 and 4->5.
          open.clear();
          const size_t offered = date ? entry.variants.size() : std::min<size_t>(entry.variants.size(), 2);
          for (size_t v = 0; v < offered; ++v) {
            const MessageVariant& variant = entry.variants[v];
            StoryNode option;
            option.kind = StoryNode::Kind::Option;
            option.chapter = static_cast<int>(c);
            option.entry = static_cast<int>(e);
            option.option = static_cast<int>(v);
            option.label = variant.phrase;
            if (!date && variant.price > 0) option.choiceGems = variant.price;
            // The chosen line is the player's (in a date it is not repeated, but read as an option).
            MessageBase said;
            said.type = "User";
            said.phrase = variant.phrase;
            said.emojis = variant.emojis;
            AddMessage(option, said, date, false);
            // AddMessage has just counted the choice as a line. Resetting here, before the branch
            // is added, drops that line alone and keeps its words.
            if (date) option.lines = 0;
            for (const auto& m : variant.branch)
              if (m) AddMessage(option, *m, date, false);
            const int id = add(std::move(option));
            g.nodes[static_cast<size_t>(choice)].next.push_back(id);
            open.push_back(id);
          }
          if (open.empty()) open = {choice};  // a choice with nothing offered: the story stops here
          break;
        }
        case MsgOrderType::Offline: {
          node.kind = StoryNode::Kind::Offline;
          node.label = entry.duration;
          if (!date) node.pauseSeconds = MessageHandler::kOfflineSeconds;
          const int id = add(std::move(node));
          link(open, id);
          open = {id};
          break;
        }
        // Entries of other kinds carry no words, pauses or gems; they only hold their place in the
        // path under their raw type.
        default: {
          node.kind = StoryNode::Kind::Scene;
          node.label = entry.type;
          const int id = add(std::move(node));
          link(open, id);
          open = {id};
          break;
        }
      }
    }
  }
  // Without any entries `open` is still {0}, so Start leads straight to End.
  const int end = add({StoryNode::Kind::End});
  link(open, end);
  return g;
}

std::vector<std::string> ScriptedCharacters(const std::string& packageDir, std::string& error) {
  PackageFiles files = PackageFiles::Scan(packageDir);
  std::optional<std::string> text = files.ReadAddress("RoleConfig");
  if (!text) {
    error = "no config/RoleConfig.json in " + packageDir;
    return {};
  }
  std::vector<RoleModel> roles;
  if (!ReadRoleModelList(*text, roles, error, "RoleConfig")) return {};
  std::set<std::string> aiNames;  // a name GPTRoleConfig also holds ends up as the AI character
  // A missing or unreadable GPTRoleConfig just means no names are excluded; its error text goes to
  // `ignored` so that it does not reach the caller.
  if (std::optional<std::string> gptText = files.ReadAddress("GPTRoleConfig")) {
    GptRoleConfig gpt;
    std::string ignored;
    if (ReadGptRoleConfig(*gptText, gpt, ignored, "GPTRoleConfig"))
      for (const auto& r : gpt.roles) aiNames.insert(r.Name);
  }
  std::vector<std::string> names;
  for (const auto& r : roles)
    if (!r.IsAI() && !r.Name.empty() && !aiNames.count(r.Name)) names.push_back(r.Name);
  return names;
}

std::optional<StoryGraph> LoadStoryGraph(const std::string& packageDir, const std::string& character, std::string& error) {
  PackageFiles files = PackageFiles::Scan(packageDir);
  std::optional<std::string> text = files.ReadAddress("RoleConfig");
  if (!text) {
    error = "no config/RoleConfig.json in " + packageDir;
    return std::nullopt;
  }
  std::vector<RoleModel> roles;
  if (!ReadRoleModelList(*text, roles, error, "RoleConfig")) return std::nullopt;
  // Points into `roles`, which must stay unchanged while it is used. The loop does not stop at a
  // match, so with duplicate names the last record wins.
  const RoleModel* role = nullptr;
  for (const auto& r : roles)
    if (r.Name == character) role = &r;
  // A name GPTRoleConfig also holds ends up as the AI character.
  bool ai = role && role->IsAI();
  if (std::optional<std::string> gptText = files.ReadAddress("GPTRoleConfig")) {
    GptRoleConfig gpt;
    std::string ignored;
    if (ReadGptRoleConfig(*gptText, gpt, ignored, "GPTRoleConfig"))
      for (const auto& r : gpt.roles) ai = ai || r.Name == character;
  }
  // A name found only in GPTRoleConfig passes this test and gets the AI message below. After both
  // tests `role` cannot be null.
  if (!role && !ai) {
    error = fmt::format("no scripted character '{}' in RoleConfig", character);
    return std::nullopt;
  }
  if (ai) {
    error = fmt::format("'{}' is an AI character; it has no scripted story", character);
    return std::nullopt;
  }
  std::vector<StoryChapter> chapters;
  // One missing or unreadable chapter fails the whole load, so a caller does not get a graph with
  // a gap in it.
  for (const auto& name : role->Chapters) {
    std::optional<std::string> chapterText = files.ReadAddress(name);
    if (!chapterText) {
      error = fmt::format("no chapter '{}' in the package", name);
      return std::nullopt;
    }
    StoryChapter chapter{name, {}};
    const std::string path = files.PathOf(name).value_or(name);
    if (!ReadMessageModel(*chapterText, chapter.model, error, path)) return std::nullopt;
    chapters.push_back(std::move(chapter));
  }
  return BuildStoryGraph(character, std::move(chapters));
}

}  // namespace solvane::story
