#pragma once
// Server configuration: built-in defaults, then a "key = value" file (--config), then
// environment variables SOLVANE_SERVER_<KEY> (upper case), then command-line flags. Every
// bad value is refused with a message naming its source and key.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "server/config/ai_settings.h"
#include "server/ledger/gem_ledger.h"

namespace server {

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ServerConfig {
  std::string listen = "127.0.0.1:8080";   // HOST:PORT; port 0 picks a free one
  std::string data_dir = "server-data";
  std::string content_root;                // empty = DATA/content
  std::string web_root;                    // the web app's folder served at "/"; empty = none
  std::string db;                          // empty = SQLite at DATA/solvane.db
  int threads = 2;                         // network threads
  int db_pool = 4;                         // PostgreSQL connections
  int64_t sqlite_wal_limit = 64 << 20;     // bytes the SQLite WAL may hold before it restarts
  size_t body_limit = 64 * 1024;           // JSON request bodies
  size_t events_body_limit = 1024 * 1024;  // analytics batches
  size_t max_events_per_batch = 1000;
  int events_retention_days = 365;         // analytics events older than this are purged (0 = never)
  int read_timeout_ms = 10'000;
  int idle_timeout_ms = 60'000;
  int write_timeout_ms = 30'000;
  int shutdown_grace_ms = 10'000;
  int first_request_timeout_ms = 5'000;    // a new connection's first byte
  int max_connections = 4096;              // in total (kept below the descriptor limit)
  int max_connections_per_address = 256;   // from one client address (0 = no cap)
  std::string tls_cert;
  std::string tls_key;
  EconomyRules economy;
  double rate_limit_device = 20;           // requests a second per device id (0 = off)
  double rate_limit_device_burst = 100;
  double rate_limit_address = 1000;        // requests a second per client address (0 = off)
  double rate_limit_address_burst = 2000;
  std::string trusted_proxies;             // addresses/CIDR blocks whose X-Forwarded-For names the client
  std::string access_log = "stderr";       // off, stderr, stdout or a file path
  std::string log_level = "info";          // debug, info, warning, error
  std::string log_format = "text";         // text or json (access and event lines)
  std::string event_log = "stderr";        // stderr or a file path
  std::string metrics_listen;              // HOST:PORT serving /metrics alone; empty = the main port
  AiSettings ai;                           // AI replies
  SpeechSettings speech;                   // speech

  std::string ContentRoot() const;         // content_root or DATA/content
  std::string VoiceLinesDir() const;       // ai.voice_lines or CONTENT_ROOT/voices
  std::string SpeechCacheDir() const;      // speech.cache_dir or DATA/speech-cache
  std::string ListenHost() const;          // throws ConfigError on a malformed listen
  int ListenPort() const;
};

// Sets one key from text; throws ConfigError("SOURCE: key \"k\": why").
void ApplySetting(ServerConfig& config, const std::string& key, const std::string& value,
                  const std::string& source);
// Reads a "key = value" file ('#' starts a comment). Throws ConfigError naming file and line.
void ApplyConfigFile(ServerConfig& config, const std::string& path);
// Applies every SOLVANE_SERVER_<KEY> variable of the environment; logs a warning naming any
// other SOLVANE_SERVER_* variable.
void ApplyEnvironment(ServerConfig& config);
// One line describing the effective settings, with secrets redacted.
std::string DescribeConfig(const ServerConfig& config);
// A configuration file that reproduces `config`: every key under its help as a comment, keys
// at their default commented out ("# key = default"), the others as active lines. A database
// password is redacted.
std::string SampleConfig(const ServerConfig& config);
// Every key, for the documentation and --help.
std::vector<std::string> ConfigKeys();

struct CommandLine {
  bool help = false;
  bool version = false;        // --version
  bool sample_config = false;  // --sample-config: print the effective configuration as a file
  bool admin = false;
  std::string config_file;
  std::vector<std::pair<std::string, std::string>> flags;  // config key, value
  std::vector<std::string> admin_args;                     // verb and its arguments
};

// Parses the arguments after the program name. Throws ConfigError on an unknown flag or a flag
// without its value.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
// Defaults + file + environment + flags.
ServerConfig LoadConfig(const CommandLine& cli);
std::string UsageText();

}  // namespace server
