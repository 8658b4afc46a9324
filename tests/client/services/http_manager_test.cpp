// The backend client against a fake server: the envelope table, what goes on the wire, the
// login reader and the two content-server files.
#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "client/services/backend_format_error.h"
#include "client/services/http_manager.h"
#include "client/services/log_event_manager.h"
#include "engine/platform/app_info.h"
#include "services_fixture.h"

using namespace solvane;
using namespace services_test;
using ::testing::HasSubstr;

namespace {

// Drives the shared HttpManager against a loopback server that the tests script with Route, and
// checks both directions: the request the server recorded and the record the client built from the
// reply. SetUp points the base address and both content files at that server, and a test changes
// them only where the address itself is the subject. Calls are asynchronous and go through Await,
// which hands back the result or lets the failure out as an exception. A refused or failed
// exchange comes back with Success false, while login data or a content file of the wrong shape
// throws BackendFormatError.
class HttpManagerTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // GoogleTest builds a new fixture, and with it a new server, for each test, but the manager is
    // one shared instance. Without these three calls it could still hold the address of a server
    // that is gone.
    http().SetBaseUrl(server.Url("/"));
    http().SetConfigUrl(server.Url("/cfg/config.json"));
    http().SetContentLimitUrl(server.Url("/Solvane/Release/limitcontent.json"));
  }
  static HttpManager& http() { return HttpManager::Instance(); }
  LoopbackHttpServer server;
};

