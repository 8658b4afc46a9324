/*
 * Maps an endpoint value to its path; the switch has no default, so an integer cast to RequestUrl
 * without a matching enumerator reaches the final return and gives nullptr.
 */
#include "client/services/request_url.h"

#include "protocol/backend_api.h"

namespace solvane {

const char* RequestUrlPath(RequestUrl url) {
  switch (url) {
    case RequestUrl::Login: return protocol::kLoginPath.data();
    case RequestUrl::GetUserInfo: return protocol::kUsersPath.data();
    case RequestUrl::CommonConsume: return protocol::kUsersPath.data();
    case RequestUrl::AIChat: return protocol::kChatPath.data();
    case RequestUrl::DeviceToken: return "/api/v1/users/device_token";
    case RequestUrl::TTS: return protocol::kTtsPath.data();
  }
  return nullptr;
}

}  // namespace solvane
