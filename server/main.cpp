// solvane-server: the backend service and content server. See docs/server.md.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <pthread.h>
#include <sys/stat.h>

#include "engine/core/log.h"
#include "server/admin/admin_cli.h"
#include "server/app/server_app.h"
#include "server/config/config.h"
#include "server/ops/event_log.h"
#include "server/ops/service_notify.h"

namespace {

// Any other name, misspelled ones included, falls back to Info instead of stopping the start.
engine::LogLevel LevelOf(const std::string& name) {
  if (name == "debug") return engine::LogLevel::Debug;
  if (name == "warning") return engine::LogLevel::Warning;
  if (name == "error") return engine::LogLevel::Error;
  return engine::LogLevel::Info;
}

}  // namespace

int main(int argc, char** argv) {
  // SIGTERM, SIGINT and SIGHUP are taken by sigwait below; block them before any thread starts so no
  // other thread receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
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

  std::unique_ptr<server::EventLog> event_log;
  try {
    event_log = std::make_unique<server::EventLog>(config.event_log, config.log_format == "json");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "solvane-server: %s\n", e.what());
    return 1;
  }
  try {
    engine::Log::Info("solvane-server {}: {}", server::ServerVersion(), server::DescribeConfig(config));
    server::ServerApp app(config);
    app.Start();
    std::printf("listening on %s\n", app.BaseUrl().c_str());
    std::fflush(stdout);
    server::NotifyServiceManager("READY=1");
    int received = 0;
    // SIGHUP: log files moved by a rotation are opened again and a renewed certificate is
    // loaded; connections stay open.
    while (sigwait(&signals, &received) == 0 && received == SIGHUP) {
      server::NotifyServiceManager("RELOADING=1");
      try {
        event_log->Reopen();
      } catch (const std::exception& e) {
        engine::Log::Error("reload: {}", e.what());
      }
      try {
        app.Reload();
        engine::Log::Info("reloaded on SIGHUP: log files reopened{}", app.BaseUrl().rfind("https", 0) == 0 ? ", certificate loaded" : "");
      } catch (const std::exception& e) {
        engine::Log::Error("reload: {}", e.what());
      }
      server::NotifyServiceManager("READY=1");
    }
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
