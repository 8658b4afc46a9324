/*
 * Turns request bodies into typed inputs for the ledger, and outcomes into JSON reply text. The
 * login, gem change and event parsers get an object from ParseRequestObject, read its fields
 * through a Reader that remembers the first error, and set value only when nothing failed;
 * otherwise error says why. The reply builders fill an ordered envelope of code, message and data,
 * which Dump writes out.
 */
#include "server/api/json_codec.h"

#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/json_nesting.h"
#include "protocol/backend_api.h"
#include "server/api/request_json.h"

namespace server::api {

using nlohmann::json;
using nlohmann::ordered_json;
namespace p = protocol;

namespace {

// Field-level reading with errors that name the key.
class Reader {
 public:
  // Keeps a reference, so the parsed object must outlive the reader. Reading goes on after a
  // failure, so callers must check ok() before they use the results.
  explicit Reader(const json& obj) : obj_(obj) {}

  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }

  // A required or optional string of 0..max bytes (non-empty when `non_empty`).
  std::string String(std::string_view key, bool required, bool non_empty, size_t max = kMaxIdLength) {
    const json* v = Find(key);
    // An explicit null counts as a missing field.
    if (!v || v->is_null()) {
      if (required) Fail(fmt::format("field \"{}\" is missing", key));
      return {};
    }
    if (!v->is_string()) {
      Fail(fmt::format("field \"{}\" must be a string", key));
      return {};
    }
    const auto& s = v->get_ref<const std::string&>();
    if (non_empty && s.empty()) Fail(fmt::format("field \"{}\" must not be empty", key));
    if (s.size() > max) Fail(fmt::format("field \"{}\" is longer than {} bytes", key, max));
    // A string that broke a rule is still returned; only ok() tells the caller.
    return s;
  }

  // A required or optional id: a string as above with no control character (a NUL would cut
  // the id short in some stores, and two different ids would name one record).
  std::string Id(std::string_view key, bool required, bool non_empty = true) {
    std::string s = String(key, required, non_empty);
    if (ok() && HasControlCharacter(s)) Fail(fmt::format("field \"{}\" must not hold control characters", key));
    return s;
  }

  // A required or optional integer within [lo, hi].
  int64_t Int(std::string_view key, bool required, int64_t lo, int64_t hi, int64_t fallback = 0) {
    const json* v = Find(key);
    if (!v || v->is_null()) {
      if (required) Fail(fmt::format("field \"{}\" is missing", key));
      return fallback;
    }
    // A number written as 5.0 is a float to the parser and is refused.
    if (!v->is_number_integer()) {
      Fail(fmt::format("field \"{}\" must be an integer", key));
      return fallback;
    }
    // Large unsigned values must be caught before the signed read: 18446744073709551615 would turn
    // into -1 and could pass the range test. The cast needs hi to be non-negative.
    if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(hi)) {
      Fail(fmt::format("field \"{}\" must be between {} and {}", key, lo, hi));
      return fallback;
    }
    int64_t n = v->get<int64_t>();
    if (n < lo || n > hi) {
      Fail(fmt::format("field \"{}\" must be between {} and {}", key, lo, hi));
      return fallback;
    }
    return n;
  }

  void Fail(std::string message) {
    // The first failure wins, so the caller hears about the earliest bad field read.
    if (error_.empty()) error_ = std::move(message);
  }

 private:
  const json* Find(std::string_view key) const {
    auto it = obj_.find(key);
    return it == obj_.end() ? nullptr : &*it;
  }
  const json& obj_;
  std::string error_;
};


constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

