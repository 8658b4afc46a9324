/*
 * Gives the service tests a common base class and a few helpers for canned replies and record
 * look-ups. SetUp puts the process-wide services into a known state on an empty folder, and
 * TearDown puts them back so that the next test in the process is not affected. In between, a test
 * starts work and calls Pump, which runs frames until the result shows. Analytics records, bus
 * sends and log lines pile up in three vectors, which tests read through the look-ups and clear
 * when they want only what comes next.
 */
#pragma once
// Shared set-up for the service tests: a fresh data folder with its preferences store, the
// analytics stand-in initialised there (no shipping), the user document registered, a
// recorder of analytics records and event-bus sends, and a pump that runs frames until a
// condition holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "client/core/app_reset.h"
#include "client/core/msg_event_center.h"
#include "client/core/singleton.h"
#include "client/data/user_data_manager.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "support/loopback_http_server.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device_info.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/install_referrer.h"
#include "engine/task/tasks.h"
#include "support/app_world.h"

namespace services_test {

using testing_support::LoopbackHttpServer;
using Reply = LoopbackHttpServer::Reply;

// The HTTP status and the "code" inside the body are independent: a body with code 500 still goes
// out as HTTP 200 unless a status is given.
inline Reply Json(std::string body, int status = 200, std::string reason = "OK") {
  Reply r;
  r.status = status;
  r.reason = std::move(reason);
  r.headers = {{"Content-Type", "application/json"}};
  r.body = std::move(body);
  return r;
}

// One event-bus send as a listener saw it.
struct Sent {
  solvane::EMessageSubject subject;
  std::vector<bool> flags;  // the payload's booleans
  bool operator==(const Sent&) const = default;
};
// GoogleTest finds this by its name and argument type when a comparison fails; flags {true, false}
// print as [tf] after the subject's name.
inline void PrintTo(const Sent& s, std::ostream* os) {
  *os << solvane::SubjectName(s.subject) << "[";
  for (bool b : s.flags) *os << (b ? "t" : "f");
  *os << "]";
}

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.SetAppReset(solvane::ResetAppState);
    world.Open();
    engine::Log::SetStderr(false);
    // The sink captures this object, so TearDown has to replace it before the fixture dies. Lines
    // below Warning are dropped, and Logged() cannot find them.
    engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      if (level >= engine::LogLevel::Warning) logLines.emplace_back(line);
    });
    // The process id and the test name keep test programs that run side by side out of each
    // other's folders.
    dir = std::filesystem::temp_directory_path() /
          ("solvane-services-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by a run that ended early is removed before
    // use.
    std::filesystem::remove_all(dir);
    engine::DataFolder::Set(dir.string());
    engine::Prefs::Open(dir.string());
    engine::Device::Reset();
    engine::InstallReferrer::Reset();
    StartAnalytics();
    solvane::UserDataManager::Instance();
    RecordBus();
  }

  void TearDown() override {
    // The listener writes into this fixture's records, so it goes before the fixture does.
    engine::Analytics::RemoveListener(listener);
    world.Close();
    engine::Analytics::Shutdown();
    engine::Prefs::Close();
    engine::Device::Reset();
    engine::InstallReferrer::Reset();
    // Tests move or freeze these process-wide clocks; without the reset the next test would start
    // at a shifted time.
    engine::WallClock::Reset();
    engine::RealClock::Unfreeze();
    engine::Log::SetSink({});
    engine::Log::SetStderr(true);
    std::filesystem::remove_all(dir);
  }

  void StartAnalytics(std::string deviceId = "device-under-test") {
    // Tests call this again after a simulated restart. Dropping the previous listener first keeps
    // a record from being stored twice.
    engine::Analytics::RemoveListener(listener);
    engine::AnalyticsSettings settings;
    settings.autoShip = false;
    settings.deviceIdOverride = std::move(deviceId);
    engine::Analytics::Init(settings);
    listener = engine::Analytics::AddListener([this](const engine::AnalyticsRecord& r) { records.push_back(r); });
  }

  // Every send of the subjects the gem rules publish.
  void RecordBus() {
    auto& bus = solvane::MsgEventCenter::Instance();
    for (auto subject : {solvane::EMessageSubject::RefreshGem, solvane::EMessageSubject::RefreshChattingCurrency}) {
      // The listener's key is the subject's number plus one, cast to a pointer: the two subjects
      // get different keys, and a subject numbered 0 does not end up with a null one.
      bus.Register(subject, solvane::MsgListener::Make(this, reinterpret_cast<const void*>(static_cast<intptr_t>(subject) + 1),
                                                       [this, subject](const solvane::MsgParams& p) {
                                                         Sent s{subject, {}};
                                                         for (const auto& v : p) {
                                                           // Values of other types in the payload are passed
                                                           // over; the booleans keep their order.
                                                           if (const bool* b = std::any_cast<bool>(&v)) s.flags.push_back(*b);
                                                         }
                                                         sent.push_back(s);
                                                       }));
    }
  }

  // One frame of the app.
  void Frame(double dt = 1.0 / 60) { world.Frame(dt); }
  // Runs frames until `done` holds.
  bool Pump(const std::function<bool()>& done, double seconds = 10) {
    // The limit uses the system's steady clock, not the engine's, so a test that freezes or
    // advances engine time still times out properly.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      // A frame runs before the condition is first looked at, so even a condition that already
      // holds costs one frame.
      Frame();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      // A short wait between frames leaves time for work on other threads instead of spinning.
      engine::MainThread::WaitForWork(0.005);
    }
  }
  bool PumpUntilDone(const engine::TaskHandle& h, double seconds = 10) {
    // A stopped task counts as finished too, so true says nothing about success.
    return Pump([&] { return h.IsDone() || h.IsStopped(); }, seconds);
  }

  // Runs a task to its end and returns its result (fails the test on a time-out).
  template <class T>
  T Await(engine::Task<T> task) {
    std::optional<T> out;
    std::exception_ptr error;
    // The lambda captures nothing on purpose: captures live in the lambda object, not in the
    // coroutine, while parameters are kept in the coroutine's own frame. Result and exception come
    // back through the two pointers.
    auto run = [](engine::Task<T> t, std::optional<T>* o, std::exception_ptr* e) -> engine::Task<void> {
      try {
        o->emplace(co_await t);
      } catch (...) {
        *e = std::current_exception();
      }
    };
    engine::TaskHandle h = engine::Spawn(run(std::move(task), &out, &error));
    EXPECT_TRUE(PumpUntilDone(h)) << "the task did not finish";
    if (error) std::rethrow_exception(error);
    // Reached when the task neither returned nor threw, as after a time-out; the throw ends the
    // test, as there is no value to return.
    if (!out) throw std::runtime_error("the task gave no result");
    return std::move(*out);
  }

  // Analytics records named `name`, in order.
  std::vector<engine::AnalyticsRecord> Events(const std::string& name) const {
    std::vector<engine::AnalyticsRecord> out;
    for (const auto& r : records) {
      // User-property records such as user_set are of another kind and are left out.
      if (r.kind == "track" && r.name == name) out.push_back(r);
    }
    return out;
  }
  std::vector<std::string> EventNames() const {
    std::vector<std::string> out;
    for (const auto& r : records) {
      if (r.kind == "track") out.push_back(r.name);
    }
    return out;
  }
  bool Logged(const std::string& part) const {
    for (const auto& l : logLines) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }

  testing_support::AppWorld world;
  std::filesystem::path dir;
  std::vector<engine::AnalyticsRecord> records;
  std::vector<Sent> sent;
  std::vector<std::string> logLines;
  uint64_t listener = 0;
};

inline int64_t IntOf(const engine::AnalyticsRecord& r, const std::string& key) {
  auto it = r.properties.find(key);
  // An improbable number stands for a missing key, so that a missing value is not mistaken for 0.
  if (it == r.properties.end()) return -999999;
  return static_cast<int64_t>(it->second.AsNumber());
}
inline std::string TextOf(const engine::AnalyticsRecord& r, const std::string& key) {
  auto it = r.properties.find(key);
  return it == r.properties.end() ? "<absent>" : it->second.ToString();
}

}  // namespace services_test
