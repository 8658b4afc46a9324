#include "client/services/login_response.h"

#include "client/core/json_read.h"
#include "client/services/backend_format_error.h"
#include "protocol/backend_api.h"

namespace solvane {

using nlohmann::json;

namespace {
// A balance or an allowance: never below zero; a number or the text of one.
constexpr json_read::WholeRule kCount{0, INT32_MAX, true};

// The text parsed as JSON; null when it is not JSON (the caller refuses what is not an object).
json ParseOrNull(const std::string& text, const std::string& where) {
  try {
    return json_read::Parse(text, where);
  } catch (const json_read::Error&) {
    return nullptr;
  }
}
}  // namespace

LoginResponse ReadLoginResponse(const RequestResponse& envelope, const nlohmann::json* document) {
  static const std::string kWhere = "login reply data";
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
  try {
    using json_read::RequiredField;
    RequiredField(data, protocol::kUid.data(), out.UserInfo.UserId, kWhere);
    RequiredField(data, protocol::kTaId.data(), out.UserInfo.TaId, kWhere);
    RequiredField(data, protocol::kDeviceId.data(), out.UserInfo.DeviceId, kWhere);
    // The server's balance never goes below zero; neither does today's advert allowance.
    RequiredField(data, protocol::kGem.data(), out.UserInfo.Gem, kWhere, kCount);
    json_read::Field(data, protocol::kCouldClaimDailyReward.data(), out.CouldClaimDailyReward, kWhere, json_read::LooseFlag{});
    if (const json* ad = json_read::Member(data, protocol::kAd.data())) {
      const std::string at = json_read::At(kWhere, protocol::kAd);
      // Also accepted as the text of an object.
      json obj = ad->is_string() ? ParseOrNull(ad->get<std::string>(), at) : *ad;
      if (!obj.is_object()) throw json_read::Error(at + ": expected an object: " + ad->dump());
      json_read::Field(obj, protocol::kCurrentCouldWatchAdCount.data(), out.adCount, at, kCount);
    }
    json_read::Field(data, protocol::kInstallSecret.data(), out.InstallSecret, kWhere);
  } catch (const json_read::Error& e) {
    throw BackendFormatError(e.what());
  }
  return out;
}

}  // namespace solvane
