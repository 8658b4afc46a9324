#pragma once
// The branch graph of a scripted character's story, as the runner walks it: chapters in
// `Chapters` order, each entry one node, a choice a node with one node per option offered
// (the first two in a chat chapter, every one in a date) that join again at the next entry.
// Every node carries what passing through it means for the player: the words and lines read,
// the runner's pauses and waits, and the gems it can cost. Edges only point forward, so the
// node order is a topological order.
#include <optional>
#include <string>
#include <vector>

#include "client/story/message_model.h"

namespace solvane::story {

struct StoryNode {
  enum class Kind { Start, Lines, Choice, Option, Offline, Scene, End };
  Kind kind = Kind::Lines;
  int chapter = -1;    // index into StoryGraph::chapters
  int entry = -1;      // entry index in the chapter
  int option = -1;     // Option: the variant's index
  std::string label;   // Lines: the first line; Option: the choice's text; Scene: the entry kind
  int words = 0;
  int lines = 0;
  int photos = 0;
  double pauseSeconds = 0;  // the runner's typing pauses and offline waits
  int choiceGems = 0;       // Option: the price of taking it
  int extraGems = 0;        // photo unlocks and the dearest pick of each reaction pair
  std::vector<int> next;
};

struct StoryChapter {
  std::string name;
  MessageModel model;
};

struct StoryGraph {
  std::string character;
  std::vector<StoryChapter> chapters;
  std::vector<StoryNode> nodes;  // nodes[0] is Start, the last is End
};

// The seconds the runner spends in chat mode on one line that joins the history: the typing
// pause before a character line or photo (MessageHandler::kPopWait), the delay of a thought or
// narration (kBubbleDelay), and the pause after a line with exactly one reaction
// (kLaterNextMsg). The player's own lines wait for the player, "Waite" is passed over, and a
// date runs at the player's taps: none of those add runner time.
double ChatLineSeconds(const MessageBase& message);

// Words of a phrase as read: whitespace-separated, emoji markers left out.
int WordCount(const std::string& phrase);

// Builds the graph of `chapters` (already read). Photos in straight entries are priced as
// the runner prices them; an unlock costs what the chat charges.
StoryGraph BuildStoryGraph(const std::string& character, std::vector<StoryChapter> chapters);

// Reads the character's record and chapters from a package folder with the app's readers.
// std::nullopt with `error` set when the character is unknown, an AI character, or a file
// does not read.
std::optional<StoryGraph> LoadStoryGraph(const std::string& packageDir, const std::string& character, std::string& error);

// The names of the scripted characters of a package, in RoleConfig order.
std::vector<std::string> ScriptedCharacters(const std::string& packageDir, std::string& error);

}  // namespace solvane::story
