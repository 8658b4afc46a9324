#pragma once
// Awaiting the engine's web request from a task: the task resumes on the main thread when
// the engine reports the exchange finished; success, status, body and error text are then in
// the returned response. Never throws for a failed exchange (that is a response with
// success false).
#include "engine/net/http_types.h"
#include "engine/task/task.h"

namespace solvane {

engine::Task<engine::HttpResponse> SendWebRequest(engine::HttpRequest request);

}  // namespace solvane
