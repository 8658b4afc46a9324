// Analytics events and user properties: names, the added package name, first-launch
// bookkeeping and the install referrer.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "client/data/pref_keys.h"
#include "client/services/install_referrer_text.h"
#include "client/services/log_event_manager.h"
#include "engine/platform/app_info.h"
#include "engine/sdk/social_sdk.h"
#include "services_fixture.h"

using namespace solvane;
using namespace services_test;
using ::testing::HasSubstr;

namespace {

// Calls the shared LogEventManager and checks where its output lands: events in records, user
// properties in the analytics store, launch times in the preferences and copies of events in the
// social SDK's log. Events and properties can be checked straight after the call, whereas the
// install referrer is answered later and has to be pumped for. The manager and the SDKs are shared
// instances, so tests clear records between steps, and TearDown resets the social SDK before the
// base fixture is taken down.
class LogEventTest : public ServicesTest {
 protected:
  void TearDown() override {
    engine::SocialSdk::Instance().Reset();
    ServicesTest::TearDown();
  }
  static LogEventManager& events() { return LogEventManager::Instance(); }
  static engine::AnalyticsValue Property(const std::string& name) {
    // Looks the name up with find, because operator[] on a map would add the missing property. The
    // marker text makes an absent property fail the comparison with a readable value.
    auto& p = engine::Analytics::UserProperties();
    auto it = p.find(name);
    return it == p.end() ? engine::AnalyticsValue("<absent>") : it->second;
  }
};

TEST_F(LogEventTest, EveryEventCarriesThePackageName) {
  events().LogNormalEvent(LogEventType::ExitChat);
  events().LogNormalEvent(LogEventType::LikeRole, {{"type", "Swap"}, {"role", "Aiko"}});
  events().LogNormal("Custom", {{"packageName", "mine"}, {"n", 2}});
  // The later lines index the records, so a wrong count has to stop the test here.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].name, "ExitChat");
  // The whole set is compared, so an additional automatic property would fail here as well as a
  // missing one.
  EXPECT_EQ(records[0].properties, (LogParams{{"packageName", engine::AppInfo::Identifier()}}));
  EXPECT_EQ(records[1].name, "LikeRole");
  EXPECT_EQ(records[1].properties,
            (LogParams{{"type", "Swap"}, {"role", "Aiko"}, {"packageName", engine::AppInfo::Identifier()}}));
  EXPECT_EQ(TextOf(records[2], "packageName"), "mine") << "a caller's own value stays";
}

TEST_F(LogEventTest, NamesAreTheEnumerationNames) {
  struct Case {
    LogEventType type;
    const char* name;
  };
  // The value 6 has no name in the enumeration and comes out as its decimal text, so the result
  // can still be used as an event name.
  for (Case c : {Case{LogEventType::LikeRole, "LikeRole"}, Case{LogEventType::GemUpdate, "GemUpdate"},
                 Case{LogEventType::RequestConfigFailed, "RequestConfigFailed"},
                 Case{LogEventType::LumivarAdClick, "LumivarAdClick"},
                 Case{LogEventType::UserClickPushIntoGame, "UserClickPushIntoGame"},
                 Case{static_cast<LogEventType>(6), "6"}}) {
    EXPECT_STREQ(LogEventTypeName(c.type), c.name);
  }
  // This exact spelling is the key the value is stored under, and the install referrer test looks
  // it up that way. Changing it would start a separate property.
  EXPECT_STREQ(UserPropertyName(UserProperty::ReferrerCampaine), "ReferrerCampaine");
  EXPECT_STREQ(UserPropertyName(UserProperty::KestrelAdID), "KestrelAdID");
  EXPECT_STREQ(UserPropertyName(static_cast<UserProperty>(2)), "2");
}

TEST_F(LogEventTest, ComposedPropertiesDropEverySpace) {
  // The duration call stores the number it is given, while the chat count adds up: two calls for
  // the same role give 2.
  events().SetRoleChatDuration("Zere Dev", 3);
  events().SetRoleChatDuration(" Mi  Ra ", 1);
  events().AddAiRoleChatCount("Zere Dev");
  events().AddAiRoleChatCount("Zere Dev");
  events().AddUserProperty(UserProperty::AIChatCount, 1);
  EXPECT_EQ(Property("ChapterIndex_ZereDev"), engine::AnalyticsValue(3));
  // Leading, trailing and doubled spaces all go, not just single ones between words. Names that
  // differ only in spaces therefore share one property.
  EXPECT_EQ(Property("ChapterIndex_MiRa"), engine::AnalyticsValue(1));
  EXPECT_EQ(Property("AiRoleChatCount_ZereDev"), engine::AnalyticsValue(2));
  EXPECT_EQ(Property("AIChatCount"), engine::AnalyticsValue(1));
}

TEST_F(LogEventTest, FirstLaunchBookkeepingHappensOnce) {
  engine::WallClock::SetFixed(engine::WallClock::FromUtc({2026, 12, 23, 16, 5, 9}));
  engine::DeviceSettings device;
  device.model = "iPad13,4";
  device.cultureName = "fr-FR";
  device.languageName = "French";
  engine::Device::Configure(device);
  events().Init();
  EXPECT_EQ(Property("FirstLaunchTime"), engine::AnalyticsValue("2026-12-23 16:05:09"));
  EXPECT_EQ(Property("LastLoginTime"), engine::AnalyticsValue("2026-12-23 16:05:09"));
  EXPECT_EQ(Property("DeviceType"), engine::AnalyticsValue("iPad"));
  EXPECT_EQ(Property("Region"), engine::AnalyticsValue("fr-FR"));
  EXPECT_EQ(Property("Language"), engine::AnalyticsValue("French"));
  EXPECT_EQ(Property("Platform"), engine::AnalyticsValue("Android"));
  EXPECT_EQ(Property("Version"), engine::AnalyticsValue(engine::AppInfo::Version()));
  EXPECT_EQ(Property("PackageName"), engine::AnalyticsValue(engine::AppInfo::Identifier()));
  // Opens the folder afresh, so the values must come from what was written to disk and not from
  // the preferences held in memory.
  auto disk = engine::Prefs::OpenFolder(dir.string());
  EXPECT_EQ(disk->GetString(PrefKeys::FirstLaunchTime), "2026-12-23 16:05:09") << "saved at once";
  // The first launch sets this four hours ahead: 16:05:09 becomes 20:05:09.
  EXPECT_EQ(disk->GetString(PrefKeys::CanShowInterstitialTime), "2026-12-23 20:05:09");

  records.clear();
  // Thirty hours on from 23 December 16:05:09 is 24 December 22:05:09. The last login must move
  // there, while the first launch and the interstitial time keep their old values.
  engine::WallClock::Advance(std::chrono::hours(30));
  // The device goes back to its defaults, so "Phone" below proves that the type is determined
  // again at each Init and not remembered from the first.
  engine::Device::Reset();
  events().Init();
  EXPECT_EQ(Property("LastLoginTime"), engine::AnalyticsValue("2026-12-24 22:05:09"));
  EXPECT_EQ(Property("FirstLaunchTime"), engine::AnalyticsValue("2026-12-23 16:05:09"));
  EXPECT_EQ(Property("DeviceType"), engine::AnalyticsValue("Phone"));
  // The stored property would look the same if it were sent again with its old value, so the
  // records made since the clear are searched instead.
  for (const auto& r : records) EXPECT_EQ(r.properties.count("FirstLaunchTime"), 0u) << "second launch";
  EXPECT_EQ(engine::Prefs::Instance().GetString(PrefKeys::CanShowInterstitialTime), "2026-12-23 20:05:09");
}

TEST_F(LogEventTest, ReferrerTextParsing) {
  struct Case {
    const char* text;
    const char* source;
    const char* campaign;
  };
  // A leading referrer= means the rest is escaped once: utm_source%3Dx%26utm_campaign%3Dy becomes
  // utm_source=x&utm_campaign=y before it is split. Without that prefix values stay as they are,
  // so spring%20sale keeps its escape. The last of a repeated key wins, and a part that does not
  // hold exactly one equals sign is dropped, as with utm_source=a=b.
  const Case cases[] = {
      {"utm_source=google-play&utm_medium=organic", "google-play", ""},
      {"referrer=utm_source%3Dx%26utm_campaign%3Dy", "x", "y"},
      {"utm_source=a&utm_source=b&utm_campaign=c", "b", "c"},
      {"utm_source=a=b&utm_campaign", "", ""},
      {"", "", ""},
      {"utm_campaign=spring%20sale", "", "spring%20sale"},
  };
  for (const Case& c : cases) {
    InstallReferrerSource s = ParseInstallReferrer(c.text);
    EXPECT_EQ(s.Source, c.source) << c.text;
    EXPECT_EQ(s.Campaign, c.campaign) << c.text;
  }
  // Lower-case hex digits are accepted, and an escape cut off at the end is kept as text.
  EXPECT_EQ(UrlUnescape("a%3db%2"), "a=b%2");
}

TEST_F(LogEventTest, InstallReferrerAnswers) {
  struct Case {
    engine::InstallReferrerSettings settings;
    const char* event;
    const char* param;
    const char* value;
  };
  // The three possible answers: a referrer text, no text and no error, and an error. The event
  // carries the raw text, still escaped; only the user properties hold the parsed parts.
  const Case cases[] = {
      {{std::string("referrer=utm_source%3Dads%26utm_campaign%3Dwinter"), "", true}, "GetInstallReferrer",
       "installReferrer", "referrer=utm_source%3Dads%26utm_campaign%3Dwinter"},
      {{std::nullopt, "", true}, "InstallReferrerEmpty", nullptr, nullptr},
      {{std::nullopt, "SERVICE_UNAVAILABLE", true}, "GetInstallReferrerFailed", "error", "SERVICE_UNAVAILABLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    records.clear();
    engine::InstallReferrer::Configure(c.settings);
    events().GetInstallReferrer();
    EXPECT_TRUE(Events(c.event).empty()) << "the answer comes later, not inside the call";
    ASSERT_TRUE(Pump([&] { return !Events(c.event).empty(); }));
    if (c.param) {
      EXPECT_EQ(TextOf(Events(c.event)[0], c.param), c.value);
    }
  }
  // Set by the first row and still there after the other two, so an empty or failed answer does
  // not wipe a known source.
  EXPECT_EQ(Property("ReferrerSource"), engine::AnalyticsValue("ads"));
  EXPECT_EQ(Property("ReferrerCampaine"), engine::AnalyticsValue("winter"));
}

TEST_F(LogEventTest, EventsAlsoReachTheSocialSdkOnceItIsInitialised) {
  // Logged before the SDK is initialised, so it must be missing from the file below: early events
  // are not held back and written later.
  events().LogNormalEvent(LogEventType::EnterChat, {{"role", "Aiko"}});
  engine::SocialSdk::Instance().Init(dir.string());
  events().LogNormalEvent(LogEventType::ExitChat);
  // Read straight after the call with no pumping, so the event has to be in the file by the time
  // logging returns.
  std::ifstream in(dir / "social_events.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("ExitChat packageName="));
  EXPECT_THAT(text.str(), ::testing::Not(HasSubstr("EnterChat")));
}

TEST_F(LogEventTest, NothingIsKeptBeforeTheServiceStarts) {
  // With the service stopped, both an event and a user property must pass without an error and
  // leave no record.
  engine::Analytics::Shutdown();
  events().LogNormalEvent(LogEventType::ExitChat);
  events().SetUserProperty(UserProperty::Gem, 4);
  EXPECT_TRUE(records.empty());
}

}  // namespace
