#pragma once
// Fetches the speech of one line from the backend: POST the TTS endpoint with
// "Content-Type: application/json", "X-Chat-DeviceId" and "Content-Length" (no "X-Chat-AppId")
// and the body {"text", "speaker", "pitch"} (in this key order, UTF-8). The MP3 reply is
// written unchanged to a fresh file of the speech store (through a temporary file, so a
// failed transfer leaves nothing behind).
#include <string>

#include "engine/net/http_types.h"
#include "engine/task/task.h"

namespace solvane {

// The path of the new file; on any failure (connection, HTTP error status, file creation or
// writing) the error goes to the debug log and the result is the fallback clip's address
// from the app configuration.
engine::Task<std::string> GetAudio(std::string text, std::string speaker, int pitch);
// The request GetAudio sends (tests).
engine::HttpRequest BuildSpeechRequest(const std::string& text, const std::string& speaker, int pitch);

}  // namespace solvane
