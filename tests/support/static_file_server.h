#pragma once
// The files under one folder over loopback HTTP, for package tests and benchmarks: the shared
// loopback server (tests/support/loopback_http_server.h) with a thread per connection, so a
// downloader's parallel requests really run in parallel; GET of a file below the URL prefix.
// Faults can be injected per file: another status, a delay before answering, or a body cut
// short. Every requested file name is recorded.
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/loopback_http_server.h"

namespace testing_support {

class StaticFileServer {
 public:
  struct Fault {
    int status = 0;              // > 0: answer this status with a short body instead of the file
    double delaySeconds = 0;     // wait before answering (ends early when the client hangs up)
    long long cutAfterBytes = -1;  // >= 0: announce the full length, send only this many bytes
  };

  // Serves `root` under the URL prefix `prefix` ("/Solvane/Release/x/").
  StaticFileServer(std::string root, std::string prefix = "/")
      : root_(std::move(root)), prefix_(std::move(prefix)), http_(LoopbackHttpServer::Connections::ThreadEach) {
    http_.RoutePrefix("/", [this](const LoopbackHttpServer::Request& r) { return Serve(r.path); });
  }
  StaticFileServer(const StaticFileServer&) = delete;
  StaticFileServer& operator=(const StaticFileServer&) = delete;

  // The base URL the served folder answers at (without a trailing '/').
  std::string BaseUrl() const {
    std::string p = prefix_;
    if (!p.empty() && p.back() == '/') p.pop_back();
    return http_.Url(p);
  }

  // A fault for requests whose file name (the part after the prefix) is `file`; "*" = all.
  void SetFault(const std::string& file, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[file] = fault;
  }
  void ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
  }

  // File names requested so far, in arrival order.
  std::vector<std::string> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  void ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }

  // A port on which nothing listens.
  static int ClosedPort() { return LoopbackHttpServer::ClosedPort(); }

 private:
  using Reply = LoopbackHttpServer::Reply;

  static Reply Answer(int status, std::string reason, std::string body) {
    Reply r;
    r.status = status;
    r.reason = std::move(reason);
    r.body = std::move(body);
    return r;
  }

  Reply Serve(const std::string& path) {
    std::string file = path.rfind(prefix_, 0) == 0 ? path.substr(prefix_.size()) : std::string();
    Fault fault;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(file);
      if (auto it = faults_.find(file); it != faults_.end()) {
        fault = it->second;
      } else if (auto all = faults_.find("*"); all != faults_.end()) {
        fault = all->second;
      }
    }
    Reply reply;
    std::filesystem::path local = std::filesystem::path(root_) / file;
    std::ifstream in;
    if (fault.status > 0) {
      reply = Answer(fault.status, fault.status == 404 ? "Not Found" : "Injected Fault", "fault");
    } else if (file.empty() || file.find("..") != std::string::npos || std::filesystem::is_directory(local) ||
               (in.open(local, std::ios::binary), !in)) {
      reply = Answer(404, "Not Found", "no such file");
    } else {
      std::stringstream body;
      body << in.rdbuf();
      reply = Answer(200, "OK", body.str());
      if (fault.cutAfterBytes >= 0 && static_cast<size_t>(fault.cutAfterBytes) < reply.body.size()) {
        reply.announcedLength = static_cast<long long>(reply.body.size());
        reply.body.resize(static_cast<size_t>(fault.cutAfterBytes));
      }
    }
    reply.delaySeconds = fault.delaySeconds;
    return reply;
  }

  std::string root_, prefix_;
  mutable std::mutex mutex_;
  std::map<std::string, Fault> faults_;
  std::vector<std::string> requests_;
  LoopbackHttpServer http_;  // last: it stops (joining its threads) before the rest goes
};

}  // namespace testing_support
