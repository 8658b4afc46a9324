// The analytics stand-in: ids kept across runs, the durable queue, and batches that reach
// the receiver exactly once across failures and restarts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/store_notices.h"
#include "engine/core/time.h"
#include "support/loopback_http_server.h"
#include "engine/platform/data_folder.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/analytics.h"
#include "engine/task/frame_stepper.h"
#include "engine/task/tasks.h"

using namespace engine;
using testing_support::LoopbackHttpServer;
using Reply = LoopbackHttpServer::Reply;
namespace fs = std::filesystem;

namespace {

// A receiver that stores each batch id once, like the server's.
class FakeReceiver {
 public:
  // The route captures this, so the receiver must stay in place for as long as a request can still
  // arrive.
  explicit FakeReceiver(LoopbackHttpServer& server) {
    server.Route("/api/v1/events", [this](const LoopbackHttpServer::Request& r) { return Receive(r); });
  }
  // The next `n` batches get `reply` (after being stored when `store` is set: a lost reply).
  void Override(int n, Reply reply, bool store) {
    // Receive takes the same mutex, so a batch sees either the old override or the whole new one,
    // never a new count with an old reply.
    std::lock_guard l(m_);
    overrides_ = n;
    override_ = std::move(reply);
    storeOverridden_ = store;
  }
  // Names come in the order their batches were stored, and a copy is returned so that the caller
  // can compare it without the lock.
  std::vector<std::string> EventNames() const {
    std::lock_guard l(m_);
    return names_;
  }
  // Unlike EventNames, this counts every delivery that arrived: repeats and batches answered with
  // an error are in it too, so its size is the number of attempts that reached the receiver.
  std::vector<std::string> BatchIdsSent() const {
    std::lock_guard l(m_);
    return sent_;
  }
  std::vector<nlohmann::json> Bodies() const {
    std::lock_guard l(m_);
    return bodies_;
  }

 private:
  // The body and the id are noted before the reply is chosen, which is why overridden batches
  // still show up in BatchIdsSent and Bodies. Only the store step decides whether the events
  // count.
  Reply Receive(const LoopbackHttpServer::Request& r) {
    std::lock_guard l(m_);
    auto j = nlohmann::json::parse(r.body);
    bodies_.push_back(j);
    std::string id = j["batch_id"];
    sent_.push_back(id);
    auto store = [&] {
      // The id set makes a repeat harmless: when a batch with e1 and e2 arrives twice, the second
      // insert fails and the names stay e1, e2.
      if (!ids_.insert(id).second) return false;
      for (const auto& e : j["events"]) names_.push_back(e["name"]);
      return true;
    };
    // An override is used up by each batch, stored or not. With storeOverridden_ set, the events
    // are kept although the sender sees an error, so it has to send them again.
    if (overrides_ > 0) {
      --overrides_;
      if (storeOverridden_) store();
      return override_;
    }
    bool fresh = store();
    // A repeat still gets status 200, only with another message. The sender must be able to take
    // it as delivered, or a batch whose first reply was lost would stay queued for good.
    return Reply{200, "OK", {}, std::string(R"({"code":200,"message":")") + (fresh ? "ok" : "batch already received") +
                                    R"(","data":{}})", 0, true, 0, 0};
  }

