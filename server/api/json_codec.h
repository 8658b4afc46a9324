#pragma once
// Reading request bodies and writing reply envelopes. The only translation unit of the API
// that sees nlohmann/json. A reader returns the parsed record or a message naming the field
// that is missing or of the wrong type (answered as HTTP 400).
#include <optional>
#include <string>
#include <string_view>

#include "server/ledger/gem_ledger.h"

namespace server::api {

template <typename T>
struct Parsed {
  std::optional<T> value;
  std::string error;  // set when value is empty
};

inline constexpr size_t kMaxIdLength = 128;  // device, ta and report ids

// Whether `s` holds a byte below 0x20 or DEL (refused in ids).
bool HasControlCharacter(std::string_view s);

Parsed<LoginInput> ParseLogin(std::string_view body);
Parsed<GemChangeInput> ParseGemChange(std::string_view body);
Parsed<EventBatch> ParseEventBatch(std::string_view body, size_t max_events);

// {"code": code, "message": message, "data": null}
std::string EnvelopeJson(int code, std::string_view message);
// {"code": code, "message": message, "data": {"gem": gem}}
std::string EnvelopeWithGemJson(int code, std::string_view message, int64_t gem);
// Login data: uid, ta_id, device_id, gem, could_claim_daily_reward, ad.current_could_watch_ad_count,
// and install_secret when one was issued.
std::string LoginReplyJson(const LoginOutcome& out);
// Gem change: data {"gem": balance} whenever the balance is known, plus "duplicate".
std::string GemChangeReplyJson(const GemChangeOutcome& out);
// Events: data {"accepted": n, "duplicate": bool}.
std::string EventsReplyJson(const EventsOutcome& out);
// A JSON object of string values, e.g. for /healthz.
std::string FlatObjectJson(std::initializer_list<std::pair<std::string_view, std::string_view>> members);
// The properties of a stored event re-read as compact JSON (for the admin listing).
std::string CompactJson(std::string_view json_text);

}  // namespace server::api
