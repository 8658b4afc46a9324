/*
 * Keeps gem changes in a stored queue and sends them to the backend one at a time until each is
 * answered. Enqueue adds to _pending and rewrites the stored list; Kick, SendNow, Flush and the
 * focus listener lead to Drain, which hands the front report to SendOne. SendOne sends it through
 * HttpManager, has Judge read the answer, and removes the report unless it must be retried. Kick
 * starts nothing while _sending or _retryWaiting is set, so code that stops the pause must clear
 * its flag too.
 */
#include "client/services/gem_report_outbox.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "client/core/debug_util.h"
#include "client/services/http_manager.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/store_notices.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/unique_id.h"
#include "engine/task/tasks.h"
#include "protocol/backend_api.h"

namespace solvane {
namespace {

using nlohmann::json;

constexpr const char* kUnreadableSuffix = "_Unreadable";

// What one answer of the server means for the report.
enum class Verdict { Applied, Refused, Retry };

struct Answer {
  Verdict verdict = Verdict::Retry;
  std::optional<int> balance;  // "data"."gem" when the reply carries it
  std::string why;
};

// The envelope's code (an integer or its text); -1 when it is neither.
int CodeOf(const json& code) {
  if (code.is_number_integer()) return code.get<int>();
  if (code.is_string()) {
    const std::string& s = code.get_ref<const std::string&>();
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // The whole text has to be a number: "200" gives 200, while "200x" and "" end as -1, which
    // Judge treats as a retry.
    if (!s.empty() && end && *end == '\0') return static_cast<int>(v);
  }
  return -1;
}

// Looks at delivery first, then the HTTP status, then the envelope's code. The verdict starts as
// Retry, so an early return that leaves it alone keeps the report in the outbox.
Answer Judge(const JsonCallResult& r) {
  Answer a;
  if (!r.Delivered) {
    a.why = r.Response.MessageText();
    return a;
  }
  if (r.Status == 400) {
    a.verdict = Verdict::Refused;
    a.why = r.Response.MessageText();
    return a;
  }
  if (r.Status >= 400) {  // rate limited, server trouble, a route that is not there (yet)
    a.why = r.Response.MessageText();
    return a;
  }
  // The body as SendJson parsed it: read here, not parsed again.
  if (!r.Document || !r.Document->is_object() || !r.Document->contains(protocol::kCode)) {
    a.why = "the reply is not the backend's envelope";
    return a;
  }
  const json& j = *r.Document;
  // Read before the code is judged, so a refusal in the envelope can also deliver a balance. A
  // value outside the int range leaves the balance empty.
  if (auto data = j.find(protocol::kData); data != j.end() && data->is_object()) {
    if (auto gem = data->find(protocol::kGem); gem != data->end() && gem->is_number_integer()) {
      int64_t g = gem->get<int64_t>();
      if (g >= std::numeric_limits<int>::min() && g <= std::numeric_limits<int>::max()) a.balance = static_cast<int>(g);
    }
  }
  int c = CodeOf(j.at(protocol::kCode));
  a.why = r.Response.MessageText();
  if (c == protocol::kCodeOk) {
    a.verdict = Verdict::Applied;
  } else if (c == protocol::kCodeUnknownDevice || c == protocol::kCodeRateLimited || c >= protocol::kCodeInternal || c < 0) {
    // 404: the device has not logged in yet; the report is applied after the login.
    a.verdict = Verdict::Retry;
  } else {
    a.verdict = Verdict::Refused;
  }
  return a;
}

json ToJson(const GemReport& r) {
  json j;
  j["report_id"] = r.report_id;
  j["gem"] = r.gem;
  j["device_id"] = r.device_id;
  j["update_type"] = r.update_type;
  return j;
}

}  // namespace

GemReportOutbox::GemReportOutbox() {
  Reload();
  // Coming back to the app is when the network has most likely come back too.
  _focusListener = engine::Lifecycle::OnFocus([](bool focused) {
    if (focused && GemReportOutbox::Exists()) GemReportOutbox::Instance().SendNow();
  });
}

GemReportOutbox::~GemReportOutbox() { engine::Lifecycle::Unsubscribe(_focusListener); }

void GemReportOutbox::Reload() {
  _pending.clear();
  engine::Prefs& prefs = engine::Prefs::Instance();
  std::string text = prefs.GetString(kPrefKey);
  if (text.empty()) return;
  json j = json::parse(text, nullptr, false);
  bool ok = j.is_array();
  if (ok) {
    for (const json& e : j) {
      // One bad entry condemns the whole list: if the third of three is bad, the two already read
      // are cleared again below and the full text is set aside.
      if (!e.is_object() || !e.contains("report_id") || !e["report_id"].is_string() || !e.contains("gem") ||
          !e["gem"].is_number_integer() || !e.contains("device_id") || !e["device_id"].is_string()) {
        ok = false;
        break;
      }
      GemReport r;
      r.report_id = e["report_id"].get<std::string>();
      r.gem = e["gem"].get<int>();
      r.device_id = e["device_id"].get<std::string>();
      r.update_type = e.contains("update_type") && e["update_type"].is_number_integer() ? e["update_type"].get<int>() : 0;
      _pending.push_back(std::move(r));
    }
  }
  if (!ok) {
    // Keep the text for support rather than dropping gem changes without a trace.
    engine::Log::Error("preference {} holds unreadable gem reports; kept under {}{} and not sent", kPrefKey, kPrefKey,
                       kUnreadableSuffix);
    prefs.SetString(std::string(kPrefKey) + kUnreadableSuffix, text);
    engine::StoreNotices::Add(
        "Some gem changes waiting to reach the server could not be read. A copy was kept for support.");
    prefs.DeleteKey(kPrefKey);
    prefs.Save();
    _pending.clear();
  }
}

// Rewrites the whole list but leaves saving the preferences to the caller. An empty queue is
// stored as [], which Reload accepts as a valid empty list.
void GemReportOutbox::Store() {
  json j = json::array();
  for (const auto& r : _pending) j.push_back(ToJson(r));
  engine::Prefs::Instance().SetString(kPrefKey, j.dump());
}

void GemReportOutbox::Enqueue(GemReport report) {
  // The id is fixed before the report is stored, so a later attempt, even after a restart, carries
  // the same one.
  if (report.report_id.empty()) report.report_id = engine::NewUniqueId128();
  _pending.push_back(std::move(report));
  Store();
}

void GemReportOutbox::Add(GemReport report) {
  Enqueue(std::move(report));
  engine::Prefs::Instance().Save();
  Kick();
}

const std::vector<GemReport>& GemReportOutbox::Pending() const { return _pending; }

int GemReportOutbox::PendingDelta() const {
  // Summed in 64 bits so that large changes do not overflow on the way, then clamped to int; -5
  // and +20 waiting give 15.
  int64_t sum = 0;
  for (const auto& r : _pending) sum += r.gem;
  return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void GemReportOutbox::Kick() {
  if (_sending || _pending.empty() || _retryWaiting) return;
  engine::Spawn(Drain(), "gem reports");
}

void GemReportOutbox::SendNow() {
  if (_retryWaiting) {
    // A stopped pause does not reach the line that clears its flag, so the flag is cleared here;
    // otherwise Kick would return at once. The length in _retryPause is kept.
    _retry.Stop();
    _retryWaiting = false;
  }
  Kick();
}

engine::Task<bool> GemReportOutbox::Flush() {
  if (_retryWaiting) {
    _retry.Stop();
    _retryWaiting = false;
  }
  auto idle = [this] { return !_sending; };
  // A Drain already running has to finish first, or both would send the same front report. It may
  // also have emptied the queue, which counts as success.
  co_await engine::WaitUntil(idle);
  if (_pending.empty()) co_return true;
  bool done = co_await Drain();
  co_return done;
}

engine::Task<bool> GemReportOutbox::Drain() {
  _sending = true;
  // Clears _sending on every way out, exceptions included; left set, it would block Kick and keep
  // Flush waiting.
  struct ClearOnExit {
    bool& flag;
    ~ClearOnExit() { flag = false; }
  } clear{_sending};
  while (!_pending.empty()) {
    // A copy, because _pending may grow and move its elements while SendOne waits. Reports added
    // meanwhile are picked up by this same loop.
    GemReport report = _pending.front();
    Attempt attempt = co_await SendOne(report);
    if (attempt == Attempt::Retry) {
      _retryWaiting = true;
      // The pause is passed on before it is doubled, so failures in a row wait 5, 10, 20, 40 and
      // then 60 seconds. A drain that empties the queue sets it back to 5.
      _retry = engine::Spawn(RetryAfterPause(_retryPause), "gem report retry");
      _retryPause = std::min(_retryPause * 2, kMaxRetrySeconds);
      co_return false;
    }
  }
  _retryPause = kFirstRetrySeconds;
  co_return true;
}

engine::Task<GemReportOutbox::Attempt> GemReportOutbox::SendOne(GemReport report) {
  JsonParams body;
  body.Set(std::string(protocol::kGem), report.gem).Set(std::string(protocol::kDeviceId), report.device_id);
  if (report.update_type != 0) body.Set(std::string(protocol::kUpdateType), report.update_type);
  body.Set(std::string(protocol::kReportId), report.report_id);
  HttpManager& http = HttpManager::Instance();
  JsonCallResult result = co_await http.SendJson("PUT", http.GetUrl(RequestUrl::CommonConsume), std::move(body), true);
  DebugUtil::Log(result.Response.Success ? "通知服务器消耗金币成功" : "通知服务器消耗金币失败");

  Answer answer = Judge(result);
  if (answer.verdict == Verdict::Retry) {
    engine::Log::Warning("gem report {} ({:+}) not delivered: {}; kept for a later attempt", report.report_id,
                         report.gem, answer.why);
    co_return Attempt::Retry;
  }
  // A refused report is logged and then removed like an applied one, so it does not hold up those
  // behind it.
  if (answer.verdict == Verdict::Refused) {
    engine::Log::Warning("gem report {} ({:+}) refused by the server: {}", report.report_id, report.gem, answer.why);
  }
  auto it = std::find_if(_pending.begin(), _pending.end(),
                         [&](const GemReport& r) { return r.report_id == report.report_id; });
  if (it != _pending.end()) _pending.erase(it);
  Store();
  engine::Prefs::Instance().Save();
  // Comes after the removal and the save: with -5 and -3 waiting, the answer to -5 reaches the
  // hook when PendingDelta is already -3.
  if (answer.balance && OnServerBalance) OnServerBalance(*answer.balance);
  co_return Attempt::Done;
}

engine::Task<void> GemReportOutbox::RetryAfterPause(double seconds) {
  co_await engine::RealDelay(seconds);
  // Has to be cleared before Kick, which does nothing while it is set.
  _retryWaiting = false;
  Kick();
}

}  // namespace solvane
