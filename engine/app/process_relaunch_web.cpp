// In a browser page there are no processes to start: a scenario's relaunch, kill and
// server control report that instead of running.
#include "engine/app/process_relaunch.h"

namespace engine {

std::string ReplaceProcess(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return "no program to run";
  return "a browser page cannot start the app in a new process";
}

std::string RunProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments[0].empty()) return "no program to run";
  return arguments[0] + ": a browser page cannot run programs";
}

}  // namespace engine
