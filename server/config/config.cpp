/*
 * Builds the server configuration from a file, the environment and command-line flags, and turns
 * it back into text for summaries, help and samples. One table, made by Keys(), gives each key its
 * help, setter and getter. All three sources pass their values through ApplySetting, which looks
 * the key up there, so checks and error wording are the same for each. LoadConfig sets the
 * precedence by applying the sources in turn, later ones overwriting earlier ones. A new setting
 * needs a config field and an entry in the table.
 */
#include "server/config/config.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/core/log.h"
#include "server/http/client_address.h"
#include "server/store/store.h"

// The process's environment, an array ended by a null pointer; POSIX leaves its declaration to the
// program.
extern char** environ;

namespace server {

namespace {

// Carriage returns count as space, so a file with CRLF line ends reads the same. Text of nothing
// but space gives an empty string.
std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// Being noreturn, it lets callers carry on without an else. A message reads: config a.conf:3: key
// "threads": 0 is outside 1..256.
[[noreturn]] void Bad(const std::string& source, const std::string& key, const std::string& why) {
  throw ConfigError(fmt::format("{}: key \"{}\": {}", source, key, why));
}

// Takes a decimal integer within lo..hi, both included. The whole text must be used up, so "12x"
// is refused; so are "+5" and an empty value, which from_chars does not match, and a number too
// big for int64_t, reported through `ec`.
int64_t ParseInt(const std::string& source, const std::string& key, const std::string& v, int64_t lo,
                 int64_t hi) {
  int64_t n = 0;
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || ptr != v.data() + v.size()) Bad(source, key, fmt::format("\"{}\" is not an integer", v));
  if (n < lo || n > hi) Bad(source, key, fmt::format("{} is outside {}..{}", n, lo, hi));
  return n;
}

double ParseNumber(const std::string& source, const std::string& key, const std::string& v) {
  // strtod sets errno on a range error but never clears it, so a value left from an earlier call
  // would refuse a good number.
  errno = 0;
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  if (v.empty() || end != v.c_str() + v.size() || errno != 0 || d < 0) {
    Bad(source, key, fmt::format("\"{}\" is not a non-negative number", v));
  }
  return d;
}

// Splits at commas, trims each item and skips empty ones: "5, 10,,20" gives 5, 10, 20, and empty
// text gives an empty list. Order and duplicates are kept, and one bad item throws away the whole
// list.
std::vector<int64_t> ParseIntList(const std::string& source, const std::string& key, const std::string& v) {
  std::vector<int64_t> out;
  size_t pos = 0;
  // With <= the empty tail after a last comma is visited too: for "5," the second round has pos 2,
  // finds an empty item and no comma, and ends.
  while (pos <= v.size()) {
    size_t comma = v.find(',', pos);
    std::string item = Trim(v.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    if (!item.empty()) out.push_back(ParseInt(source, key, item, 1, 1'000'000));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return out;
}

// One setting as files, the environment, flags and help texts see it. `set` must throw before it
// touches the field, so a refused value leaves the old one in place; `source` is there for the
// message.
struct Key {
  const char* name;
  const char* help;
  std::function<void(ServerConfig&, const std::string& value, const std::string& source)> set;
  // The value as the file would spell it (the sample configuration prints it).
  std::function<std::string(const ServerConfig&)> get;
};

// fmt prints the shortest text that reads back as the same double, so a value survives being
// written by SampleConfig and loaded again.
std::string NumberText(double d) { return fmt::format("{}", d); }

std::string IntListText(const std::vector<int64_t>& values) { return fmt::format("{}", fmt::join(values, ",")); }

// Makes the Key of an integer field. The range is checked in int64_t before the cast, so LO and HI
// must fit the field's own type. FIELD is pasted into the lambdas as text, which is why nested
// fields such as economy.ad_reward work.
#define INT_KEY(NAME, FIELD, LO, HI, HELP)                                                \
  Key {                                                                                   \
    NAME, HELP,                                                                           \
        [](ServerConfig& c, const std::string& v, const std::string& s) {                 \
          c.FIELD = static_cast<decltype(c.FIELD)>(ParseInt(s, NAME, v, LO, HI));         \
        },                                                                                \
        [](const ServerConfig& c) { return fmt::format("{}", c.FIELD); }                  \
  }
// Takes the text as it comes. An empty value is accepted too, and for keys such as content_root it
// brings back the derived default.
#define STR_KEY(NAME, FIELD, HELP)                                                          \
  Key {                                                                                     \
    NAME, HELP, [](ServerConfig& c, const std::string& v, const std::string&) { c.FIELD = v; }, \
        [](const ServerConfig& c) { return c.FIELD; }                                       \
  }
#define NUM_KEY(NAME, FIELD, HELP)                                                        \
  Key {                                                                                   \
    NAME, HELP, [](ServerConfig& c, const std::string& v, const std::string& s) {         \
      c.FIELD = ParseNumber(s, NAME, v);                                                  \
    },                                                                                    \
        [](const ServerConfig& c) { return NumberText(c.FIELD); }                         \
  }

// Built on first use and shared from then on. The order here is the order of the sample file and
// the help text. Names must be unique, since ApplySetting stops at the first match.
const std::vector<Key>& Keys() {
  static const std::vector<Key> kKeys = {
      Key{"listen", "HOST:PORT to listen on (port 0 picks a free one)",
          [](ServerConfig& c, const std::string& v, const std::string& s) {
            // The address is tried on a scratch config, so a bad one is reported against this key
            // and its source instead of surfacing later, when Start splits it.
            ServerConfig probe;
            probe.listen = v;
            try {
              probe.ListenHost();
              probe.ListenPort();
            } catch (const ConfigError& e) {
              Bad(s, "listen", e.what());
            }
            c.listen = v;
          },
          [](const ServerConfig& c) { return c.listen; }},
      STR_KEY("data", data_dir, "data folder (SQLite database, default content root)"),
      STR_KEY("content_root", content_root, "folder served as static content (default DATA/content)"),
      STR_KEY("web_root", web_root,
              "the web app's folder, served at / with cross-origin isolation (empty = none)"),
      STR_KEY("db", db, "database URL: sqlite:PATH or postgresql://... (default DATA/solvane.db)"),
      INT_KEY("threads", threads, 1, 256, "network threads"),
      INT_KEY("db_pool", db_pool, 1, 256, "PostgreSQL connections"),
      INT_KEY("sqlite_wal_limit", sqlite_wal_limit, 1 << 20, int64_t{1} << 40,
              "bytes the SQLite write-ahead log may hold before a checkpoint restarts it"),
      INT_KEY("body_limit", body_limit, 256, 64 << 20, "largest JSON request body in bytes"),
      INT_KEY("events_body_limit", events_body_limit, 256, 256 << 20, "largest analytics batch in bytes"),
      INT_KEY("max_events_per_batch", max_events_per_batch, 1, 1'000'000, "events in one analytics batch"),
      INT_KEY("read_timeout_ms", read_timeout_ms, 1, 3'600'000, "time to receive one request"),
      INT_KEY("idle_timeout_ms", idle_timeout_ms, 1, 3'600'000, "keep-alive idle time"),
      INT_KEY("write_timeout_ms", write_timeout_ms, 1, 3'600'000, "time to send one reply"),
      INT_KEY("shutdown_grace_ms", shutdown_grace_ms, 0, 3'600'000, "time requests in flight get at shutdown"),
      INT_KEY("first_request_timeout_ms", first_request_timeout_ms, 1, 3'600'000,
              "time a new connection has to send its first byte"),
      INT_KEY("max_connections", max_connections, 1, 10'000'000, "open connections in total"),
      INT_KEY("max_connections_per_address", max_connections_per_address, 0, 10'000'000,
              "open connections from one client address (0 = no cap)"),
      STR_KEY("tls_cert", tls_cert, "PEM certificate chain; with tls_key enables HTTPS"),
      STR_KEY("tls_key", tls_key, "PEM private key"),
      INT_KEY("welcome_gems", economy.welcome_gems, 0, 1'000'000, "balance of a new device"),
      INT_KEY("daily_reward", economy.daily_reward, 0, 1'000'000, "gems of a daily claim (doubled: twice)"),
      INT_KEY("ad_reward", economy.ad_reward, 0, 1'000'000, "gems per rewarded advert"),
      INT_KEY("ads_per_day", economy.ads_per_day, 0, 1'000, "rewarded adverts a local day"),
      Key{"gift_amounts", "comma-separated gains the app can earn outside rewards",
          [](ServerConfig& c, const std::string& v, const std::string& s) {
            c.economy.gift_amounts = ParseIntList(s, "gift_amounts", v);
          },
          [](const ServerConfig& c) { return IntListText(c.economy.gift_amounts); }},
      INT_KEY("gift_daily_cap", economy.gift_daily_cap, 0, 1'000'000'000, "gift gems a local day"),
      INT_KEY("pro_reply_cost", economy.pro_reply_cost, 0, 1'000, "gems per pro AI reply"),
      INT_KEY("lite_replies_per_gem", economy.lite_replies_per_gem, 1, 1'000, "lite AI replies per gem"),
      INT_KEY("new_accounts_per_address", economy.new_accounts_per_address, 0, 1'000'000'000,
              "new accounts one client address may make a UTC day (0 = no cap)"),
      INT_KEY("welcomes_per_address", economy.welcomes_per_address, 0, 1'000'000'000,
              "new accounts of one address a UTC day given the welcome balance (0 = no cap)"),
      INT_KEY("ai_replies_per_address", economy.ai_replies_per_address, 0, 1'000'000'000,
              "AI replies one client address may get a UTC day (0 = no cap)"),
      NUM_KEY("rate_limit_device", rate_limit_device, "requests a second per device (0 = off)"),
      NUM_KEY("rate_limit_device_burst", rate_limit_device_burst, "burst per device"),
      NUM_KEY("rate_limit_address", rate_limit_address, "requests a second per address (0 = off)"),
      NUM_KEY("rate_limit_address_burst", rate_limit_address_burst, "burst per address"),
      Key{"trusted_proxies",
          "reverse proxies whose X-Forwarded-For names the client: addresses and CIDR blocks, comma-separated",
          [](ServerConfig& c, const std::string& v, const std::string& s) {
            // Parsed only to find a bad entry now, with its source named; the text itself is what
            // is stored and handed to the HTTP server.
            try {
              TrustedProxies::Parse(v);
            } catch (const std::invalid_argument& e) {
              Bad(s, "trusted_proxies", e.what());
            }
            c.trusted_proxies = v;
          },
          [](const ServerConfig& c) { return c.trusted_proxies; }},
      STR_KEY("access_log", access_log, "off, stderr, stdout or a file path (reopened on SIGHUP)"),
      Key{"log_level", "debug, info, warning or error",
          [](ServerConfig& c, const std::string& v, const std::string& s) {
            if (v != "debug" && v != "info" && v != "warning" && v != "error") {
              Bad(s, "log_level", fmt::format("\"{}\" is not debug, info, warning or error", v));
            }
            c.log_level = v;
          },
          [](const ServerConfig& c) { return c.log_level; }},
      Key{"log_format", "text or json: how access and event log lines are written",
          [](ServerConfig& c, const std::string& v, const std::string& s) {
            if (v != "text" && v != "json") Bad(s, "log_format", fmt::format("\"{}\" is not text or json", v));
            c.log_format = v;
          },
          [](const ServerConfig& c) { return c.log_format; }},
      INT_KEY("events_retention_days", events_retention_days, 0, 36'500,
              "days analytics events are kept; older ones are purged hourly (0 = forever)"),
      STR_KEY("event_log", event_log, "stderr or a file path (reopened on SIGHUP)"),
      Key{"metrics_listen", "HOST:PORT that alone serves /metrics (empty: the main port serves it)",
          [](ServerConfig& c, const std::string& v, const std::string& s) {
            // Empty is a valid choice here, unlike for `listen`, so the address check is skipped
            // for it.
            if (!v.empty()) {
              ServerConfig probe;
              probe.listen = v;
              try {
                probe.ListenHost();
                probe.ListenPort();
              } catch (const ConfigError& e) {
                Bad(s, "metrics_listen", e.what());
              }
            }
            c.metrics_listen = v;
          },
          [](const ServerConfig& c) { return c.metrics_listen; }},
      Key{"ai_provider", "offline (the built-in character model) or openai",
          [](ServerConfig& c, const std::string& v, const std::string& s) {
            if (v != "offline" && v != "openai") Bad(s, "ai_provider", fmt::format("\"{}\" is not offline or openai", v));
            c.ai.provider = v;
          },
          [](const ServerConfig& c) { return c.ai.provider; }},
      Key{"ai_base_url", "OpenAI-compatible API root, e.g. http://127.0.0.1:8000/v1",
          [](ServerConfig& c, const std::string& v, const std::string& s) {
            // rfind from position 0 tests for a prefix. Empty passes, so a later source can clear
            // a URL set by an earlier one.
            if (!v.empty() && v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
              Bad(s, "ai_base_url", "must start with http:// or https://");
            }
            // Refused anywhere in the URL, the path included. SampleConfig redacts the `db` value
            // alone, so credentials in this one would be printed as they stand.
            if (v.find('@') != std::string::npos) Bad(s, "ai_base_url", "must not carry credentials; use ai_api_key_env");
            c.ai.base_url = v;
          },
          [](const ServerConfig& c) { return c.ai.base_url; }},
      STR_KEY("ai_api_key_env", ai.api_key_env, "environment variable holding the model server's API key"),
      STR_KEY("ai_model_pro", ai.model_pro, "model name for pro replies"),
      STR_KEY("ai_model_lite", ai.model_lite, "model name for lite replies (default: the pro model)"),
      INT_KEY("ai_timeout_ms", ai.timeout_ms, 100, 600'000, "time for one AI reply, a repair included"),
      INT_KEY("ai_max_tokens", ai.max_tokens, 16, 65'536, "ceiling of the reply budget the app asks for"),
      Key{"ai_json_mode", "auto, on or off: ask the model server for JSON output",
          [](ServerConfig& c, const std::string& v, const std::string& s) {
            if (v != "auto" && v != "on" && v != "off") Bad(s, "ai_json_mode", fmt::format("\"{}\" is not auto, on or off", v));
            c.ai.json_mode = v;
          },
          [](const ServerConfig& c) { return c.ai.json_mode; }},
      STR_KEY("voice_lines", ai.voice_lines, "folder of the built-in model's voice lines (default CONTENT_ROOT/voices)"),
      INT_KEY("chat_body_limit", ai.chat_body_limit, 1024, 64 << 20, "largest AI chat request body in bytes"),
      STR_KEY("tts_voices", speech.voices, "Speaker=voice pairs, comma-separated"),
      STR_KEY("tts_cache_dir", speech.cache_dir, "speech cache folder (default DATA/speech-cache)"),
      INT_KEY("tts_cache_bytes", speech.cache_bytes, 0, int64_t{1} << 40, "size cap of the speech cache"),
      INT_KEY("tts_max_text", speech.max_text, 1, 100'000, "longest line to speak, in bytes"),
      INT_KEY("tts_queue_limit", speech.queue_limit, 1, 100'000, "lines waiting for the speech thread"),
      INT_KEY("tts_queue_per_device", speech.queue_per_device, 0, 100'000,
              "lines one device may have waiting for speech (0 = no cap)"),
      INT_KEY("tts_queue_per_address", speech.queue_per_address, 0, 100'000,
              "lines one client address may have waiting for speech (0 = no cap)"),
      INT_KEY("tts_cache_bytes_per_device", speech.cache_bytes_per_device, 0, int64_t{1} << 40,
              "clip bytes one device may add to the speech cache a UTC day (0 = no cap)"),
      STR_KEY("espeak_data", speech.espeak_data, "espeak-ng data folder (default: the system's)"),
  };
  return kKeys;
}

#undef INT_KEY
#undef STR_KEY
#undef NUM_KEY

// rate_limit_device becomes SOLVANE_SERVER_RATE_LIMIT_DEVICE. The cast to unsigned char is needed
// because toupper is undefined for negative char values.
std::string EnvName(std::string_view key) {
  std::string out = "SOLVANE_SERVER_";
  for (char c : key) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Worked out at each call instead of being stored, so it follows data_dir whichever source sets
// that last.
std::string ServerConfig::ContentRoot() const {
  if (!content_root.empty()) return content_root;
  return (std::filesystem::path(data_dir) / "content").string();
}

// Builds on ContentRoot: with data_dir "/srv" and nothing else set the result is
// /srv/content/voices, and a changed content_root moves it along.
std::string ServerConfig::VoiceLinesDir() const {
  if (!ai.voice_lines.empty()) return ai.voice_lines;
  return (std::filesystem::path(ContentRoot()) / "voices").string();
}

std::string ServerConfig::SpeechCacheDir() const {
  if (!speech.cache_dir.empty()) return speech.cache_dir;
  return (std::filesystem::path(data_dir) / "speech-cache").string();
}

// Splits at the last colon so that IPv6 hosts work in brackets: "[::1]:8080" gives ::1. Throws
// ConfigError when there is no colon, nothing before it, or nothing between the brackets.
std::string ServerConfig::ListenHost() const {
  size_t colon = listen.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    throw ConfigError(fmt::format("listen \"{}\" is not HOST:PORT", listen));
  }
  std::string host = listen.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) throw ConfigError(fmt::format("listen \"{}\" has no host", listen));
  return host;
}

// Port 0 passes, as it asks for a free port; "80a" fails because `ptr` stops early, and 99999
// fails the range. A missing host is left to ListenHost, so ":80" gives 80 here.
int ServerConfig::ListenPort() const {
  size_t colon = listen.rfind(':');
  if (colon == std::string::npos) throw ConfigError(fmt::format("listen \"{}\" is not HOST:PORT", listen));
  std::string port = listen.substr(colon + 1);
  int n = -1;
  auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
  if (port.empty() || ec != std::errc() || ptr != port.data() + port.size() || n < 0 || n > 65535) {
    throw ConfigError(fmt::format("listen \"{}\": port must be 0..65535", listen));
  }
  return n;
}

// Keys are matched exactly, case included. An unknown one throws, so a misspelt key in a file ends
// the load instead of being passed over.
void ApplySetting(ServerConfig& config, const std::string& key, const std::string& value,
                  const std::string& source) {
  for (const Key& k : Keys()) {
    if (key == k.name) {
      k.set(config, value, source);
      return;
    }
  }
  throw ConfigError(fmt::format("{}: unknown key \"{}\"", source, key));
}

// Lines apply in order: for a key given twice the last one holds, and those before a faulty line
// have already changed `config` when it throws.
void ApplyConfigFile(ServerConfig& config, const std::string& path) {
  std::ifstream in(path);
  if (!in) throw ConfigError(fmt::format("config {}: cannot be read", path));
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string text = Trim(line);
    // A # starts a comment only at the beginning of a line; after a value it is part of that
    // value.
    if (text.empty() || text.front() == '#') continue;
    size_t eq = text.find('=');
    std::string source = fmt::format("config {}:{}", path, number);
    if (eq == std::string::npos) throw ConfigError(source + ": expected \"key = value\"");
    std::string key = Trim(text.substr(0, eq));
    std::string value = Trim(text.substr(eq + 1));
    // Quotes preserve spaces at the ends of a value, which Trim would have dropped. One outer pair
    // is removed; there are no escapes, so quotes further in stay.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    ApplySetting(config, key, value, source);
  }
}

void ApplyEnvironment(ServerConfig& config) {
  for (const Key& k : Keys()) {
    std::string name = EnvName(k.name);
    // A variable that is set but empty still counts as a value: it clears a text setting and is
    // refused for an integer one.
    if (const char* v = std::getenv(name.c_str())) {
      ApplySetting(config, k.name, v, "environment " + name);
    }
  }
  // A misspelt variable would silently change nothing: name it (a warning, since other
  // programs may share the prefix).
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    if (entry.rfind("SOLVANE_SERVER_", 0) != 0) continue;
    std::string name(entry.substr(0, entry.find('=')));
    bool known = false;
    for (const Key& k : Keys()) known = known || EnvName(k.name) == name;
    if (!known) engine::Log::Warning("environment {}: not a server setting; ignored", name);
  }
}

// Derived paths are shown resolved, both URLs go through RedactUrl, and TLS appears only as on or
// off. The second placeholder after ai_provider takes the model server's fields, or nothing when
// the provider is offline. Arguments must keep the order of the placeholders.
std::string DescribeConfig(const ServerConfig& c) {
  return fmt::format(
      "listen={} data={} content_root={} web_root={} db={} threads={} body_limit={} tls={} welcome_gems={} "
      "daily_reward={} ad_reward={} ads_per_day={} gift_daily_cap={} rate_limit_device={} "
      "rate_limit_address={} access_log={} ai_provider={}{} voice_lines={}",
      c.listen, c.data_dir, c.ContentRoot(), c.web_root.empty() ? "(none)" : c.web_root, c.db.empty() ? "(sqlite in data)" : RedactUrl(c.db), c.threads,
      c.body_limit, c.tls_cert.empty() ? "off" : "on", c.economy.welcome_gems, c.economy.daily_reward,
      c.economy.ad_reward, c.economy.ads_per_day, c.economy.gift_daily_cap, c.rate_limit_device,
      c.rate_limit_address, c.access_log, c.ai.provider,
      c.ai.provider == "openai" ? fmt::format(" ai_base_url={} ai_model_pro={} ai_model_lite={}",
                                              RedactUrl(c.ai.base_url), c.ai.model_pro, c.ai.model_lite)
                                : std::string(),
      c.VoiceLinesDir());
}

// Writes the syntax ApplyConfigFile reads. A key at its default is commented out, so with only
// threads changed to 8, "threads = 8" is the one active line.
std::string SampleConfig(const ServerConfig& config) {
  const ServerConfig defaults;
  std::string out =
      "# solvane-server configuration: \"key = value\" lines; '#' starts a comment.\n"
      "# Environment variables SOLVANE_SERVER_<KEY> override this file, and command-line\n"
      "# flags override both. Commented lines show the default of their key.\n";
  for (const Key& k : Keys()) {
    std::string value = k.get(config);
    // Compared before the `db` value is redacted, so the decision to comment the line out rests on
    // the real value.
    bool is_default = value == k.get(defaults);
    if (std::string_view(k.name) == "db" && RedactUrl(value) != value) {
      out += "\n# " + std::string(k.help) +
             "\n# (the password is not printed: give it in the environment or a file only the\n"
             "# service can read)\n";
      value = RedactUrl(value);
    } else {
      out += fmt::format("\n# {}\n", k.help);
    }
    // Quotes are added where reading back would lose something: spaces at the ends, or a leading
    // quote that might be stripped as half of a pair. Empty is tested first because front() and
    // back() need a character.
    bool quote = value.empty() || value.front() == ' ' || value.back() == ' ' || value.front() == '"';
    std::string text = quote ? "\"" + value + "\"" : value;
    out += fmt::format("{}{} = {}\n", is_default ? "# " : "", k.name, text);
  }
  return out;
}

std::vector<std::string> ConfigKeys() {
  std::vector<std::string> out;
  // Pads names to 26 columns. A longer one is not cut: max_connections_per_address has 27
  // characters and pushes its help one column to the right.
  for (const Key& k : Keys()) out.push_back(fmt::format("{:26} {}", k.name, k.help));
  return out;
}

// Sorts the arguments without checking any setting, which LoadConfig does later. A bare word is an
// error before "admin" and an admin argument after it, while setting flags work on either side:
// "--data /srv admin show X" gives the flag data=/srv and the admin arguments show and X.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cli;
  // Flag on the left, key of the table on the right. Settings not listed here can be given only in
  // the file or the environment.
  static const std::vector<std::pair<std::string, std::string>> kFlags = {
      {"--listen", "listen"}, {"--data", "data"}, {"--content-root", "content_root"},
      {"--web-root", "web_root"}, {"--db", "db"}};
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // After "admin" the admin tool answers it (with one command's help when one is named).
      if (cli.admin) {
        cli.admin_args.push_back(arg);
      } else {
        cli.help = true;
      }
      continue;
    }
    // After "admin" this switch and --sample-config are no longer special; they fall through to
    // the flag lookup, which refuses them as unknown.
    if (!cli.admin && arg == "--version") {
      cli.version = true;
      continue;
    }
    if (!cli.admin && arg == "--sample-config") {
      cli.sample_config = true;
      continue;
    }
    if (arg == "admin" && !cli.admin) {
      cli.admin = true;
      continue;
    }
    // Only two dashes mark an option, so the -5 in "admin grant X -5" goes on to the admin
    // arguments.
    if (arg.rfind("--", 0) == 0) {
      std::string name = arg, value;
      bool inline_value = false;
      // Split at the first '=', so a URL keeps its later ones. "--data=" gives an empty value,
      // which is not the same as a missing one.
      if (size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        inline_value = true;
      }
      // Call it at most once per option: without an inline value it moves `i` on and takes the
      // next argument, even one that begins with dashes.
      auto take_value = [&]() -> std::string {
        if (inline_value) return value;
        if (i + 1 >= args.size()) throw ConfigError(fmt::format("{} needs a value", name));
        return args[++i];
      };
      if (name == "--config") {
        // A repeated --config replaces the earlier path, so at most one file is read. Repeated
        // setting flags are all kept and applied in order.
        cli.config_file = take_value();
        continue;
      }
      bool known = false;
      for (const auto& [flag, key] : kFlags) {
        if (flag == name) {
          cli.flags.emplace_back(key, take_value());
          known = true;
        }
      }
      if (!known) throw ConfigError(fmt::format("unknown option {} (see --help)", name));
      continue;
    }
    if (!cli.admin) throw ConfigError(fmt::format("unexpected argument \"{}\" (see --help)", arg));
    cli.admin_args.push_back(arg);
  }
  return cli;
}

// With threads = 4 in the file and SOLVANE_SERVER_THREADS=8 the result is 8. Each source is
// checked in full as it is applied, so a bad value in the file throws even when a flag would have
// replaced it.
ServerConfig LoadConfig(const CommandLine& cli) {
  ServerConfig config;
  if (!cli.config_file.empty()) ApplyConfigFile(config, cli.config_file);
  ApplyEnvironment(config);
  for (const auto& [key, value] : cli.flags) ApplySetting(config, key, value, "command line");
  return config;
}

// The settings part comes from the key table, so a new key appears by itself; the options and
// admin commands are typed out here and need changing by hand.
std::string UsageText() {
  std::string out =
      "usage: solvane-server [--listen HOST:PORT] [--data DIR] [--content-root DIR] [--db URL]\n"
      "                      [--web-root DIR] [--config FILE]\n"
      "       solvane-server admin [--data DIR] [--db URL] [--config FILE] COMMAND\n"
      "       solvane-server --version\n"
      "       solvane-server [options] --sample-config   print the configuration these options\n"
      "                                                  give, as a commented config file\n"
      "\n"
      "admin commands (solvane-server admin COMMAND --help for one):\n"
      "  show DEVICE_ID              the account of a device\n"
      "  find PREFIX [LIMIT]         accounts whose device id begins with PREFIX\n"
      "  grant DEVICE_ID N [REASON]  add N gems (negative takes away); creates the account\n"
      "  ledger DEVICE_ID [LIMIT]    the newest gem changes, oldest first (default 100)\n"
      "  events DEVICE_ID [LIMIT]    the newest analytics events received (default 100)\n"
      "  erase DEVICE_ID             remove a device's account, ledger and events (privacy)\n"
      "  backup FILE                 online copy of the SQLite database\n"
      "  restore FILE                replace the SQLite database with a backup (servers stopped)\n"      "\n"
      "settings (config file \"key = value\", or environment SOLVANE_SERVER_<KEY>):\n";
  for (const std::string& k : ConfigKeys()) out += "  " + k + "\n";
  return out;
}

}  // namespace server
