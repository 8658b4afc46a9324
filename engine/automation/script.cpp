/*
 * Turns the text of a scenario into a list of commands, one for each line that is neither blank
 * nor a comment. ParseScript cuts out a line, NextWord takes the command name off its front, and a
 * table maps that name to an Op whose case reads the arguments from the same shrinking view. A
 * name absent from the table may still be a layout check. The first bad line ends the parse, so
 * the caller gets either a whole script or one error. The views point into the caller's text, but
 * each Command holds its own copies and can outlive it.
 */
#include "engine/automation/script.h"

#include <charconv>
#include <cstdlib>
#include <cctype>
#include <map>

#include "engine/automation/overlap_check.h"

namespace engine::automation {
namespace {

// Carriage returns go too, so a script with CRLF line ends parses like one with LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits off the first whitespace-separated word.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: std::tolower is undefined for negative values other than EOF, which a plain
  // char can give for non-ASCII bytes.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Returns the first word and shortens `rest` to what follows, trimmed at both ends, so callers can
// test `rest.empty()` to learn whether arguments remain. From `drag A/B 10 0` it returns `drag`
// and leaves `A/B 10 0`; an empty `rest` gives an empty word.
std::string_view NextWord(std::string_view& rest) {
  rest = Trim(rest);
  size_t end = rest.find_first_of(" \t");
  std::string_view w = rest.substr(0, end);
  // Without a separator `end` is npos, and substr(npos) would throw, hence the separate case.
  rest = end == std::string_view::npos ? std::string_view{} : Trim(rest.substr(end));
  return w;
}

std::optional<double> Number(std::string_view s) {
  // For an empty string strtod leaves `end` at the start, which is also the string's end, so
  // without this test a missing number would read as 0.
  if (s.empty()) return std::nullopt;
  // strtod needs a terminating null, which a view into the middle of a line does not have.
  std::string tmp(s);
  char* end = nullptr;
  double v = std::strtod(tmp.c_str(), &end);
  // The whole word has to be used up: `1.5` passes, `1.5s` does not.
  if (end != tmp.c_str() + tmp.size()) return std::nullopt;
  return v;
}

// The rest of a line as an optional last number of seconds (a drag's or a move's duration):
// `fallback` when the rest is empty, nothing when it is not one non-negative number.
std::optional<double> OptionalSeconds(std::string_view rest, double fallback) {
  if (Trim(rest).empty()) return fallback;
  auto s = Number(NextWord(rest));
  // `0.5` gives 0.5; `-1`, `fast` and `0.5 x` give nothing, and the caller reports the line.
  if (!s || *s < 0 || !Trim(rest).empty()) return std::nullopt;
  return s;
}

// "TEXT" or "TEXT" TIMEOUT: a trailing number after a quoted text is the time-out.
void SplitTextAndTimeout(std::string_view rest, Command& c) {
  rest = Trim(rest);
  if (rest.size() >= 2 && rest.front() == '"') {
    // The last quote counts as the closing one, so quotes inside the text survive: `"say "hi"" 2`
    // gives the text `say "hi"` and a time-out of 2.
    size_t close = rest.rfind('"');
    if (close > 0) {
      std::string_view after = Trim(rest.substr(close + 1));
      if (auto t = Number(after); t && !after.empty()) {
        c.text = std::string(rest.substr(1, close - 1));
        c.timeout = *t;
        return;
      }
    }
  }
  // Without a number after a closing quote, the whole rest is the text and the time-out keeps its
  // default. Unquoted `Ready 5` stays `Ready 5`, since the 5 could belong to the text.
  c.text = Unquote(rest);
}

}  // namespace

std::string Unquote(std::string_view s) {
  s = Trim(s);
  // A lone quote is too short to be a pair and stays. Backslashes are not escapes here, unlike in
  // NextQuoted.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return std::string(s);
}

// A "..." text at the front of `rest`, in which \" stands for a quote and \\ for a
// backslash; std::nullopt when `rest` does not start with one or it is not closed.
std::optional<std::string> NextQuoted(std::string_view& rest) {
  rest = Trim(rest);
  if (rest.empty() || rest.front() != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i < rest.size(); ++i) {
    char ch = rest[i];
    // A backslash before any other character is kept as written.
    if (ch == '\\' && i + 1 < rest.size() && (rest[i + 1] == '"' || rest[i + 1] == '\\')) {
      out += rest[++i];
    } else if (ch == '"') {
      // On success `rest` moves past the closing quote, so a second call can read the next text;
      // on failure it is only trimmed.
      rest = Trim(rest.substr(i + 1));
      return out;
    } else {
      out += ch;
    }
  }
  return std::nullopt;
}

ParseResult ParseScript(std::string_view text) {
  static const std::map<std::string_view, Op> kOps = {
      {"wait", Op::Wait},
      {"wait-window", Op::WaitWindow},
      {"wait-text", Op::WaitText},
      {"wait-active", Op::WaitActive},
      {"click", Op::Click},
      {"drag", Op::Drag},
      {"type", Op::Type},
      {"key", Op::Key},
      {"preedit", Op::Preedit},
      {"commit", Op::Commit},
      {"clipboard", Op::Clipboard},
      {"expect-clipboard", Op::ExpectClipboard},
      {"right-click", Op::RightClick},
      {"expect-focus", Op::ExpectFocus},
      {"expect-text", Op::ExpectText},
      {"expect-text-contains", Op::ExpectTextContains},
      {"expect-active", Op::ExpectActive},
      {"expect-inactive", Op::ExpectInactive},
      {"expect-window", Op::ExpectWindow},
      {"expect-no-window", Op::ExpectNoWindow},
      {"screenshot", Op::Screenshot},
      {"dump", Op::Dump},
      {"clock", Op::Clock},
      {"restart", Op::Restart},
      {"press", Op::Press},
      {"move", Op::Move},
      {"release", Op::Release},
      {"scroll", Op::Scroll},
      {"set-text", Op::SetText},
      {"clear-text", Op::ClearText},
      {"wait-no-window", Op::WaitNoWindow},
      {"wait-picture", Op::WaitPicture},
      {"background", Op::Background},
      {"foreground", Op::Foreground},
      {"config", Op::Config},
      {"server", Op::Server},
      {"relaunch", Op::Relaunch},
      {"kill", Op::Kill},
      {"wait-loaded", Op::WaitLoaded},
      {"edit-file", Op::EditFile},
  };
  ParseResult result;
  Script script;
  int lineNo = 0;
  size_t pos = 0;
  // The last line has no newline after it and sets `pos` past text.size(), which ends the loop.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    std::string_view line = Trim(raw);
    // Skipped lines are already counted, so line numbers match the text. A `#` further along a
    // line is part of an argument.
    if (line.empty() || line.front() == '#') continue;
    Command c;
    c.line = lineNo;
    c.source = std::string(line);
    std::string_view rest = line;
    std::string_view word = NextWord(rest);
    // Stores the error in `result`, whose script is still unset, and returns a copy, which the
    // caller must return at once to stop the parse.
    auto fail = [&](std::string msg) {
      result.error = ParseError{lineNo, c.source, std::move(msg)};
      return result;
    };
    auto it = kOps.find(word);
    // The table is asked first, so its commands win over a check of the same name.
    if (it == kOps.end() && IsCheckCommand(word)) {
      if (auto error = ParseCheck(word, rest)) return fail(*error);
      c.op = Op::Check, c.path = std::string(word), c.text = std::string(rest);
      script.commands.push_back(std::move(c));
      continue;
    }
    if (it == kOps.end()) return fail("unknown command '" + std::string(word) + "'");
    c.op = it->second;
    switch (c.op) {
      case Op::Wait: {
        auto s = Number(NextWord(rest));
        if (!s || *s < 0 || !rest.empty()) return fail("expected: wait SECONDS");
        c.seconds = *s;
        break;
      }
      case Op::WaitWindow:
      case Op::WaitNoWindow:
      case Op::WaitPicture:
      case Op::WaitActive: {
        c.path = std::string(NextWord(rest));
        if (c.path.empty()) return fail("expected a window name or path");
        if (!rest.empty()) {
          auto t = Number(NextWord(rest));
          if (!t || !rest.empty()) return fail("expected an optional TIMEOUT in seconds");
          c.timeout = *t;
        }
        break;
      }
      case Op::WaitText:
      case Op::ExpectText:
      case Op::ExpectTextContains:
      case Op::SetText:
      case Op::Type: {
        c.path = std::string(NextWord(rest));
        if (c.path.empty()) return fail("expected PATH TEXT");
        if (c.op == Op::WaitText) SplitTextAndTimeout(rest, c);
        else c.text = Unquote(rest);
        break;
      }
      case Op::Preedit:
      case Op::Commit:
      case Op::Clipboard:
      case Op::ExpectClipboard:
        c.text = Unquote(rest);
        // An empty text is an error for commit alone; the other three accept it.
        if (c.op == Op::Commit && c.text.empty()) return fail("expected: commit TEXT");
        break;
      case Op::Key: {
        std::string_view name = NextWord(rest);
        if (name.empty() || !rest.empty()) return fail("expected: key [ctrl+][shift+][alt+]NAME");
        // Modifier prefixes, in any order and case; what is left is the key's name.
        for (bool more = true; more;) {
          more = false;
          // Passes repeat until none strips a prefix. `Shift+Ctrl+A` loses `Shift+` in the first
          // pass and `Ctrl+` in the second, leaving `A`. The strict size test keeps the name from
          // becoming empty.
          for (auto [prefix, flag] : {std::pair{std::string_view("ctrl+"), &c.ctrl}, std::pair{std::string_view("shift+"), &c.shift},
                                      std::pair{std::string_view("alt+"), &c.alt}}) {
            if (name.size() > prefix.size() && EqualsNoCase(name.substr(0, prefix.size()), prefix)) {
              *flag = true;
              name.remove_prefix(prefix.size());
              more = true;
            }
          }
        }
        c.path = std::string(name);
        break;
      }
      case Op::Click:
      case Op::RightClick:
      case Op::ExpectFocus:
      case Op::Press:
      case Op::ClearText:
      case Op::ExpectActive:
      case Op::ExpectInactive:
      case Op::ExpectWindow:
      case Op::ExpectNoWindow:
      case Op::Screenshot:
      case Op::Dump: {
        // File names take the whole rest of the line and may contain spaces; the other arguments
        // are a single word.
        c.path = c.op == Op::Screenshot || c.op == Op::Dump ? Unquote(rest) : std::string(NextWord(rest));
        if (c.op != Op::Screenshot && c.op != Op::Dump && !rest.empty()) return fail("unexpected text after the argument");
        if (c.path.empty()) return fail("missing argument");
        break;
      }
      case Op::Drag: {
        c.path = std::string(NextWord(rest));
        auto dx = Number(NextWord(rest));
        auto dy = Number(NextWord(rest));
        if (c.path.empty() || !dx || !dy) return fail("expected: drag PATH DX DY [SECONDS]");
        c.dx = static_cast<float>(*dx);
        c.dy = static_cast<float>(*dy);
        if (auto s = OptionalSeconds(rest, 0.3)) {
          c.seconds = *s;
        } else {
          return fail("expected an optional SECONDS");
        }
        break;
      }
      case Op::Clock: {
        std::string_view arg = NextWord(rest);
        if (arg.empty() || arg.front() != '+' || !rest.empty()) return fail("expected: clock +HOURS");
        auto h = Number(arg.substr(1));
        // The `+` is cut off before parsing, so `+2` gives 2, while `+-1` parses as -1 and is
        // refused here.
        if (!h || *h < 0) return fail("expected: clock +HOURS");
        c.seconds = *h;
        break;
      }
      case Op::WaitLoaded:
        // Replaces the Command default, which is shorter, before an explicit time-out can override
        // it.
        c.timeout = kWaitLoadedTimeout;
        if (!rest.empty()) {
          auto t = Number(NextWord(rest));
          if (!t || *t < 0 || !rest.empty()) return fail("expected: wait-loaded [TIMEOUT]");
          c.timeout = *t;
        }
        break;
      case Op::Restart:
      case Op::Release:
      case Op::Background:
      case Op::Foreground:
      case Op::Relaunch:
      case Op::Kill:
        if (!rest.empty()) return fail(std::string(word) + " takes no argument");
        break;
      case Op::Move: {
        // Only the numbers are checked here, not whether an earlier line holds the pointer with
        // `press`.
        auto dx = Number(NextWord(rest));
        auto dy = Number(NextWord(rest));
        if (!dx || !dy) return fail("expected: move DX DY [SECONDS]");
        c.dx = static_cast<float>(*dx);
        c.dy = static_cast<float>(*dy);
        if (auto s = OptionalSeconds(rest, 0.3)) {
          c.seconds = *s;
        } else {
          return fail("expected an optional SECONDS");
        }
        break;
      }
      case Op::Scroll: {
        c.path = std::string(NextWord(rest));
        auto dy = Number(NextWord(rest));
        if (c.path.empty() || !dy || !rest.empty()) return fail("expected: scroll PATH DY");
        c.dy = static_cast<float>(*dy);
        break;
      }
      case Op::Config: {
        c.path = std::string(NextWord(rest));
        // The test is on the raw rest, so an empty value can be given as `""`, while leaving it
        // out is an error.
        if (c.path.empty() || rest.empty()) return fail("expected: config KEY VALUE");
        c.text = Unquote(rest);
        break;
      }
      case Op::EditFile: {
        c.path = std::string(NextWord(rest));
        // The two calls must stay in this order, as each takes its text off the front of `rest`.
        // NEW may be empty, OLD may not.
        auto old = NextQuoted(rest);
        auto replacement = NextQuoted(rest);
        if (c.path.empty() || !old || old->empty() || !replacement || !rest.empty())
          return fail("expected: edit-file PATH \"OLD\" \"NEW\" (OLD not empty; \\\" for a quote)");
        c.text = *old, c.replacement = *replacement;
        break;
      }
      case Op::Server: {
        c.path = std::string(NextWord(rest));
        if ((c.path != "stop" && c.path != "start") || !rest.empty()) return fail("expected: server stop | server start");
        break;
      }
      case Op::Check:
        break;
    }
    script.commands.push_back(std::move(c));
  }
  // Set only after the last line has parsed, so a failed parse carries no partial script. A text
  // with no commands gives an empty script, not an error.
  result.script = std::move(script);
  return result;
}

}  // namespace engine::automation
