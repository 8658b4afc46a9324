#pragma once
// Starting programs from the app for scenario scripts: the app's own program again (a
// relaunch goes on in a fresh process) and the test harness's server control.
#include <string>
#include <vector>

namespace engine {

// Replaces this process by a fresh run of its own program with `arguments` (the first is
// the program name as given). Standard output and error stay; every other open file is
// closed. Returns only on failure, with the reason.
std::string ReplaceProcess(const std::vector<std::string>& arguments);

// Runs `arguments[0]` (looked up on PATH when it has no slash) with the rest as its
// arguments, no shell involved, and waits for it. Empty when it exited with status 0,
// else what went wrong.
std::string RunProgram(const std::vector<std::string>& arguments);

}  // namespace engine
