#pragma once
// Scenario scripts: one command a line, `#` starts a comment. Parsing only — see runner.h
// for what each command does.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::automation {

enum class Op {
  Wait,            // wait SECONDS
  WaitWindow,      // wait-window NAME [TIMEOUT]
  WaitText,        // wait-text PATH TEXT [TIMEOUT]   (TIMEOUT only when TEXT is quoted)
  WaitActive,      // wait-active PATH [TIMEOUT]
  Click,           // click PATH
  Drag,            // drag PATH DX DY [SECONDS]
  Type,            // type PATH TEXT
  Key,             // key [ctrl+][shift+][alt+]NAME
  Preedit,         // preedit TEXT          (an input method's pre-edit in the focused field)
  Commit,          // commit TEXT           (an input method's commit into the focused field)
  Clipboard,       // clipboard TEXT        (puts TEXT on the system clipboard)
  ExpectClipboard, // expect-clipboard TEXT
  RightClick,      // right-click PATH      (a secondary click: a context menu)
  ExpectFocus,     // expect-focus PATH | expect-focus none
  ExpectText,      // expect-text PATH TEXT
  ExpectTextContains,
  ExpectActive,
  ExpectInactive,
  ExpectWindow,
  ExpectNoWindow,
  Screenshot,      // screenshot FILE
  Dump,            // dump FILE
  Clock,           // clock +HOURS
  Restart,         // restart
  Press,           // press PATH            (holds the pointer down at the node's centre)
  Move,            // move DX DY [SECONDS]  (moves the held pointer)
  Release,         // release               (lets the held pointer go)
  Scroll,          // scroll PATH DY        (a wheel turn over the node)
  SetText,         // set-text PATH TEXT
  ClearText,       // clear-text PATH
  WaitNoWindow,    // wait-no-window NAME [TIMEOUT]
  WaitPicture,     // wait-picture PATH [TIMEOUT]
  Background,      // background
  Foreground,      // foreground
  Config,          // config KEY VALUE
  Server,          // server stop | server start
  Relaunch,        // relaunch  (clean quit, then a new process)
  Kill,            // kill      (abrupt end without saving, then a new process)
  WaitLoaded,      // wait-loaded [TIMEOUT]  (no picture or text load in flight)
  EditFile,        // edit-file PATH "OLD" "NEW"  (in the folder scenarios may edit: file_edits.h)
  Check,           // a layout check of overlap_check.h: path = its name, text = its arguments
};

// wait-loaded's default time-out, seconds (engine and real, as every time-out).
constexpr double kWaitLoadedTimeout = 30;
// Frames in a row with nothing loading before wait-loaded holds (a load that leads to the
// next, one frame later, is not taken for the end).
constexpr int kLoadedSettleFrames = 10;

struct Command {
  Op op = Op::Wait;
  int line = 0;             // 1-based line number in the script
  std::string source;       // the line as written (trimmed)
  std::string path;         // PATH or NAME or FILE; KEY for config; stop/start for server
  std::string text;         // TEXT (quotes removed); VALUE for config; OLD for edit-file
  std::string replacement;  // NEW for edit-file
  double seconds = 0;       // wait SECONDS, drag duration, clock hours
  double timeout = 10;      // wait-* time-out, engine seconds
  float dx = 0, dy = 0;     // drag, move and scroll distances in reference-canvas units
  bool ctrl = false, shift = false, alt = false;  // key modifiers
};

struct ParseError {
  int line = 0;
  std::string source;
  std::string message;
};

struct Script {
  std::vector<Command> commands;
};

// Parses a whole script. On the first bad line returns that line's error.
struct ParseResult {
  std::optional<Script> script;
  std::optional<ParseError> error;
};
ParseResult ParseScript(std::string_view text);

// Removes one pair of surrounding double quotes, if present.
std::string Unquote(std::string_view s);

}  // namespace engine::automation
