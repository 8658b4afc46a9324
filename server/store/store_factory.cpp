// Database settings: which engine and where, read strictly (a URL is a URL, a path is a path,
// anything else is refused), and the redaction of every credential they may carry.
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <future>
#include <regex>
#include <vector>

#include "server/store/engines.h"
#include "server/http/percent_text.h"
#include "server/store/store.h"

namespace server {

void Store::ExecuteSync(const Work& work) {
  std::promise<void> done;
  auto future = done.get_future();
  Execute(work, [&done](std::exception_ptr error) {
    if (error) {
      done.set_exception(error);
    } else {
      done.set_value();
    }
  });
  future.get();
}

namespace {

bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool IsPostgresUrl(const std::string& url) {
  return StartsWith(url, "postgresql://") || StartsWith(url, "postgres://");
}

// "scheme:" at the start (letters, digits, + . -), or empty.
std::string SchemeOf(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return {};
  size_t i = 1;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '.' || s[i] == '-')) ++i;
  if (i >= s.size() || s[i] != ':') return {};
  return s.substr(0, i);
}


std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Query parameters that are never secret; every other value is redacted.
bool IsPlainParameter(const std::string& key) {
  static const char* const kPlain[] = {"sslmode", "connect_timeout", "application_name", "target_session_attrs",
                                       "dbname",  "host",            "hostaddr",         "port",
                                       "user",    "gssencmode",      "channel_binding",  "options"};
  std::string k = Lower(PercentDecodedLeniently(key));
  return std::any_of(std::begin(kPlain), std::end(kPlain), [&](const char* p) { return k == p; });
}

// The parts of a URL that hold credentials: the password of the user information and the
// values of query parameters, raw and percent-decoded.
struct UrlParts {
  bool is_url = false;
  std::string head;                     // "scheme://"
  std::string user;                     // before the password (empty when none)
  bool has_userinfo = false;
  bool has_password = false;
  std::string password;                 // raw
  std::string rest;                     // host, path (no query)
  std::vector<std::pair<std::string, std::string>> query;  // raw key, raw value
  bool has_query = false;
};

UrlParts Split(const std::string& url) {
  UrlParts p;
  size_t sep = url.find("://");
  if (sep == std::string::npos || SchemeOf(url).size() != sep) return p;
  p.is_url = true;
  p.head = url.substr(0, sep + 3);
  std::string after = url.substr(sep + 3);
  // The user information ends at the last '@' (a password may hold '/', '?', '#' or '@'
  // unescaped; reading too much as credentials only hides more).
  size_t at = after.rfind('@');
  if (at != std::string::npos) {
    p.has_userinfo = true;
    std::string info = after.substr(0, at);
    size_t colon = info.find(':');
    p.user = info.substr(0, colon);
    if (colon != std::string::npos) {
      p.has_password = true;
      p.password = info.substr(colon + 1);
    }
    after = after.substr(at + 1);
  }
  size_t q = after.find('?');
  p.rest = after.substr(0, q);
  if (q != std::string::npos) {
    p.has_query = true;
    std::string query = after.substr(q + 1);
    size_t pos = 0;
    while (pos <= query.size()) {
      size_t amp = query.find('&', pos);
      std::string item = query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
      size_t eq = item.find('=');
      p.query.emplace_back(item.substr(0, eq), eq == std::string::npos ? std::string() : item.substr(eq + 1));
      if (eq == std::string::npos) p.query.back().second = "\x01";  // a key without a value
      if (amp == std::string::npos) break;
      pos = amp + 1;
    }
  }
  return p;
}

// Every text of `url` that must never be shown: passwords and secret query values, as written
// and decoded.
std::vector<std::string> SecretsOf(const std::string& url) {
  std::vector<std::string> out;
  auto add = [&out](const std::string& s) {
    if (!s.empty()) out.push_back(s);
    std::string decoded = PercentDecodedLeniently(s);
    if (!decoded.empty() && decoded != s) out.push_back(decoded);
  };
  UrlParts p = Split(url);
  if (p.is_url) {
    if (p.has_password) add(p.password);
    for (const auto& [k, v] : p.query) {
      if (!IsPlainParameter(k) && v != "\x01") add(v);
    }
  } else {
    // key=value connection settings: the value of every password-like key.
    static const std::regex kSecretParam(R"((?:^|\s)(?:ssl)?password\s*=\s*('(?:[^'\\]|\\.)*'|[^\s]*))",
                                         std::regex::icase);
    for (auto it = std::sregex_iterator(url.begin(), url.end(), kSecretParam); it != std::sregex_iterator(); ++it) {
      std::string v = (*it)[1].str();
      if (v.size() >= 2 && v.front() == '\'') v = v.substr(1, v.size() - 2);
      add(v);
    }
  }
  // Longest first, so a secret containing another is replaced whole.
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return out;
}