TEST_F(HttpManagerTest, EnvelopeCasesFromARealExchange) {
  struct Case {
    const char* name;
    Reply reply;
    bool success;
    // When messagePart is null this is compared as it stands, so nullopt demands a reply without a
    // message; it does not skip the check.
    std::optional<std::string> message;  // exact, when set
    const char* messagePart;             // or a part of it
    std::optional<JsonMap> data;
  };
  // A refused code drops the data: the 401 row sends gem 5 and expects none. Where data is kept,
  // each member stays JSON text, so the number 7 becomes 7 and the string x keeps its quotes. The
  // code may be a number or numeric text, but a numeric message fails the whole reply even with
  // code 200.
  std::vector<Case> cases = {
      {"code 200, message, no data", Json(R"({"code":200,"message":"ok"})"), true, "ok", nullptr, std::nullopt},
      {"code as text, null message, empty data", Json(R"({"code":"200","message":null,"data":{}})"), true,
       std::nullopt, nullptr, JsonMap{}},
      {"code 401 with data", Json(R"({"code":401,"message":"who are you","data":{"gem":5}})"), false, "who are you",
       nullptr, std::nullopt},
      {"HTML 502", Reply{502, "Bad Gateway", {{"Content-Type", "text/html"}}, "<html><body>bad gateway</body></html>", 0, true, 0, 0},
       false, std::nullopt, "HTTP/1.1 502 Bad Gateway", std::nullopt},
      {"not JSON with 200", Json("hello there"), false, std::nullopt, "parse error", std::nullopt},
      {"numeric message", Json(R"({"code":200,"message":42,"data":{}})"), false, std::nullopt, "\"message\"",
       std::nullopt},
      {"data with members", Json(R"({"code":200,"message":"ok","data":{"gem":7,"name":"x"}})"), true, "ok", nullptr,
       JsonMap{{"gem", "7"}, {"name", "\"x\""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Registering the path again replaces the handler of the previous row. The handler owns a copy
    // of the reply, so it does not depend on the loop variable.
    server.Route("/case", [reply = c.reply](const auto&) { return reply; });
    RequestResponse r = Await(http().PostRequest(server.Url("/case"), {{"k", 1}}));
    EXPECT_EQ(r.Success, c.success);
    // These rows get their message from the client, not from the backend, so only a telling
    // fragment is matched. The assertion before the dereference matters because reading an empty
    // optional is undefined.
    if (c.messagePart) {
      ASSERT_TRUE(r.Message.has_value());
      EXPECT_THAT(*r.Message, HasSubstr(c.messagePart));
      EXPECT_THAT(*r.Message, ::testing::Not(HasSubstr("<html>"))) << "the page itself is not the message";
    } else {
      EXPECT_EQ(r.Message, c.message);
    }
    // Checked for failures too: nullopt means no data was handed on, which is a different answer
    // from the empty map that "data":{} gives.
    EXPECT_EQ(r.Data, c.data);
  }
}

TEST_F(HttpManagerTest, JsonCallsSendTheMapInOrderWithTheAppIdAndNothingElse) {
  server.Route("/api/v1/users", [](const auto&) { return Json(R"({"code":200,"message":"ok"})"); });
  http().SetAppId("solvane-test");
  JsonParams params;
  // The exact text comparison below rules out two easy regressions: a serializer that sorts its
  // keys, as nlohmann's default object does, would put alpha first, and one that escapes non-ASCII
  // text would not send é as it stands.
  params.Set("zeta", 1).Set("alpha", "é ✓").Set("mid", true).Set("zeta", 2);
  RequestResponse r = Await(http().PutRequest(http().GetUrl(RequestUrl::CommonConsume), params));
  EXPECT_TRUE(r.Success);
  auto seen = server.Seen();
  // Exactly one request also means that a success is not sent twice. It is an assertion because
  // the lines below index the first entry.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "PUT");
  // The base address from SetUp already ends in a slash, so this shows that joining it with the
  // route adds no second one.
  EXPECT_EQ(seen[0].path, "/api/v1/users");
  EXPECT_EQ(seen[0].body, R"({"zeta":2,"alpha":"é ✓","mid":true})") << "insertion order; a repeated key keeps its place";
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].Header("X-Chat-AppId"), "solvane-test");
}

TEST_F(HttpManagerTest, TransportFailureAndUnconfiguredUrlAreFailuresNotThrows) {
  // Nothing listens on the closed port, so the failure arises in the connection, before there is
  // any HTTP status or envelope to read. It must still end in an ordinary response with a message.
  RequestResponse refused = Await(http().PostRequest(
      "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/x", {}));
  EXPECT_FALSE(refused.Success);
  EXPECT_FALSE(refused.MessageText().empty());
  EXPECT_FALSE(refused.Data);

  // Without a base address GetUrl gives an empty text, not a bare path, and PostRequest answers
  // that with a failure that names the cause.
  http().SetBaseUrl("");
  EXPECT_EQ(http().GetUrl(RequestUrl::Login), "");
  RequestResponse none = Await(http().PostRequest(http().GetUrl(RequestUrl::Login), {}));
  EXPECT_FALSE(none.Success);
  EXPECT_THAT(none.MessageText(), HasSubstr("not configured"));
}

TEST_F(HttpManagerTest, UrlTable) {
  http().SetBaseUrl("https://api.example.test/");
  EXPECT_EQ(http().GetUrl(RequestUrl::Login), "https://api.example.test/api/v1/users/login");
  EXPECT_EQ(http().GetUrl(RequestUrl::CommonConsume), "https://api.example.test/api/v1/users");
  EXPECT_EQ(http().GetUrl(RequestUrl::AIChat), "https://api.example.test/api/v1/chat");
  EXPECT_EQ(http().GetUrl(RequestUrl::TTS), "https://api.example.test/api/v1/chat/tts");
  EXPECT_EQ(http().GetUrl(RequestUrl::DeviceToken), "https://api.example.test/api/v1/users/device_token");
  // The value 3 has no route. It yields the same empty text as an unset base address, not the base
  // address alone, which would look like a usable URL.
  EXPECT_EQ(http().GetUrl(static_cast<RequestUrl>(3)), "");
}

TEST_F(HttpManagerTest, LoginSendsTheBodyInOrderWithTheWholeHourOffset) {
  server.Route("/api/v1/users/login", [](const auto&) {
    return Json(R"({"code":200,"message":"ok","data":{"uid":"u1","ta_id":"t1","device_id":"d1","gem":120}})");
  });
  struct Case {
    int offsetMinutes;
    int sent;
  };
  // The hours are cut toward zero, as integer division does in C++: -570 / 60 is -9.5 and is sent
  // as -9, where rounding down would give -10. Likewise -210 gives -3 and 330 gives 5. The minutes
  // field carries what the hours lose.
  for (Case c : {Case{-570, -9}, Case{330, 5}, Case{-210, -3}, Case{0, 0}, Case{540, 9}}) {
    engine::WallClock::SetUtcOffsetOverride(c.offsetMinutes);
    LoginResponse r = Await(http().Login("d1", "t1", 80));
    EXPECT_TRUE(r.Success);
    // The expected body is put together as text and not compared as parsed JSON, because parsing
    // would hide a change in the order of the keys.
    std::string expected = std::string(R"({"ta_id":"t1","device_id":"d1","gem":80,"tz_offset":)") + std::to_string(c.sent) +
                           R"(,"tz_offset_minutes":)" + std::to_string(c.offsetMinutes) + R"(,"app_id":")" + engine::AppInfo::Identifier() + R"(","app_version":")" +
                           engine::AppInfo::Version() + R"("})";
    // The server's list grows with every pass, so the last entry is the request of this row.
    EXPECT_EQ(server.Seen().back().body, expected) << c.offsetMinutes;
    EXPECT_EQ(server.Seen().back().method, "POST");
  }
}

