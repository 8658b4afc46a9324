// solvane-server: the backend service and content server. See docs/server.md.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <pthread.h>
#include <sys/stat.h>

#include "engine/core/log.h"
#include "server/admin/admin_cli.h"
#include "server/app/server_app.h"
#include "server/config/config.h"
#include "server/ops/service_notify.h"

namespace {

engine::LogLevel LevelOf(const std::string& name) {
  if (name == "debug") return engine::LogLevel::Debug;
  if (name == "warning") return engine::LogLevel::Warning;
  if (name == "error") return engine::LogLevel::Error;
  return engine::LogLevel::Info;
}

}  // namespace

int main(int argc, char** argv) {
  // SIGTERM and SIGINT are taken by sigwait below; block them before any thread starts so no
  // other thread receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  // The database, its logs, backups and the speech cache hold players' data: private to the
  // service's user.
  umask(0077);

  server::ServerConfig config;
  server::CommandLine cli;
  try {
    cli = server::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (cli.help) {
      std::fputs(server::UsageText().c_str(), stdout);
      return 0;
    }
    if (cli.version) {
      std::printf("solvane-server %s\n", server::ServerVersion());
      return 0;
    }
    config = server::LoadConfig(cli);
    if (cli.sample_config) {
      std::fputs(server::SampleConfig(config).c_str(), stdout);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "solvane-server: %s\n", e.what());
    return 2;
  }
  engine::Log::SetLevel(LevelOf(config.log_level));
  if (cli.admin) {
    engine::Log::SetLevel(engine::LogLevel::Warning);
    return server::RunAdmin(config, cli.admin_args, std::cout, std::cerr);
  }

  try {
    engine::Log::Info("solvane-server {}: {}", server::ServerVersion(), server::DescribeConfig(config));
    server::ServerApp app(config);
    app.Start();
    std::printf("listening on %s\n", app.BaseUrl().c_str());
    std::fflush(stdout);
    server::NotifyServiceManager("READY=1");
    int received = 0;
    sigwait(&signals, &received);
    engine::Log::Info("received {}; shutting down", received == SIGTERM ? "SIGTERM" : "SIGINT");
    server::NotifyServiceManager("STOPPING=1");
    app.Stop();
    engine::Log::Info("stopped");
    return 0;
  } catch (const std::exception& e) {
    engine::Log::Error("solvane-server: {}", e.what());
    return 1;
  }
}
