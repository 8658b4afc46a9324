#pragma once
// The operator's command line: `solvane-server admin [--data DIR] [--db URL] VERB ...`.
// Works on the same database as running servers (SQLite in WAL mode allows it).
#include <ostream>
#include <string>
#include <vector>

#include "server/config/config.h"

namespace server {

// Runs one admin command; prints results to `out` and errors to `err`. Returns the exit code:
// 0 done, 1 failed (unknown device, storage error), 2 usage error.
// `admin COMMAND --help` (or `admin help COMMAND`) prints that command's own help.
int RunAdmin(const ServerConfig& config, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err);

// The list of admin commands with one line each (for --help).
std::string AdminHelp();

}  // namespace server