// In a zone with summer time the whole-hour field stays the standard offset and the minute
// field carries the offset in force at the moment of the login.
TEST_F(HttpManagerTest, LoginSendsTheCurrentOffsetInMinutesBesideTheStandardHours) {
  server.Route("/api/v1/users/login", [](const auto&) {
    return Json(R"({"code":200,"message":"ok","data":{"uid":"u1","ta_id":"t1","device_id":"d1","gem":120}})");
  });
  // An offset override still in force would hide the zones chosen below, so it is cleared first.
  engine::WallClock::SetUtcOffsetOverride(std::nullopt);
  const char* oldTz = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer getenv returned. After the loop
  // oldTz serves only to tell whether TZ was set at all.
  std::string saved = oldTz ? oldTz : "";
  struct Case {
    const char* zone;
    engine::DateTime utc;
    int hours, minutes;
  };
  // Berlin is one hour ahead in standard time and two in July, hence 1 with 120 in summer and 1
  // with 60 in winter. Kolkata has no summer time, so both fields describe 330 minutes. St John's
  // has a standard offset of -210 minutes, cut to -3 hours, and -150 in July.
  for (Case c : {Case{"Europe/Berlin", {2026, 7, 15, 12}, 1, 120}, Case{"Europe/Berlin", {2026, 1, 15, 12}, 1, 60},
                 Case{"Asia/Kolkata", {2026, 7, 15, 12}, 5, 330}, Case{"America/St_Johns", {2026, 7, 15, 12}, -3, -150}}) {
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    // The season must come from the row and not from the day the test runs, so the clock is fixed
    // at the row's UTC moment once tzset has taken up the zone.
    engine::WallClock::SetFixed(engine::WallClock::FromUtc(c.utc));
    Await(http().Login("d1", "t1", 0));
    auto body = nlohmann::json::parse(server.Seen().back().body);
    EXPECT_EQ(body["tz_offset"], c.hours) << c.zone;
    EXPECT_EQ(body["tz_offset_minutes"], c.minutes) << c.zone << " " << c.utc.month;
  }
  // TZ belongs to the whole process. An unset variable is removed again and not set to an empty
  // text, since the two can mean different zones.
  if (oldTz) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
  engine::WallClock::Reset();
}

TEST_F(HttpManagerTest, LoginReplyReader) {
  struct Case {
    const char* name;
    const char* reply;
    bool throws;
    bool success;
    int gem;
    bool daily;
    int ads;
  };
  // With code 200 a missing uid, gem or data object throws, while the daily reward flag and the
  // advert count fall back to false and 0. The ad member may be an object or a string that holds
  // the object's JSON text. With code 403 the data is not looked at, so the unreadable gem does
  // not throw and the balance stays 0.
  std::vector<Case> cases = {
      {"optional keys absent",
       R"({"code":200,"message":"ok","data":{"uid":"u","ta_id":"t","device_id":"d","gem":120}})", false, true, 120,
       false, 0},
      {"everything",
       R"({"code":200,"message":"ok","data":{"uid":"u","ta_id":"t","device_id":"d","gem":3,"could_claim_daily_reward":true,"ad":{"current_could_watch_ad_count":4}}})",
       false, true, 3, true, 4},
      {"ad as the text of an object",
       R"({"code":200,"message":"ok","data":{"uid":"u","ta_id":"t","device_id":"d","gem":3,"ad":"{\"current_could_watch_ad_count\":2}"}})",
       false, true, 3, false, 2},
      {"gem missing", R"({"code":200,"message":"ok","data":{"uid":"u","ta_id":"t","device_id":"d"}})", true, false, 0,
       false, 0},
      {"uid missing", R"({"code":200,"message":"ok","data":{"ta_id":"t","device_id":"d","gem":1}})", true, false, 0,
       false, 0},
      {"no data at all", R"({"code":200,"message":"ok"})", true, false, 0, false, 0},
      {"refused: data not read", R"({"code":403,"message":"banned","data":{"gem":"junk"}})", false, false, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.Route("/api/v1/users/login", [body = std::string(c.reply)](const auto&) { return Json(body); });
    if (c.throws) {
      EXPECT_THROW(Await(http().Login("d", "t", 0)), BackendFormatError);
      continue;
    }
    LoginResponse r = Await(http().Login("d", "t", 0));
    EXPECT_EQ(r.Success, c.success);
    EXPECT_EQ(r.UserInfo.Gem, c.gem);
    EXPECT_EQ(r.CouldClaimDailyReward, c.daily);
    EXPECT_EQ(r.adCount, c.ads);
  }
}