  mutable std::mutex m_;
  std::set<std::string> ids_;
  std::vector<std::string> names_, sent_;
  std::vector<nlohmann::json> bodies_;
  int overrides_ = 0;
  Reply override_;
  bool storeOverridden_ = false;
};

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThread::BindToCurrentThread();
    MainThread::Drain();
    TaskScheduler::Reset();
    // With the clock frozen, retry pauses and batch ages move only when a test calls
    // RealClock::Advance, however slowly the test runs.
    RealClock::Freeze(1000);
    Log::SetStderr(false);
    // The sink holds a pointer to this fixture, so TearDown has to replace it before the fixture
    // is destroyed.
    Log::SetSink([this](LogLevel level, std::string_view line) {
      if (level >= LogLevel::Warning) warnings.emplace_back(line);
    });
    // The process id and the test name keep tests that run at the same time out of each other's
    // files. The folder is still emptied first, as an earlier process may have had the same id.
    dir = fs::temp_directory_path() / ("solvane-analytics-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    DataFolder::Set(dir.string());
    Prefs::Open(dir.string());
    // Notices outlive a single test, so those left by an earlier one are taken out here; otherwise
    // the counts checked below would be off.
    StoreNotices::TakeAll();
  }
  // Analytics stops first, while its preferences and its folder still exist, and the files are
  // deleted last.
  void TearDown() override {
    Analytics::Shutdown();
    Prefs::Close();
    TaskScheduler::Reset();
    MainThread::Drain();
    RealClock::Unfreeze();
    Log::SetSink({});
    Log::SetStderr(true);
    fs::remove_all(dir);
  }

  // Init as a fresh process would (`receiver` empty: nothing is shipped).
  void Start(const std::string& receiver, size_t batchSize = 50, std::string deviceId = {}) {
    // Tests also call this while analytics is already running, so Init has to replace the settings
    // of the run before. With autoShip off, a send begins only with a full batch or a Flush, which
    // lets a test choose the moment.
    AnalyticsSettings s;
    s.receiverUrl = receiver;
    s.batchSize = batchSize;
    s.autoShip = false;
    s.deviceIdOverride = std::move(deviceId);
    s.headers = {{"X-Chat-AppId", "test-app"}};
    Analytics::Init(s);
  }
  // Stands for being offline: the send fails with no HTTP status at all, unlike the error replies
  // made with Override.
  std::string ClosedReceiver() const {
    return "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/api/v1/events";
  }
  // Runs frames until the condition holds and returns false at the limit, so callers assert the
  // result. The limit uses the steady clock because RealClock is frozen and would never reach it.
  // The condition is checked after the frame and before the limit, so it gets at least one try.
  static bool Pump(const std::function<bool()>& done, double seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      StepFrame();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      MainThread::WaitForWork(0.005);
    }
  }
  // Idle means that no send is under way, not that the queue is empty: after a failed send this
  // returns true with the records still pending.
  static bool Idle() {
    return Pump([] { return !Analytics::Shipping(); });
  }
  // A missing file reads as an empty string instead of failing here.
  std::string ReadFile(const fs::path& p) const {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Looks through the warnings of the whole test, including those from before a restart within it.
  bool Warned(const std::string& part) const {
    for (const auto& w : warnings) {
      if (w.find(part) != std::string::npos) return true;
    }
    return false;
  }

  fs::path dir;
  std::vector<std::string> warnings;
  // The server lives for the whole test, so each restarted run meets the same receiver with the
  // batch ids it already knows.
  LoopbackHttpServer server;
};

TEST_F(AnalyticsTest, IdsAreMadeOnceAndKept) {
  Start("");
  const std::string device = Analytics::DeviceId();
  const std::string distinct = Analytics::DistinctId();
  EXPECT_THAT(device, ::testing::MatchesRegex("[0-9a-f]{32}"));
  EXPECT_THAT(distinct, ::testing::MatchesRegex("[0-9a-f]{32}"));
  EXPECT_NE(device, distinct);
  Analytics::Shutdown();
  // After Shutdown the id is empty, so the equal ids below were loaded again and are not left over
  // in memory.
  EXPECT_EQ(Analytics::DeviceId(), "");

  Start("");
  EXPECT_EQ(Analytics::DeviceId(), device);
  EXPECT_EQ(Analytics::DistinctId(), distinct);
  Start("", 50, "support-device");
  EXPECT_EQ(Analytics::DeviceId(), "support-device");
  EXPECT_EQ(Analytics::DistinctId(), distinct);
  Start("");
  EXPECT_EQ(Analytics::DeviceId(), device) << "the override never replaces the stored id";

  // Another installation (data folder, with its own preferences) gets other ids.
  DataFolder::Set((dir / "other").string());
  // The preferences have to move too, because they hold a copy of the ids. With only the data
  // folder changed, the old identity would come back from that copy.
  Prefs::Open((dir / "other").string());
  Start("");
  EXPECT_NE(Analytics::DeviceId(), device);
}

