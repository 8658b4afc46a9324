/*
 * Turns the command line into AppOptions in one pass from left to right that stops at the first
 * error, and builds the command line of a follow-up process. The parser stores the raw arguments
 * next to the parsed values, and ContinuationArguments copies that raw list instead of writing the
 * parsed fields back out as text. What it appends must therefore be readable by ParseAppOptions
 * again. A repeated option with a value overwrites the earlier one, while --set pairs add up in
 * order.
 */
#include "engine/app/options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace engine {

std::string AppUsage() {
  return "usage: solvane [--headless] [--data DIR] [--server URL] [--script FILE] [--device NAME]\n"
         "               [--scale F] [--device-id ID] [--speed N] [--screenshot-on-exit FILE]\n"
         "               [--config FILE] [--seed N] [--from-notification[=ID]] [--list-notifications]\n"
         "               [--set KEY=VALUE]... [--download-rate BYTES_PER_SECOND] [--server-control PROGRAM]\n"
         "               [--script-from LINE] [--clock-shift HOURS] [--open CHARACTER[:CHAPTER[:ENTRY]]]\n"
         "               [--server-data DIR]\n";
}

// Only the first two colons split: "Mia:2:a:b" gives character "Mia", chapter "2" and entry "a:b".
// Without a colon the whole text is the character and the other two stay empty.
std::optional<OpenTarget> ParseOpenTarget(const std::string& text, std::string& error) {
  OpenTarget target;
  const size_t first = text.find(':');
  target.character = text.substr(0, first);
  if (first != std::string::npos) {
    const size_t second = text.find(':', first + 1);
    target.chapter = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) target.entry = text.substr(second + 1);
  }
  if (target.character.empty()) {
    error = "--open takes CHARACTER[:CHAPTER[:ENTRY]], not '" + text + "': the character is missing";
    return std::nullopt;
  }
  // "Mia::3" is refused here, while "Mia:" and "Mia::" pass and mean the same as "Mia".
  if (target.chapter.empty() && !target.entry.empty()) {
    error = "--open '" + text + "': an entry needs its chapter (CHARACTER:CHAPTER:ENTRY)";
    return std::nullopt;
  }
  return target;
}