template <typename J>
std::string Dump(const J& j) {
  // Compact output. Invalid UTF-8 is replaced, where the default handler would throw.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

bool HasControlCharacter(std::string_view s) {
  for (char c : s) {
    // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would wrongly count
    // as below 0x20.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return true;
  }
  return false;
}

Parsed<LoginInput> ParseLogin(std::string_view body) {
  Parsed<LoginInput> out;
  auto j = ParseRequestObject(body, out.error);
  if (!j) return out;
  Reader r(*j);
  LoginInput in;
  in.ta_id = r.String(p::kTaId, false, false);
  in.device_id = r.Id(p::kDeviceId, true);
  in.claimed_gem = r.Int(p::kGem, false, kInt32Min, kInt32Max);
  in.tz_offset = static_cast<int>(r.Int(p::kTzOffset, false, -12, 14));
  // Read only when sent, so tz_minutes otherwise keeps its default and an explicit 0 stays
  // distinct from nothing. The range is -720 to 840.
  if (j->contains(p::kTzOffsetMinutes) && !(*j)[p::kTzOffsetMinutes].is_null()) {
    in.tz_minutes = static_cast<int>(r.Int(p::kTzOffsetMinutes, true, -12 * 60, 14 * 60));
  }
  in.app_id = r.String(p::kAppId, false, false);
  in.app_version = r.String(p::kAppVersion, false, false, 32);
  if (!r.ok()) {
    out.error = r.error();
    return out;
  }
  out.value = std::move(in);
  return out;
}

// The gem delta must be present, though 0 is accepted. The report id may be left out or null, but
// an empty string is refused.
Parsed<GemChangeInput> ParseGemChange(std::string_view body) {
  Parsed<GemChangeInput> out;
  auto j = ParseRequestObject(body, out.error);
  if (!j) return out;
  Reader r(*j);
  GemChangeInput in;
  in.delta = r.Int(p::kGem, true, kInt32Min, kInt32Max);
  in.device_id = r.Id(p::kDeviceId, true);
  in.update_type = static_cast<int>(r.Int(p::kUpdateType, false, 0, 2));
  in.report_id = r.Id(p::kReportId, false);
  if (!r.ok()) {
    out.error = r.error();
    return out;
  }
  out.value = std::move(in);
  return out;
}

// All or nothing: one bad event refuses the whole batch. The event count is checked before any
// event is read.
Parsed<EventBatch> ParseEventBatch(std::string_view body, size_t max_events) {
  Parsed<EventBatch> out;
  auto j = ParseRequestObject(body, out.error);
  if (!j) return out;
  Reader r(*j);
  EventBatch batch;
  batch.device_id = r.Id(p::kDeviceId, true);
  batch.distinct_id = r.Id(p::kDistinctId, false, false);
  batch.batch_id = r.Id(p::kBatchId, true);
  if (!r.ok()) {
    out.error = r.error();
    return out;
  }
  auto events = j->find(p::kEvents);
  if (events == j->end() || !events->is_array()) {
    out.error = "field \"events\" must be an array";
    return out;
  }
  if (events->size() > max_events) {
    out.error = fmt::format("field \"events\" holds more than {} events", max_events);
    return out;
  }
  for (size_t i = 0; i < events->size(); ++i) {
    const json& e = (*events)[i];
    if (!e.is_object()) {
      out.error = fmt::format("events[{}] must be an object", i);
      return out;
    }
    // A fresh reader per event keeps its error apart, so the message can start with the index, as
    // in "events[2]: ".
    Reader er(e);
    AnalyticsEvent ev;
    ev.name = er.String(p::kEventName, true, true, 256);
    ev.kind = er.String(p::kEventKind, false, false, 32);
    // Missing, null and empty kinds all become "track".
    if (ev.kind.empty()) ev.kind = "track";
    if (er.ok() && ev.kind != "track" && ev.kind != "user_set" && ev.kind != p::kEventKindReport) {
      er.Fail("field \"kind\" must be \"track\", \"user_set\" or \"report\"");
    }
    auto time = e.find(p::kEventTime);
    if (time != e.end() && !time->is_null()) {
      if (time->is_string()) {
        // Text longer than 64 bytes is cut, not refused; an integer time is kept as its decimal
        // digits.
        ev.time = time->get<std::string>().substr(0, 64);
      } else if (time->is_number_integer()) {
        ev.time = time->dump();
      } else {
        er.Fail("field \"time\" must be a string or an integer");
      }
    }
    auto props = e.find(p::kEventProperties);
    if (props != e.end() && !props->is_null()) {
      if (!props->is_object()) {
        er.Fail("field \"properties\" must be an object");
      } else {
        ev.properties_json = Dump(*props);
      }
    } else {
      // Stored properties are thus an object's text even when none were sent.
      ev.properties_json = "{}";
    }
    if (!er.ok()) {
      out.error = fmt::format("events[{}]: {}", i, er.error());
      return out;
    }
    batch.events.push_back(std::move(ev));
  }
  out.value = std::move(batch);
  return out;
}

// ordered_json keeps insertion order, so code, message and data appear in that sequence.
std::string EnvelopeJson(int code, std::string_view message) {
  ordered_json j;
  j[p::kCode] = code;
  j[p::kMessage] = std::string(message);
  j[p::kData] = nullptr;
  return Dump(j);
}

std::string EnvelopeWithGemJson(int code, std::string_view message, int64_t gem) {
  ordered_json j;
  j[p::kCode] = code;
  j[p::kMessage] = std::string(message);
  j[p::kData] = ordered_json{{p::kGem, gem}};
  return Dump(j);
}

std::string LoginReplyJson(const LoginOutcome& out) {
  ordered_json j;
  j[p::kCode] = out.code;
  j[p::kMessage] = out.message;
  if (!out.ok()) {
    j[p::kData] = nullptr;
    return Dump(j);
  }
  const UserRecord& u = out.account.user;
  ordered_json data;
  data[p::kUid] = u.uid;
  data[p::kTaId] = u.ta_id;
  data[p::kDeviceId] = u.device_id;
  data[p::kGem] = u.gem;
  data[p::kCouldClaimDailyReward] = out.account.could_claim_daily_reward;
  data[p::kAd] = ordered_json{{p::kCurrentCouldWatchAdCount, out.account.ads_left}};
  // The key is left out altogether when the outcome carries no secret.
  if (!out.install_secret.empty()) data[p::kInstallSecret] = out.install_secret;
  j[p::kData] = std::move(data);
  return Dump(j);
}

std::string GemChangeReplyJson(const GemChangeOutcome& out) {
  ordered_json j;
  j[p::kCode] = out.code;
  j[p::kMessage] = out.message;
  // The balance decides, not the code, so a refused change can still report the current gems.
  if (out.balance) {
    ordered_json data;
    data[p::kGem] = *out.balance;
    data["applied"] = out.applied;
    data["duplicate"] = out.duplicate;
    j[p::kData] = std::move(data);
  } else {
    j[p::kData] = nullptr;
  }
  return Dump(j);
}

std::string EventsReplyJson(const EventsOutcome& out) {
  ordered_json j;
  j[p::kCode] = out.code;
  j[p::kMessage] = out.message;
  if (out.ok()) {
    j[p::kData] = ordered_json{{"accepted", out.accepted}, {"duplicate", out.duplicate}};
  } else {
    j[p::kData] = nullptr;
  }
  return Dump(j);
}

std::string FlatObjectJson(std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
  // Made an object explicitly, so an empty list gives {} and not null. A repeated key keeps its
  // last value.
  ordered_json j = ordered_json::object();
  for (const auto& [k, v] : members) j[std::string(k)] = std::string(v);
  return Dump(j);
}

std::string CompactJson(std::string_view json_text) {
  // Parsing without exceptions lets text that is not JSON come back unchanged. Plain json sorts
  // keys, so {"b":1, "a":2} becomes {"a":2,"b":1}.
  json j = json::parse(json_text.begin(), json_text.end(), nullptr, false);
  return j.is_discarded() ? std::string(json_text) : Dump(j);
}

}  // namespace server::api
