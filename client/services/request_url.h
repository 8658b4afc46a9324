#pragma once
// The backend endpoints. Every URL is the backend base URL followed by the value's path
// (HttpManager::GetUrl).
#include <cstdint>

namespace solvane {

enum class RequestUrl : int32_t {
  Login = 0,          // POST "/api/v1/users/login"
  GetUserInfo = 1,    // "/api/v1/users" (nothing requests it)
  CommonConsume = 5,  // PUT "/api/v1/users": gem change report
  AIChat = 6,         // POST "/api/v1/chat"
  DeviceToken = 7,    // "/api/v1/users/device_token" (nothing requests it)
  TTS = 8,            // POST "/api/v1/chat/tts"
};

// The path of a value; nullptr for a value outside the table.
const char* RequestUrlPath(RequestUrl url);

}  // namespace solvane
