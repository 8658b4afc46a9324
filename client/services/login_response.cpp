#include "client/services/login_response.h"

#include "client/services/json_readers.h"
#include "protocol/backend_api.h"

namespace solvane {

using nlohmann::json;
namespace jr = json_readers;

LoginResponse ReadLoginResponse(const RequestResponse& envelope, const nlohmann::json* document) {
  static constexpr const char* kWhere = "login reply data";
  LoginResponse out;
  out.Success = envelope.Success;
  out.Message = envelope.Message;
  if (!envelope.Success) return out;

  json data = json::object();
  const json* parsedData = nullptr;
  if (document && document->is_object()) {
    if (auto it = document->find(protocol::kData); it != document->end() && it->is_object()) parsedData = &*it;
  } else if (envelope.Data) {
    // Data holds each member as JSON text; rebuild the object to read it.
    for (const auto& [key, text] : *envelope.Data) data[key] = json::parse(text, nullptr, false);
  }
  if (parsedData) data = *parsedData;
  out.UserInfo.UserId = jr::ToString(jr::Require(data, protocol::kUid.data(), kWhere), protocol::kUid.data(), kWhere);
  out.UserInfo.TaId = jr::ToString(jr::Require(data, protocol::kTaId.data(), kWhere), protocol::kTaId.data(), kWhere);
  out.UserInfo.DeviceId = jr::ToString(jr::Require(data, protocol::kDeviceId.data(), kWhere), protocol::kDeviceId.data(), kWhere);
  out.UserInfo.Gem = jr::ToInt(jr::Require(data, protocol::kGem.data(), kWhere), protocol::kGem.data(), kWhere);
  if (const json* claim = jr::Find(data, protocol::kCouldClaimDailyReward.data()); claim && !claim->is_null()) {
    out.CouldClaimDailyReward = jr::ToBool(*claim, protocol::kCouldClaimDailyReward.data(), kWhere);
  }
  if (const json* ad = jr::Find(data, protocol::kAd.data()); ad && !ad->is_null()) {
    // Also accepted as the text of an object.
    json obj = ad->is_string() ? json::parse(ad->get<std::string>(), nullptr, false) : *ad;
    if (!obj.is_object()) throw BackendFormatError("login reply data: \"ad\" is not an object: " + ad->dump());
    if (const json* count = jr::Find(obj, protocol::kCurrentCouldWatchAdCount.data()); count && !count->is_null()) {
      out.adCount = jr::ToInt(*count, "ad.current_could_watch_ad_count", kWhere);
    }
  }
  if (const json* secret = jr::Find(data, protocol::kInstallSecret.data()); secret && !secret->is_null()) {
    out.InstallSecret = jr::ToString(*secret, protocol::kInstallSecret.data(), kWhere);
  }
  return out;
}

}  // namespace solvane
