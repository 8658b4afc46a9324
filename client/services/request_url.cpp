/*
 * Maps each endpoint value to its path with a switch; two values share "/api/v1/users", and a
 * value that matches no case drops out to nullptr.
 */
#include "client/services/request_url.h"

namespace solvane {

const char* RequestUrlPath(RequestUrl url) {
  switch (url) {
    case RequestUrl::Login: return "/api/v1/users/login";
    case RequestUrl::GetUserInfo: return "/api/v1/users";
    case RequestUrl::CommonConsume: return "/api/v1/users";
    case RequestUrl::AIChat: return "/api/v1/chat";
    case RequestUrl::DeviceToken: return "/api/v1/users/device_token";
    case RequestUrl::TTS: return "/api/v1/chat/tts";
  }
  return nullptr;
}

}  // namespace solvane