TEST_F(HttpManagerTest, ConfigurationFileReader) {
  struct Case {
    const char* body;
    bool throws;
    ServerConfig expected;
  };
  // Happy is accepted as a boolean, as the text "False" or as the number 1, but not as null and
  // not when absent. Versions may be numbers or numeric text. Only the old Android version may be
  // left out, and then reads as 0. Unknown members are ignored, and the top level must be an
  // object.
  std::vector<Case> cases = {
      {R"({"happy":true,"version_ios":135,"version_android":140,"version_old_android":131})", false, {true, 135, 140, 131, true}},
      {R"({"happy":"False","version_ios":"135","version_android":1})", false, {false, 135, 1, 0, true}},
      {R"({"happy":1,"version_ios":1,"version_android":1,"extra":[1]})", false, {true, 1, 1, 0, true}},
      {R"({"version_ios":1,"version_android":1})", true, {}},
      {R"({"happy":true,"version_ios":"soon","version_android":1})", true, {}},
      {R"({"happy":null,"version_ios":1,"version_android":1})", true, {}},
      {R"([1,2])", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server.Route("/cfg/config.json", [body = std::string(c.body)](const auto&) { return Json(body); });
    if (c.throws) {
      EXPECT_THROW(Await(http().RequestConfig()), BackendFormatError);
      continue;
    }
    ServerConfig got = Await(http().RequestConfig());
    EXPECT_EQ(got.Happy, c.expected.Happy);
    EXPECT_EQ(got.VersionIOS, c.expected.VersionIOS);
    EXPECT_EQ(got.VersionAndroid, c.expected.VersionAndroid);
    EXPECT_EQ(got.OldVersionAndroid, c.expected.OldVersionAndroid);
    // The file has no such member: the reader sets it once the file has been fetched and read,
    // which tells a real configuration from the defaults that a failed fetch returns.
    EXPECT_TRUE(got.Success);
  }
  EXPECT_EQ(server.Seen().back().method, "GET");
}

// A balance, an advert allowance or a version below zero is no value the server can hold:
// such a reply is refused like a mistyped one instead of reaching the player's balance.
TEST_F(HttpManagerTest, RepliesOutsideTheirRangeAreRefused) {
  // Supplies the three ids and closes both braces, so that a refusal can only come from the
  // members under test.
  auto login = [](const std::string& members) {
    return R"({"code":200,"message":"ok","data":{"uid":"u","ta_id":"t","device_id":"d",)" + members + "}}";
  };
  struct Case {
    const char* name;
    std::string route;
    std::string body;
    bool refused;
  };
  // The accepted range runs from 0 to 2147483647, the largest signed 32-bit value; one more is
  // refused instead of wrapping to a negative balance. The rows with text show that the range
  // holds after conversion too, so "-5" is refused just like -5.
  const Case cases[] = {
      {"a negative balance", "/api/v1/users/login", login(R"("gem":-5)"), true},
      {"a negative balance as text", "/api/v1/users/login", login(R"("gem":"-5")"), true},
      {"a balance past 32 bits", "/api/v1/users/login", login(R"("gem":2147483648)"), true},
      {"a negative advert allowance", "/api/v1/users/login", login(R"("gem":3,"ad":{"current_could_watch_ad_count":-1})"), true},
      {"an empty balance", "/api/v1/users/login", login(R"("gem":0)"), false},
      {"the largest balance, as text", "/api/v1/users/login", login(R"("gem":"2147483647")"), false},
      {"a negative version", "/cfg/config.json", R"({"happy":true,"version_ios":1,"version_android":-140})", true},
      {"a negative old version as text", "/cfg/config.json",
       R"({"happy":true,"version_ios":1,"version_android":1,"version_old_android":"-1"})", true},
      {"version 0", "/cfg/config.json", R"({"happy":true,"version_ios":0,"version_android":0})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Route(c.route, [body = c.body](const auto&) { return Json(body); });
    const bool isLogin = c.route == "/api/v1/users/login";
    auto read = [&] {
      if (isLogin) Await(http().Login("d", "t", 0));
      else Await(http().RequestConfig());
    };
    if (c.refused) EXPECT_THROW(read(), BackendFormatError);
    else EXPECT_NO_THROW(read());
  }
}

// An HTTP error is handled differently from a malformed file: nothing is thrown, the caller gets a
// record of defaults, and the status goes into an analytics event.
TEST_F(HttpManagerTest, ContentFilesThatCannotBeFetchedLogRequestConfigFailed) {
  server.Route("/cfg/config.json", [](const auto&) { return Reply{404, "Not Found", {}, "gone", 0, true, 0, 0}; });
  server.Route("/Solvane/Release/limitcontent.json", [](const auto&) { return Reply{503, "Service Unavailable", {}, "", 0, true, 0, 0}; });
  ServerConfig config = Await(http().RequestConfig());
  EXPECT_FALSE(config.Success);
  EXPECT_FALSE(config.Happy);
  EXPECT_EQ(config.OldVersionAndroid, 0);
  LimitContent limit = Await(http().RequestContentLimit());
  // Contents stays unset and does not become an empty list, so a caller can tell a list that was
  // not fetched from one with no entries.
  EXPECT_FALSE(limit.Contents);
  EXPECT_FALSE(limit.ReplacePremium);
  auto failed = Events("RequestConfigFailed");
  // One event for each file, in the order of the two calls: the 404 of the configuration, then the
  // 503 of the word list.
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_THAT(TextOf(failed[0], "error"), HasSubstr("404"));
  EXPECT_THAT(TextOf(failed[1], "error"), HasSubstr("503"));
}

TEST_F(HttpManagerTest, LimitContentReader) {
  server.Route("/Solvane/Release/limitcontent.json", [](const auto&) {
    return Json(R"({"name":"list","contents":["kill",7,"","knife"],"replace":"***","replace_premium":"Name can't say that"})");
  });
  LimitContent c = Await(http().RequestContentLimit());
  ASSERT_TRUE(c.Contents);
  // The number 7 is taken over as the text "7", and the order of the remaining entries is kept.
  EXPECT_EQ(*c.Contents, (std::vector<std::string>{"kill", "7", "knife"})) << "an empty entry would match every text";
  EXPECT_EQ(c.Name, "list");
  EXPECT_EQ(c.Replace, "***");
  EXPECT_EQ(c.ReplacePremium, "Name can't say that");
  // The index in the log counts from zero in the file as received, so the third entry is
  // contents[2] even though it is missing from the result.
  EXPECT_TRUE(Logged("contents[2] is empty"));

  // The stored form reads back to the same record.
  auto back = LimitContentFromJson(LimitContentToJson(c));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Contents, c.Contents);
  EXPECT_EQ(back->ReplacePremium, c.ReplacePremium);
  // A record without contents must survive storing as unset. The stored form is more lenient here
  // than the download, where a file without contents throws, as the first text below shows.
  auto empty = LimitContentFromJson(LimitContentToJson(LimitContent{}));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->Contents);

  // Contents missing, contents as a text in place of a list, and a null name: each one rejects the
  // whole file, so no half-filled list is handed out.
  for (const char* bad : {R"({"name":"x","replace":"r","replace_premium":"p"})",
                          R"({"name":"x","contents":"kill","replace":"r","replace_premium":"p"})",
                          R"({"name":null,"contents":[],"replace":"r","replace_premium":"p"})"}) {
    server.Route("/Solvane/Release/limitcontent.json", [body = std::string(bad)](const auto&) { return Json(body); });
    EXPECT_THROW(Await(http().RequestContentLimit()), BackendFormatError) << bad;
  }
}

}  // namespace
