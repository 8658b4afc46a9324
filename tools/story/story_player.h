#pragma once
// `solvane-story play CHARACTER`: plays a scripted character's story in the terminal with the
// app's own story runner (MessageHandler) on the app's frame loop, standing in for the chat
// screen and the date window:
//  - lines are printed as they join the history, with the speaker's name; photos as
//    "[photo NAME]", emoji as ":key:";
//  - choices are numbered and read from the input, one number a line; priced ones show their
//    price (the player's gems are not counted here) and grant their favor;
//  - a line with two reactions offers them as "react: 1) … 2) …"; a number picks one, an
//    empty line passes;
//  - a date opens with a header and plays line by line; its background changes are printed
//    as scene lines;
//  - an offline entry sends the character away for the app's 20 s.
// Engine time is advanced by the player: at real-time pace, or back to back with `fast`, so
// the typing pauses and the offline wait take no time.
//
// Each run starts the story from its beginning, or from the chapter and entry asked for, in a
// fresh data folder that is removed afterwards. Play ends at the story's end or when the
// input ends.
#include <csignal>
#include <iosfwd>
#include <string>

namespace solvane::story {

struct PlayOptions {
  std::string packageDir = "content/package";
  std::string character;
  std::string playerName = "Player";  // fills "[username]" and names the player's lines
  bool fast = false;
  // Where to start: a chapter by its number in Chapters (1 is the first) or its name, and an
  // entry of it by its "order" label. Empty: the beginning.
  std::string startChapter;
  std::string startEntry;
  // At the end, print the engine time the story took: the runner's pauses and offline waits
  // (in fast mode the player's answers take none).
  bool timing = false;
  bool echoInput = true;  // writes each answer after its prompt, so a piped-in run reads well
  // Set (by a signal handler) to end the play early; its data folder is still removed.
  const volatile std::sig_atomic_t* interrupted = nullptr;
};

// Returns the exit status: 0 at the story's end or the end of the input; 1 when the
// character cannot be played (unknown, an AI character, unreadable configuration) or the
// story stops by itself (a broken chapter); 130 when interrupted. Problems go to `err`.
int PlayStory(const PlayOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace solvane::story