// With a batch size of two, e1 and e2 form one batch and e3 waits for the next. The first batch is
// tried three times in all: offline, with a lost reply, and at last with success.
TEST_F(AnalyticsTest, ABatchSurvivesFailuresAndRestartsAndIsCountedOnce) {
  FakeReceiver receiver(server);
  // Offline: the first batch is sealed and fails; the third event waits.
  Start(ClosedReceiver(), 2);
  Analytics::Track("e1", {{"n", 1}});
  Analytics::Track("e2", {{"n", 2}});
  Analytics::Track("e3", {{"n", 3}});
  ASSERT_TRUE(Idle());
  // Records in a sealed batch still count as pending until the receiver acknowledges them, so the
  // number is two sealed and one waiting.
  EXPECT_EQ(Analytics::PendingCount(), 3u);
  EXPECT_TRUE(Warned("not delivered"));

  // Killed; next run online, but the reply to the first batch is lost after it was stored.
  Analytics::Shutdown();
  Start(server.Url("/api/v1/events"), 2);
  EXPECT_EQ(Analytics::PendingCount(), 3u);
  // The receiver keeps e1 and e2 but answers 503, so from here on the two sides disagree about
  // whether the batch arrived.
  receiver.Override(1, Reply{503, "Service Unavailable", {}, "", 0, true, 0, 0}, true);
  Analytics::Flush();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Analytics::PendingCount(), 3u) << "not acknowledged: kept";

  // Killed again; the next run sends the same batch under the same id, then the rest.
  Analytics::Shutdown();
  Start(server.Url("/api/v1/events"), 2);
  // The clock has not moved since the failure, so this also shows that no retry pause from the
  // earlier run holds the Flush back. It also sends e3, although one record does not fill a batch.
  Analytics::Flush();
  ASSERT_TRUE(Pump([] { return Analytics::PendingCount() == 0 && !Analytics::Shipping(); }));
  auto ids = receiver.BatchIdsSent();
  // The offline attempt never reached the receiver. The three are the 503 attempt, its repeat, and
  // the batch with e3.
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], ids[1]) << "a batch keeps its id across restarts";
  EXPECT_NE(ids[1], ids[2]);
  EXPECT_EQ(receiver.EventNames(), (std::vector<std::string>{"e1", "e2", "e3"}));

  // Nothing is left for a further run.
  Analytics::Shutdown();
  Start(server.Url("/api/v1/events"), 2);
  EXPECT_EQ(Analytics::PendingCount(), 0u);
  // A Flush with nothing queued must not send an empty batch; the count below stays at three.
  Analytics::Flush();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(receiver.BatchIdsSent().size(), 3u);
}