// Refusal of a database setting; the message shows nothing of the value but what is named.
[[noreturn]] void RefuseSetting(const std::string& why) { throw StoreError("database setting: " + why); }

}  // namespace

std::string RedactUrl(const std::string& url) {
  UrlParts p = Split(url);
  if (!p.is_url) {
    static const std::regex kPasswordParam(R"(((?:^|\s)(?:ssl)?password\s*=\s*)('(?:[^'\\]|\\.)*'|[^\s]*))",
                                           std::regex::icase);
    return std::regex_replace(url, kPasswordParam, "$1***");
  }
  std::string out = p.head;
  if (p.has_userinfo) out += p.user + (p.has_password ? ":***" : "") + "@";
  out += p.rest;
  if (p.has_query) {
    out += '?';
    for (size_t i = 0; i < p.query.size(); ++i) {
      if (i) out += '&';
      const auto& [k, v] = p.query[i];
      out += k;
      if (v == "\x01") continue;
      out += '=';
      out += IsPlainParameter(k) ? v : "***";
    }
  }
  return out;
}

std::string ScrubSecrets(std::string message, const std::string& url) {
  if (!url.empty()) {
    std::string shown = RedactUrl(url);
    for (size_t at = message.find(url); at != std::string::npos; at = message.find(url, at + shown.size())) {
      message.replace(at, url.size(), shown);
    }
  }
  for (const std::string& secret : SecretsOf(url)) {
    for (size_t at = message.find(secret); at != std::string::npos; at = message.find(secret, at + 3)) {
      message.replace(at, secret.size(), "***");
    }
  }
  return message;
}

std::optional<std::string> SqlitePathOf(const std::string& url, const std::string& data_dir) {
  if (IsPostgresUrl(url)) return std::nullopt;
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) RefuseSetting("it holds a control character");
  }
  std::string path;
  if (url.empty()) {
    path = (std::filesystem::path(data_dir.empty() ? "." : data_dir) / "solvane.db").string();
  } else if (StartsWith(url, "sqlite://")) {
    path = url.substr(9);  // sqlite:///abs/file.db keeps its leading slash
  } else if (StartsWith(url, "sqlite:")) {
    path = url.substr(7);
  } else if (std::string scheme = SchemeOf(url); !scheme.empty()) {
    RefuseSetting("unknown scheme \"" + scheme + "\" (use sqlite:PATH or postgresql://...)");
  } else if (url.find('=') != std::string::npos) {
    // "host=db password=..." is libpq's key=value form: never taken as a file name.
    RefuseSetting(
        "it is neither a URL nor a file path (key=value connection settings are not read: give PostgreSQL as a "
        "postgresql://USER:PASSWORD@HOST:PORT/DB URL, SQLite as sqlite:PATH)");
  } else {
    path = url;
  }
  if (path.empty()) RefuseSetting("sqlite: names no file");
  return path;
}

void CheckPostgresUrl(const std::string& url) {
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) RefuseSetting("the postgresql:// URL holds a control character");
  }
  // libpq ends the user information at the first '/' or '@': a password holding either (or
  // '?', '#') unescaped would be read as part of the host and echoed in its errors.
  std::string after = url.substr(url.find("://") + 3);
  if (size_t at = after.rfind('@'); at != std::string::npos &&
                                    after.substr(0, at).find_first_of("/?#@") != std::string::npos) {
    RefuseSetting(
        "the user or password of the postgresql:// URL holds a reserved character (/ ? # @); write it as %XX "
        "(for example / as %2F, @ as %40)");
  }
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
  if (!options) {
    std::string why = error ? error : "out of memory";
    PQfreemem(error);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    RefuseSetting("the postgresql:// URL cannot be read: " + ScrubSecrets(why, url) +
                  " (escape reserved characters of the password as %XX; an IPv6 host goes in [brackets])");
  }
  PQconninfoFree(options);
}

std::unique_ptr<Store> OpenStore(const std::string& url, const std::string& data_dir,
                                 const StoreOptions& options) {
  if (auto path = SqlitePathOf(url, data_dir)) return OpenSqliteStore(*path, options);
  CheckPostgresUrl(url);
  return OpenPostgresStore(url, options);
}

}  // namespace server
