#include <filesystem>
#include <future>
#include <regex>

#include "server/store/engines.h"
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

}  // namespace

std::optional<std::string> SqlitePathOf(const std::string& url, const std::string& data_dir) {
  if (StartsWith(url, "postgresql://") || StartsWith(url, "postgres://")) return std::nullopt;
  std::string path;
  if (url.empty()) {
    path = (std::filesystem::path(data_dir.empty() ? "." : data_dir) / "solvane.db").string();
  } else if (StartsWith(url, "sqlite://")) {
    path = url.substr(9);  // sqlite:///abs/file.db keeps its leading slash
  } else if (StartsWith(url, "sqlite:")) {
    path = url.substr(7);
  } else if (url.find("://") != std::string::npos) {
    throw StoreError("database URL \"" + RedactUrl(url) +
                     "\": unknown scheme (use sqlite:PATH or postgresql://...)");
  } else {
    path = url;
  }
  if (path.empty()) throw StoreError("database URL \"" + url + "\" names no file");
  return path;
}

std::unique_ptr<Store> OpenStore(const std::string& url, const std::string& data_dir,
                                 const StoreOptions& options) {
  if (auto path = SqlitePathOf(url, data_dir)) return OpenSqliteStore(*path, options);
  return OpenPostgresStore(url, options);
}

std::string RedactUrl(const std::string& url) {
  // scheme://user:password@host -> scheme://user:***@host
  static const std::regex kUserInfo(R"(^([a-zA-Z][a-zA-Z0-9+.-]*://[^:/@]*):[^@/]*@)");
  std::string out = std::regex_replace(url, kUserInfo, "$1:***@");
  // key=value form or URL query: password=... -> password=***
  static const std::regex kPasswordParam(R"((password\s*=\s*)('[^']*'|[^&\s]*))",
                                         std::regex::icase);
  return std::regex_replace(out, kPasswordParam, "$1***");
}

}  // namespace server