TEST_F(AnalyticsTest, TheBatchBodyCarriesIdsRecordsAndHeaders) {
  FakeReceiver receiver(server);
  Start(server.Url("/api/v1/events"), 10, "dev-9");
  // Two records do not fill a batch of ten, so it is the Flush that sends them. The event and the
  // user property change travel in one batch, told apart by their kind.
  Analytics::Track("GemUpdate", {{"old", 80}, {"current", 120}, {"flag", true}, {"ratio", 0.5}, {"who", "Aiko"}});
  Analytics::UserSet({{"Gem", 120}});
  Analytics::Flush();
  ASSERT_TRUE(Pump([] { return Analytics::PendingCount() == 0; }));
  auto bodies = receiver.Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  const auto& b = bodies[0];
  EXPECT_EQ(b["device_id"], "dev-9");
  EXPECT_EQ(b["distinct_id"], Analytics::DistinctId());
  EXPECT_THAT(b["batch_id"].get<std::string>(), ::testing::MatchesRegex("[0-9a-f]{32}"));
  ASSERT_EQ(b["events"].size(), 2u);
  const auto& e = b["events"][0];
  EXPECT_EQ(e["name"], "GemUpdate");
  EXPECT_EQ(e["kind"], "track");
  EXPECT_THAT(e["time"].get<std::string>(), ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\\.[0-9]{3}Z"));
  // Comparing parsed JSON ignores the order of the keys but not the types: flag has to arrive as a
  // boolean, not as 1.
  EXPECT_EQ(e["properties"], nlohmann::json::parse(R"({"current":120,"flag":true,"old":80,"ratio":0.5,"who":"Aiko"})"));
  EXPECT_EQ(b["events"][1]["kind"], "user_set");
  EXPECT_EQ(b["events"][1]["properties"], nlohmann::json::parse(R"({"Gem":120})"));
  auto seen = server.Seen();
  EXPECT_EQ(seen[0].Header("X-Chat-AppId"), "test-app");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
}

TEST_F(AnalyticsTest, ATornLastLineIsSkippedAndNothingElseIsLost) {
  Start("");
  Analytics::Track("a", {});
  Analytics::Track("b", {});
  Analytics::Shutdown();
  { std::ofstream(dir / "analytics" / "queue.jsonl", std::ios::app) << R"({"op":"rec","r":{"na)"; }
  // The line added above has neither an end nor a newline, as when a process dies while writing.
  // The two whole records before it must load.
  Start("");
  EXPECT_EQ(Analytics::PendingCount(), 2u);
  EXPECT_TRUE(Warned("unreadable and skipped"));
  EXPECT_FALSE(fs::exists(dir / "analytics" / "queue.jsonl.unreadable")) << "a torn tail is not damage";
  EXPECT_TRUE(StoreNotices::TakeAll().empty());
  // Appended straight behind the torn text, this record would become part of the unreadable line
  // and be lost at the next start. The count of three there shows that it was not.
  Analytics::Track("c", {});
  Analytics::Shutdown();
  Start("");
  EXPECT_EQ(Analytics::PendingCount(), 3u) << "the next record started on a line of its own";
}

TEST_F(AnalyticsTest, AMalformedBatchIsSetAsideAndDoesNotBlockTheQueue) {
  FakeReceiver receiver(server);
  Start(server.Url("/api/v1/events"), 1);
  // A 400 says the batch itself is bad, so sending it again cannot help. It leaves the queue for
  // rejected.jsonl, whereas a 5xx reply keeps the batch for another try.
  receiver.Override(1, Reply{400, "Bad Request", {}, R"({"code":400,"message":"events[0]: bad"})", 0, true, 0, 0}, false);
  Analytics::Track("bad", {});
  ASSERT_TRUE(Idle());
  // The clock stands still, so this goes out only because a rejected batch starts no retry pause.
  Analytics::Track("good", {});
  ASSERT_TRUE(Pump([] { return Analytics::PendingCount() == 0 && !Analytics::Shipping(); }));
  EXPECT_EQ(receiver.EventNames(), (std::vector<std::string>{"good"}));
  EXPECT_THAT(ReadFile(dir / "analytics" / "rejected.jsonl"), ::testing::HasSubstr(R"("name":"bad")"));
}

// With a batch size of one, each Track fills a batch and so tries to send. The attempts fall at
// clock 1000 and 1002.5, both refused, and at 1007. The first pause is thus at most 2.5 seconds,
// and the second is longer than 2.5 but at most 4.5.
TEST_F(AnalyticsTest, RetriesWaitAPauseThatGrows) {
  FakeReceiver receiver(server);
  Start(server.Url("/api/v1/events"), 1);
  receiver.Override(2, Reply{500, "Internal Server Error", {}, "", 0, true, 0, 0}, false);
  Analytics::Track("x", {});
  ASSERT_TRUE(Idle());
  Analytics::Track("y", {});  // a full batch, but the pause holds it back
  ASSERT_TRUE(Idle());
  EXPECT_EQ(receiver.BatchIdsSent().size(), 1u);
  RealClock::Advance(2.5);
  // The new record only triggers the attempt. The queue goes out in order, so x is sent again and
  // takes the second refusal.
  Analytics::Track("z", {});
  ASSERT_TRUE(Idle());
  EXPECT_EQ(receiver.BatchIdsSent().size(), 2u) << "after the first pause";
  RealClock::Advance(2.5);
  Analytics::Track("w", {});
  ASSERT_TRUE(Idle());
  EXPECT_EQ(receiver.BatchIdsSent().size(), 2u) << "the second pause is longer";
  RealClock::Advance(2);
  Analytics::Track("v", {});
  // Once x is accepted, the other four batches follow by themselves, with no further Track and no
  // pause between them.
  ASSERT_TRUE(Pump([] { return Analytics::PendingCount() == 0 && !Analytics::Shipping(); }));
  EXPECT_EQ(receiver.EventNames(), (std::vector<std::string>{"x", "y", "z", "w", "v"}));
}

TEST_F(AnalyticsTest, TheShippingLoopSendsAPartialBatchOnceItIsOldEnough) {
  FakeReceiver receiver(server);
  // Start is not used here because it turns autoShip off, and the shipping loop is what this test
  // is about.
  AnalyticsSettings s;
  s.receiverUrl = server.Url("/api/v1/events");
  s.flushIntervalSeconds = 10;
  Analytics::Init(s);
  Analytics::Track("lonely", {});
  RealClock::Advance(5);
  // Five seconds is under the interval of ten, so these frames give the loop several chances to
  // send too early.
  for (int i = 0; i < 5; ++i) StepFrame();
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(receiver.BatchIdsSent().empty());
  // The record is now 5 + 6 = 11 seconds old, past the interval, and goes out without a Flush.
  RealClock::Advance(6);
  ASSERT_TRUE(Pump([] { return Analytics::PendingCount() == 0; }));
  EXPECT_EQ(receiver.EventNames(), (std::vector<std::string>{"lonely"}));
}

TEST_F(AnalyticsTest, UserPropertyAdditionsAccumulateAcrossRuns) {
  Start("");
  // The sums are kept locally and need no receiver: 1 + 1 in this run and 1 in the next give 3,
  // while Spent must survive a run that does not touch it.
  Analytics::UserAdd({{"AIChatCount", 1}});
  Analytics::UserAdd({{"AIChatCount", 1}, {"Spent", 1.5}});
  Analytics::Shutdown();
  Start("");
  Analytics::UserAdd({{"AIChatCount", 1}});
  EXPECT_EQ(Analytics::UserProperties().at("AIChatCount"), AnalyticsValue(3));
  EXPECT_EQ(Analytics::UserProperties().at("Spent"), AnalyticsValue(1.5));
}

// A new process: everything in memory is gone, the files and the preferences database stay.
void Relaunch(const fs::path& dir) {
  Analytics::Shutdown();
  Prefs::Close();
  Prefs::Open(dir.string());
}

// The ids survive the damage of either of their two stores; only when neither holds them is
// a new identity made, and then the player is told. The damaged file is always kept.
TEST_F(AnalyticsTest, DamagedIdsAreRecoveredFromTheCopyOrWhatTheFileStillHolds) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& text)> damage;  // the new ids.json ("\x01" = delete it)
    bool losePrefs;   // the preferences database is lost too
    bool sameIds;     // the old identity comes back
  };
  // The cuts are measured from the file's real text. Cutting at the last quote, with or without
  // it, leaves all digits of both ids, so they can be recovered without the closing brace. Twenty
  // characters from the start of distinct_id cover the key's eleven, some punctuation and only a
  // few of the 32 digits, so that identity is lost. The first garbage string is given its length
  // because it contains zero bytes.
  const std::vector<Case> cases = {
      {"garbage", [](const std::string&) { return std::string("\0\0\0\x7f{", 5); }, false, true},
      {"empty", [](const std::string&) { return std::string(); }, false, true},
      {"deleted", [](const std::string&) { return std::string("\x01"); }, false, true},
      {"cut after the ids, no copy",
       [](const std::string& t) { return t.substr(0, t.rfind('"') + 1); }, true, true},
      {"cut right after the last digit, no copy",
       [](const std::string& t) { return t.substr(0, t.rfind('"')); }, true, true},
      {"flipped brace, no copy", [](const std::string& t) { return "[" + t.substr(1); }, true, true},
      {"cut inside the distinct id, no copy",
       [](const std::string& t) { return t.substr(0, t.find("distinct_id") + 20); }, true, false},
      {"garbage, no copy", [](const std::string&) { return std::string("xx"); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Relaunch(dir);
    // Each case needs a new installation, or the ids of the case before would be found. The
    // preferences are opened again afterwards so that they do not go on using the deleted
    // database.
    fs::remove_all(dir);
    Prefs::Close();
    Prefs::Open(dir.string());
    StoreNotices::TakeAll();
    Start("");
    const std::string device = Analytics::DeviceId(), distinct = Analytics::DistinctId();
    Analytics::Shutdown();
    // The database is closed before it may be deleted below, so the next Open really starts
    // without the copy.
    Prefs::Close();
    const fs::path ids = dir / "analytics" / "ids.json";
    const std::string before = ReadFile(ids);
    const std::string damaged = c.damage(before);
    if (damaged == "\x01") fs::remove(ids);
    else std::ofstream(ids, std::ios::binary | std::ios::trunc) << damaged;
    if (c.losePrefs) fs::remove(dir / "prefs.db");
    Prefs::Open(dir.string());
    Start("");
    // Both ids have to match for the identity to count as the same; where sameIds is false, at
    // least one must differ.
    EXPECT_EQ(Analytics::DeviceId() == device && Analytics::DistinctId() == distinct, c.sameIds);
    EXPECT_THAT(Analytics::DeviceId(), ::testing::MatchesRegex("[0-9a-f]{32}"));
    if (damaged != "\x01") EXPECT_EQ(ReadFile(dir / "analytics" / "ids.json.unreadable"), damaged) << "kept for support";
    auto notices = StoreNotices::TakeAll();
    // A recovery from either place stays silent, since nothing changed for the player; only a new
    // identity is announced.
    EXPECT_EQ(notices.size(), c.sameIds ? 0u : 1u);
    if (!notices.empty()) EXPECT_THAT(notices[0], ::testing::HasSubstr("new one was started"));
    // Both places hold the identity in use again: the next launch keeps it, losing either.
    const std::string now = Analytics::DistinctId();
    Relaunch(dir);
    fs::remove(ids);
    Start("");
    EXPECT_EQ(Analytics::DistinctId(), now);
    Analytics::Shutdown();
    Prefs::Close();
    // This works only if the start just before, which had the preferences alone, wrote ids.json
    // again. Now that file is the only source.
    fs::remove(dir / "prefs.db");
    Prefs::Open(dir.string());
    Start("");
    EXPECT_EQ(Analytics::DistinctId(), now);
    EXPECT_TRUE(StoreNotices::TakeAll().empty()) << "told once";
  }
}

TEST_F(AnalyticsTest, TheInstallSecretIsKeptWithTheIdsInBothPlacesAndPrivately) {
  Start("");
  EXPECT_EQ(Analytics::InstallSecret(), "");
  Analytics::SetInstallSecret("s3cr3t-value-0123456789");
  Relaunch(dir);
  Start("");
  EXPECT_EQ(Analytics::InstallSecret(), "s3cr3t-value-0123456789");
  const fs::path ids = dir / "analytics" / "ids.json";
  // No permission bit for the group or for others may be set, as the file holds the secret.
  EXPECT_EQ(fs::status(ids).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  // A damaged ids file: the secret comes back with the ids.
  Relaunch(dir);
  // The text breaks off inside the first key, so nothing can be recovered from the file itself and
  // the preferences must supply both the ids and the secret.
  std::ofstream(ids, std::ios::trunc) << "{\"device";
  Start("");
  EXPECT_EQ(Analytics::InstallSecret(), "s3cr3t-value-0123456789");
  // Older files without a secret still read.
  Relaunch(dir);
  // The copy in the preferences still holds the secret and would bring it back, so it is removed
  // to leave the old file as the only source.
  fs::remove(dir / "prefs.db");
  std::ofstream(ids, std::ios::trunc) << R"({"device_id":"0123456789abcdef0123456789abcdef","distinct_id":"fedcba9876543210fedcba9876543210"})";
  Prefs::Close();
  Prefs::Open(dir.string());
  Start("");
  EXPECT_EQ(Analytics::DistinctId(), "fedcba9876543210fedcba9876543210");
  // A missing secret reads as empty and does not make the ids beside it unreadable.
  EXPECT_EQ(Analytics::InstallSecret(), "");
}

TEST_F(AnalyticsTest, ADamagedQueueOrProfileIsKeptAsideAndThePlayerToldOnce) {
  Start("");
  Analytics::Track("a", {});
  Analytics::UserSet({{"Gem", 5}});
  Analytics::Track("b", {});
  Analytics::Shutdown();
  const fs::path queue = dir / "analytics" / "queue.jsonl";
  std::string text = ReadFile(queue);
  // The bad line goes in after the first record and ends with a newline. With good lines behind
  // it, it cannot be a torn tail and counts as damage.
  text.insert(text.find('\n') + 1, "{not a line}\n");
  std::ofstream(queue, std::ios::binary | std::ios::trunc) << text;
  std::ofstream(dir / "analytics" / "profile.json", std::ios::trunc) << "{\"Gem\":";
  Start("");
  // The copy set aside is the whole file as it was found, good lines included, not just the line
  // that failed.
  EXPECT_EQ(ReadFile(dir / "analytics" / "queue.jsonl.unreadable"), text);
  EXPECT_EQ(ReadFile(dir / "analytics" / "profile.json.unreadable"), "{\"Gem\":");
  // The three are a, the user property change and b; the last two stand behind the bad line, so
  // reading must go on past it.
  EXPECT_EQ(Analytics::PendingCount(), 3u) << "the readable lines are kept";
  EXPECT_EQ(StoreNotices::TakeAll().size(), 1u) << "one sentence for both usage files";
  Analytics::Shutdown();
  // The first start has to leave readable files behind, or the same damage would be announced at
  // every launch.
  Start("");
  EXPECT_TRUE(StoreNotices::TakeAll().empty());
}

}  // namespace
