#pragma once
// The real solvane-server for the app's integration tests: started on a free loopback port
// with a temporary data folder (the shared launcher), stopped when the object dies. Admin
// commands run the same program to completion. Tests skip when the program has not been built.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/server_process.h"

namespace services_test {

using testing_support::ServerBuilt;
using testing_support::ServerProgram;

class RealServer {
 public:
  explicit RealServer(std::string dataDir) : data_(std::move(dataDir)) {
    std::filesystem::create_directories(data_);
    process_ = std::make_unique<testing_support::ServerProcess>(std::vector<std::string>{"--listen", "127.0.0.1:0", "--data", data_});
  }
  RealServer(const RealServer&) = delete;
  RealServer& operator=(const RealServer&) = delete;

  bool Started() const { return process_->started(); }
  const std::string& Url() const { return process_->url(); }  // "http://127.0.0.1:PORT"

  // `solvane-server admin --data DIR <args>`; its standard output.
  std::string Admin(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"admin", "--data", data_};
    all.insert(all.end(), args.begin(), args.end());
    return testing_support::RunProgram(all).out;
  }

 private:
  std::string data_;
  std::unique_ptr<testing_support::ServerProcess> process_;
};

}  // namespace services_test
