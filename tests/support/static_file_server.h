#pragma once
// The files under one folder over loopback HTTP, for package tests and benchmarks: the shared
// loopback server (tests/support/loopback_http_server.h) with a thread per connection, so a
// downloader's parallel requests really run in parallel; GET of a file below the URL prefix.
// Faults can be injected per file: another status, a delay before answering, or a body cut
// short. Range requests are answered like a web server does: 206 with Content-Range for
// "bytes=A-B" / "bytes=A-", 416 for a range past the end, and the whole file when If-Range
// does not match the file's ETag (its size and modification time). Every requested file
// name is recorded, with the Range and If-Range it carried.
#include <filesystem>
#include <algorithm>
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
    int times = -1;              // >= 0: the fault applies to this many more requests only
    int after = 0;               // requests of the file answered normally before it applies
  };

  // One request's file name and the range headers it carried ("" when absent), and the
  // status and body bytes of the answer.
  struct Served {
    std::string file, range, ifRange;
    int status = 0;
    size_t bytes = 0;
  };

  // Serves `root` under the URL prefix `prefix` ("/Solvane/Release/x/").
  StaticFileServer(std::string root, std::string prefix = "/")
      : root_(std::move(root)), prefix_(std::move(prefix)), http_(LoopbackHttpServer::Connections::ThreadEach) {
    http_.RoutePrefix("/", [this](const LoopbackHttpServer::Request& r) { return Serve(r); });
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
    served_.clear();
  }
  std::vector<Served> ServedRequests() const {
    std::lock_guard lock(mutex_);
    return served_;
  }
  // Turns Range handling off: every GET gets the whole file, as from a plain server.
  void SetRangeSupport(bool on) {
    std::lock_guard lock(mutex_);
    ranges_ = on;
  }

  // The ETag the server gives the file now.
  std::string ETagOf(const std::string& file) const {
    std::error_code ec;
    std::filesystem::path local = std::filesystem::path(root_) / file;
    auto size = std::filesystem::file_size(local, ec);
    auto time = std::filesystem::last_write_time(local, ec).time_since_epoch().count();
    std::ostringstream tag;
    tag << '"' << std::hex << size << '-' << time << '"';
    return tag.str();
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

  // The file open in `in`: whole, or the part "bytes=A-B" / "bytes=A-" asks for (206; 416
  // past the end) unless If-Range names another version of the file. Only the part is read.
  static Reply Read(std::ifstream& in, const std::string& range, const std::string& ifRange, const std::string& etag,
                    bool ranges) {
    in.seekg(0, std::ios::end);
    const unsigned long long size = static_cast<unsigned long long>(in.tellg());
    unsigned long long first = 0, last = size ? size - 1 : 0;
    bool partial = false;
    if (ranges && range.rfind("bytes=", 0) == 0 && (ifRange.empty() || ifRange == etag)) {
      const std::string spec = range.substr(6);
      const size_t dash = spec.find('-');
      if (dash != std::string::npos && dash > 0) {
        first = std::stoull(spec.substr(0, dash));
        if (dash + 1 < spec.size()) last = std::min(std::stoull(spec.substr(dash + 1)), size - 1);
        partial = true;
        if (first >= size) {
          Reply refused = Answer(416, "Range Not Satisfiable", "");
          refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
          return refused;
        }
      }
    }
    std::string body(size ? last - first + 1 : 0, '\0');
    in.seekg(static_cast<std::streamoff>(first));
    in.read(body.data(), static_cast<std::streamsize>(body.size()));
    Reply reply = partial ? Answer(206, "Partial Content", std::move(body)) : Answer(200, "OK", std::move(body));
    if (partial) {
      reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                      std::to_string(size));
    }
    if (ranges) reply.headers.emplace_back("Accept-Ranges", "bytes");
    reply.headers.emplace_back("ETag", etag);
    return reply;
  }

  Reply Serve(const LoopbackHttpServer::Request& request) {
    const std::string& path = request.path;
    std::string file = path.rfind(prefix_, 0) == 0 ? path.substr(prefix_.size()) : std::string();
    Fault fault;
    bool ranges = true;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(file);
      ranges = ranges_;
      auto it = faults_.find(file);
      if (it == faults_.end()) it = faults_.find("*");
      if (it != faults_.end() && it->second.after > 0) {
        --it->second.after;
      } else if (it != faults_.end() && it->second.times != 0) {
        fault = it->second;
        if (it->second.times > 0) --it->second.times;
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
      reply = Read(in, request.Header("Range"), request.Header("If-Range"), ETagOf(file), ranges);
      if (fault.cutAfterBytes >= 0 && static_cast<size_t>(fault.cutAfterBytes) < reply.body.size()) {
        reply.announcedLength = static_cast<long long>(reply.body.size());
        reply.body.resize(static_cast<size_t>(fault.cutAfterBytes));
      }
    }
    reply.delaySeconds = fault.delaySeconds;
    {
      std::lock_guard lock(mutex_);
      served_.push_back({file, request.Header("Range"), request.Header("If-Range"), reply.status, reply.body.size()});
    }
    return reply;
  }

  std::string root_, prefix_;
  mutable std::mutex mutex_;
  std::map<std::string, Fault> faults_;
  std::vector<std::string> requests_;
  std::vector<Served> served_;
  bool ranges_ = true;
  LoopbackHttpServer http_;  // last: it stops (joining its threads) before the rest goes
};

}  // namespace testing_support
