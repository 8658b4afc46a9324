#pragma once
// The login reply and the player's record on the server.
#include <optional>
#include <string>

#include "client/services/request_response.h"

namespace solvane {

struct ServerUserInfo {
  std::string UserId;    // "uid"
  std::string TaId;      // "ta_id": the analytics distinct id the server holds
  std::string DeviceId;  // "device_id"
  int Gem = 0;           // "gem": the server's balance
};

struct LoginResponse {
  bool Success = false;
  std::optional<std::string> Message;
  ServerUserInfo UserInfo;             // filled only on success
  bool CouldClaimDailyReward = false;  // false when the reply omits it
  int adCount = 0;                     // rewarded adverts still allowed today; 0 when omitted
  std::string InstallSecret;           // "install_secret": issued at an account's first login only
};

// Builds the login result from a parsed envelope. On success "uid", "ta_id", "device_id" and
// "gem" are required: a missing or mistyped one throws BackendFormatError naming the key, and
// so does a "gem" or advert count below zero (a number, or the text of one).
// "could_claim_daily_reward", "ad" ({"current_could_watch_ad_count": int}) and
// "install_secret" (a string; older servers never send it) are optional.
// `document` is the parsed reply when the caller has it (then "data" is read from it instead
// of the envelope's member texts being parsed again).
LoginResponse ReadLoginResponse(const RequestResponse& envelope, const nlohmann::json* document = nullptr);

}  // namespace solvane
