#include "client/services/login_response.h"

#include "client/services/json_readers.h"
#include "protocol/backend_api.h"

namespace solvane {

using nlohmann::json;
namespace jr = json_readers;

LoginResponse ReadLoginResponse(const RequestResponse& envelope) {
  static constexpr const char* kWhere = "login reply data";
  LoginResponse out;
  out.Success = envelope.Success;
  out.Message = envelope.Message;
  if (!envelope.Success) return out;

  // Data holds each member as JSON text; rebuild the object to read it.
  json data = json::object();
  if (envelope.Data) {
    for (const auto& [key, text] : *envelope.Data) data[key] = json::parse(text, nullptr, false);
  }
  out.UserInfo.UserId = jr::ToString(jr::Require(data, "uid", kWhere), "uid", kWhere);
  out.UserInfo.TaId = jr::ToString(jr::Require(data, "ta_id", kWhere), "ta_id", kWhere);
  out.UserInfo.DeviceId = jr::ToString(jr::Require(data, "device_id", kWhere), "device_id", kWhere);
  out.UserInfo.Gem = jr::ToInt(jr::Require(data, "gem", kWhere), "gem", kWhere);
  if (const json* claim = jr::Find(data, "could_claim_daily_reward"); claim && !claim->is_null()) {
    out.CouldClaimDailyReward = jr::ToBool(*claim, "could_claim_daily_reward", kWhere);
  }
  if (const json* ad = jr::Find(data, "ad"); ad && !ad->is_null()) {
    // Also accepted as the text of an object.
    json obj = ad->is_string() ? json::parse(ad->get<std::string>(), nullptr, false) : *ad;
    if (!obj.is_object()) throw BackendFormatError("login reply data: \"ad\" is not an object: " + ad->dump());
    if (const json* count = jr::Find(obj, "current_could_watch_ad_count"); count && !count->is_null()) {
      out.adCount = jr::ToInt(*count, "ad.current_could_watch_ad_count", kWhere);
    }
  }
  if (const json* secret = jr::Find(data, protocol::kInstallSecret.data()); secret && !secret->is_null()) {
    out.InstallSecret = jr::ToString(*secret, "install_secret", kWhere);
  }
  return out;
}

}  // namespace solvane
