/*
 * Turns the argument list into AppOptions in one pass from left to right. Values may follow an
 * option or be attached with "=", and two local helpers fetch and check them. The first error ends
 * parsing and leaves `options` empty, so a caller gets either a full set or a message. When an
 * option is repeated, the last one wins.
 */
#include "engine/app/options.h"

#include <cstdlib>
#include <string_view>

namespace engine {

std::string AppUsage() {
  return "usage: solvane [--headless] [--data DIR] [--server URL] [--script FILE] [--device NAME]\n"
         "               [--scale F] [--device-id ID] [--speed N] [--screenshot-on-exit FILE]\n"
         "               [--config FILE] [--seed N] [--from-notification[=ID]] [--list-notifications]\n";
}

ParsedOptions ParseAppOptions(int argc, const char* const* argv) {
  ParsedOptions out;
  AppOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string inlineValue;
    bool hasInline = false;
    if (arg.starts_with("--")) {
      // Splits at the first "=" only, so "--data=a=b" gives the value "a=b". Short options such as
      // "-h" are not split.
      if (size_t eq = arg.find('='); eq != std::string_view::npos) {
        inlineValue = std::string(arg.substr(eq + 1));
        arg = arg.substr(0, eq);
        hasInline = true;
      }
    }
    // An attached value is used even when empty. Otherwise the next argument is consumed, whatever
    // it looks like, by advancing the loop's own index.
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
      // The whole text must be a number, so "2x" is refused. Writing the test as !(v >= min) also
      // refuses NaN, which fails every comparison.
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
      // The id is read only from the attached form, because this option may stand alone and must
      // not swallow the next argument. Without one the id stays 0.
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
    else if (arg == "--scale") {
      double s = 0;
      if (!number(s, 0.05)) return out;
      o.scale = static_cast<float>(s);
    } else if (arg == "--speed") {
      if (!number(o.speed, 0.01)) return out;
    } else if (arg == "--seed") {
      double s = 0;
      if (!number(s, 0)) return out;
      // The minimum of 0 keeps negative values out of the unsigned conversion. A fraction is cut
      // off, so 7.9 seeds with 7.
      o.seed = static_cast<unsigned long long>(s);
    } else {
      // Quotes the raw argument, since `arg` may have lost its "=value" part.
      out.error = "unknown option '" + std::string(argv[i]) + "'";
      return out;
    }
  }
  out.options = o;
  return out;
}

}  // namespace engine