// The options are stored in the result only after the whole loop has passed, so each early return
// carries an error and no half-filled options.
ParsedOptions ParseAppOptions(int argc, const char* const* argv) {
  ParsedOptions out;
  AppOptions o;
  for (int i = 0; i < argc; ++i) o.arguments.emplace_back(argv[i]);
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string inlineValue;
    bool hasInline = false;
    if (arg.starts_with("--")) {
      // Splits at the first '=' only, so "--set=a=b" becomes the option "--set" with the value
      // "a=b".
      if (size_t eq = arg.find('='); eq != std::string_view::npos) {
        inlineValue = std::string(arg.substr(eq + 1));
        arg = arg.substr(0, eq);
        hasInline = true;
      }
    }
    // Fetches the option's value from behind its '=' or else from the next argument, which it
    // consumes by advancing the loop's i. "--data=" counts as a value, an empty one; only a
    // missing next argument is an error.
    auto value = [&](std::string& into) -> bool {
      if (hasInline) {
        into = inlineValue;
        return true;
      }
      if (i + 1 >= argc) {
        out.error = std::string(arg) + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    auto number = [&](double& into, double min) -> bool {
      std::string text;
      if (!value(text)) return false;
      char* end = nullptr;
      double v = std::strtod(text.c_str(), &end);
      // strtod stops at the first character it cannot use, so "2x" leaves end on the 'x' and
      // fails. Empty text needs its own test because end then already points at the terminator.
      // The negated comparison also turns away NaN, which v < min would let through.
      if (text.empty() || *end != '\0' || !(v >= min)) {
        out.error = std::string(arg) + " takes a number of at least " + std::to_string(min) + ", not '" + text + "'";
        return false;
      }
      into = v;
      return true;
    };
    if (arg == "--headless") o.headless = true;
    else if (arg == "--list-notifications") o.listNotifications = true;
    else if (arg == "--from-notification") {
      o.fromNotification = true;
      // The id is read only from the "=ID" form. The bare option is valid by itself, so it must
      // not swallow the argument after it.
      if (hasInline) o.notificationId = std::atoi(inlineValue.c_str());
    }
    else if (arg == "--help" || arg == "-h") o.help = true;
    else if (arg == "--data") { if (!value(o.dataDir)) return out; }
    else if (arg == "--server") { if (!value(o.serverUrl)) return out; }
    else if (arg == "--script") { if (!value(o.scriptPath)) return out; }
    else if (arg == "--device") { if (!value(o.device)) return out; }
    else if (arg == "--device-id") { if (!value(o.deviceId)) return out; }
    else if (arg == "--screenshot-on-exit") { if (!value(o.screenshotOnExit)) return out; }
    else if (arg == "--config") { if (!value(o.configPath)) return out; }
    else if (arg == "--server-control") { if (!value(o.serverControl)) return out; }
    else if (arg == "--server-data") { if (!value(o.serverDataDir)) return out; }
    else if (arg == "--open") {
      std::string text;
      if (!value(text)) return out;
      o.open = ParseOpenTarget(text, out.error);
      if (!o.open) return out;
    }
    else if (arg == "--set") {
      std::string pair;
      if (!value(pair)) return out;
      size_t eq = pair.find('=');
      // The key must not be empty but the value may be: "a=" sets a to empty text, and "a=b=c"
      // sets a to "b=c".
      if (eq == 0 || eq == std::string::npos) {
        out.error = "--set takes KEY=VALUE, not '" + pair + "'";
        return out;
      }
      o.settings.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    } else if (arg == "--download-rate") {
      if (!number(o.downloadRate, 1)) return out;
    } else if (arg == "--clock-shift") {
      if (!number(o.clockShiftHours, 0)) return out;
    } else if (arg == "--script-from") {
      double line = 0;
      if (!number(line, 1)) return out;
      o.scriptFrom = static_cast<int>(line);
    }
    else if (arg == "--scale") {
      double s = 0;
      if (!number(s, 0.05)) return out;
      o.scale = static_cast<float>(s);
    } else if (arg == "--speed") {
      if (!number(o.speed, 0.01)) return out;
    } else if (arg == "--seed") {
      double s = 0;
      if (!number(s, 0)) return out;
      o.seed = static_cast<unsigned long long>(s);
    } else {
      // Quotes argv[i] because arg may have lost its "=value" part by now.
      out.error = "unknown option '" + std::string(argv[i]) + "'";
      return out;
    }
  }
  out.options = o;
  return out;
}

std::vector<std::string> ContinuationArguments(const AppOptions& options, int fromLine, double clockShiftHours,
                                               const std::vector<std::pair<std::string, std::string>>& config) {
  std::vector<std::string> args;
  const auto& in = options.arguments;
  for (size_t i = 0; i < in.size(); ++i) {
    std::string_view a = in[i];
    // Index 0 is the program name and is kept whatever it says. The two-argument form loses its
    // value as well, while the "=" form below is a single argument.
    if (i > 0 && (a == "--script-from" || a == "--clock-shift")) {
      ++i;  // and its value
      continue;
    }
    if (i > 0 && (a.starts_with("--script-from=") || a.starts_with("--clock-shift="))) continue;
    args.emplace_back(a);
  }
  args.push_back("--script-from");
  args.push_back(std::to_string(fromLine));
  // The total replaces the dropped option: a process started with 24 hours that continues with 1.5
  // more passes on 25.5. A total of zero is left out, since that is the parser's default.
  double shift = options.clockShiftHours + clockShiftHours;
  if (shift > 0) {
    char text[64];
    // 17 significant digits let strtod read back exactly the same double, so repeated relaunches
    // do not drift.
    std::snprintf(text, sizeof text, "%.17g", shift);
    args.push_back("--clock-shift");
    args.push_back(text);
  }
  // These come after any --set among the copied arguments, and the parser keeps that order in its
  // settings list.
  for (const auto& [key, value] : config) {
    args.push_back("--set");
    args.push_back(key + "=" + value);
  }
  return args;
}

}  // namespace engine
