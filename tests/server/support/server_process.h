#pragma once
// The server launcher lives in the shared test support library; server tests keep their names.
#include "support/server_process.h"

namespace server_test {
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::ServerProcess;
using testing_support::ServerProgram;
}  // namespace server_test
