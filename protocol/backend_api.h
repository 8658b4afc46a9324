#pragma once
// The backend's HTTP contract as both sides name it: paths, headers, JSON keys and the reply
// codes of the envelope {"code", "message", "data"}. Plain constants, no dependencies.
#include <string_view>

namespace protocol {

// Endpoint paths (relative to the backend base URL).
inline constexpr std::string_view kLoginPath = "/api/v1/users/login";   // POST
inline constexpr std::string_view kUsersPath = "/api/v1/users";         // PUT: gem change report
inline constexpr std::string_view kChatPath = "/api/v1/chat";           // POST: AI reply
inline constexpr std::string_view kTtsPath = "/api/v1/chat/tts";        // POST: speech
inline constexpr std::string_view kEventsPath = "/api/v1/events";       // POST: analytics batch
inline constexpr std::string_view kHealthPath = "/healthz";
inline constexpr std::string_view kMetricsPath = "/metrics";

// Request headers.
inline constexpr std::string_view kAppIdHeader = "X-Chat-AppId";
inline constexpr std::string_view kDeviceIdHeader = "X-Chat-DeviceId";
inline constexpr std::string_view kInstallSecretHeader = "X-Chat-Secret";

// Envelope keys.
inline constexpr std::string_view kCode = "code";
inline constexpr std::string_view kMessage = "message";
inline constexpr std::string_view kData = "data";

// Envelope codes. HTTP 200 carries every business outcome; malformed requests are HTTP 400
// with code 400 in the envelope, rate limiting HTTP 429 with code 429.
inline constexpr int kCodeOk = 200;
inline constexpr int kCodeBadRequest = 400;
inline constexpr int kCodeGrantRefused = 403;     // a gain the app cannot earn
inline constexpr int kCodeUnknownDevice = 404;    // the device never logged in
inline constexpr int kCodeAlreadyUsed = 409;      // daily reward claimed / advert allowance used
inline constexpr int kCodeRateLimited = 429;
inline constexpr int kCodeInternal = 500;
inline constexpr int kCodeUnavailable = 503;
// An AI reply withheld because it held limited words; nothing was charged ("data" carries "gem").
inline constexpr int kCodeReplyRefused = 422;

// Login request and reply keys.
inline constexpr std::string_view kTaId = "ta_id";
inline constexpr std::string_view kDeviceId = "device_id";
inline constexpr std::string_view kGem = "gem";
inline constexpr std::string_view kTzOffset = "tz_offset";  // whole-hour standard offset
// Optional: the zone's current offset in minutes, summer time included.
inline constexpr std::string_view kTzOffsetMinutes = "tz_offset_minutes";
// Login reply data: the per-install secret, issued once at an account's first login and
// required afterwards on gem and AI calls in kInstallSecretHeader.
inline constexpr std::string_view kInstallSecret = "install_secret";
inline constexpr std::string_view kAppId = "app_id";
inline constexpr std::string_view kAppVersion = "app_version";
inline constexpr std::string_view kUid = "uid";
inline constexpr std::string_view kCouldClaimDailyReward = "could_claim_daily_reward";
inline constexpr std::string_view kAd = "ad";
inline constexpr std::string_view kCurrentCouldWatchAdCount = "current_could_watch_ad_count";

// Gem change report keys ("gem" and "device_id" above).
inline constexpr std::string_view kUpdateType = "update_type";  // 1 daily reward, 2 advert
inline constexpr std::string_view kReportId = "report_id";      // applied once per device
inline constexpr int kUpdateDailyReward = 1;
inline constexpr int kUpdateRewardedAd = 2;

// AI chat request: optional list of the reply texts a regenerate replaces; the new reply
// differs from every one of them.
inline constexpr std::string_view kReplacedReplies = "replaced_replies";

// Analytics batch keys: {"device_id", "distinct_id"?, "batch_id", "events": [{"name",
// "kind"?, "time"?, "properties"?}]}. A batch id is accepted once per device.
inline constexpr std::string_view kDistinctId = "distinct_id";
inline constexpr std::string_view kBatchId = "batch_id";
inline constexpr std::string_view kEvents = "events";
inline constexpr std::string_view kEventName = "name";
inline constexpr std::string_view kEventKind = "kind";
inline constexpr std::string_view kEventTime = "time";
inline constexpr std::string_view kEventProperties = "properties";
// Event kinds: "track" (default), "user_set" (user properties) and "report": a field report of
// the app (kReportCrash after a crash, kReportException for an exception it caught), with
// properties {"message", "backtrace", "app_version", "occurred"}.
inline constexpr std::string_view kEventKindReport = "report";
inline constexpr std::string_view kReportCrash = "CrashReport";
inline constexpr std::string_view kReportException = "ExceptionReport";

}  // namespace protocol
