// Come-back notifications: the permission path before any match, the 30-day schedule, its
// rebuild, the launch intent and the in-app banner for due notifications.
#define SOLVANE_TEST_SERVICES_WINDOWS_ONLY
#include <gmock/gmock.h>

#include "client/services/push_manager.h"
#include "client/services/ui/notification_banner_ui_ctl.h"
#include "client/economy_ui/economy_ui_fixture.h"

using namespace solvane;
using namespace economy_test;

namespace {

// Fixture that freezes the clock at 20:00 local time on 2 March, which is 18:00 UTC. The offset is
// set before FromLocal is called, since that conversion depends on it. At 20:00 the 19:00 slot of
// the same day has already passed.
class PushManagerTest : public EconomyUiTest {
 protected:
  void SetUp() override {
    EconomyUiTest::SetUp();
    engine::WallClock::SetUtcOffsetOverride(120);  // local = UTC + 2 h
    engine::WallClock::SetFixed(engine::WallClock::FromLocal({2026, 3, 2, 20, 0, 0}));
  }
  static engine::LocalNotifications& platform() { return engine::LocalNotifications::Instance(); }
  static void Match(std::vector<std::string> names) { UserDataManager::LocalData().RoleData.MatchedRoles = std::move(names); }
};

// With no matched role there is nobody to name in a title, so the call registers one channel, asks
// for permission and schedules nothing.
TEST_F(PushManagerTest, BeforeAnyMatchOnlyPermissionIsAskedFor) {
  PushManager::Instance().PushAndroid();
  ASSERT_EQ(platform().Channels().size(), 1u);
  EXPECT_EQ(platform().Channels()[0].id, "ceshi");
  EXPECT_EQ(platform().Channels()[0].importance, 4);
  EXPECT_TRUE(platform().Scheduled().empty());
  EXPECT_EQ(platform().Permission(), engine::NotificationPermission::Allowed);
  EXPECT_EQ(engine::Analytics::UserProperties().count("UserOpenPushLimit"), 1u);
  EXPECT_TRUE(Events("UserClickPushIntoGame").empty());
}

// The first slot is 19:00 on 3 March, because today's is an hour past. Twenty-nine days later is 1
// April, as March has 31 days. Two calls still leave 30 entries, so the old schedule is cleared
// before the new one is built.
TEST_F(PushManagerTest, ACallAtEightSchedulesThirtyDaysAtSevenTitledWithTheFirstMatch) {
  Match({"Rin", "Akane"});
  PushManager::Instance().PushAndroid();
  PushManager::Instance().PushAndroid();  // losing focus again rebuilds, it does not add
  auto scheduled = platform().Scheduled();
  ASSERT_EQ(scheduled.size(), 30u);
  EXPECT_EQ(engine::WallClock::ToLocal(scheduled.front().fireTime), (engine::DateTime{2026, 3, 3, 19, 0, 0}));
  EXPECT_EQ(engine::WallClock::ToLocal(scheduled.back().fireTime), (engine::DateTime{2026, 4, 1, 19, 0, 0}));
  std::set<std::string> channels;
  for (const auto& n : scheduled) {
    EXPECT_EQ(n.title, "Rin");
    EXPECT_THAT(PushManager::_allContents, ::testing::Contains(n.text));
    EXPECT_EQ(n.smallIcon, "smalllogo");
    EXPECT_EQ(n.largeIcon, "newandroidlogo");
    channels.insert(n.channelId);
  }
  // Each notification has a channel of its own, numbered from 0 to 29, so a set of ids must be as
  // large as the schedule.
  EXPECT_EQ(channels.size(), 30u);
  EXPECT_TRUE(channels.count("Channel_Solvane_Id_0"));
  EXPECT_TRUE(channels.count("Channel_Solvane_Id_29"));
  std::string listing = engine::LocalNotifications::DescribeFile(engine::LocalNotifications::SchedulePath());
  EXPECT_NE(listing.find("scheduled: 30"), std::string::npos) << listing;
}

// The first three texts weigh 4 and the other six weigh 3, which makes 3 * 4 + 6 * 3 = 30. Over
// 30000 draws the random spread is about 0.002, so a tolerance of 0.01 rarely fails by chance yet
// still separates 0.133 from 0.100.
TEST_F(PushManagerTest, RandomContentFavoursTheFirstThreeTexts) {
  std::map<int, int> seen;
  for (int i = 0; i < 30000; ++i) ++seen[PushManager::Instance().RandomContent()];
  ASSERT_EQ(seen.size(), 9u);
  EXPECT_NEAR(seen[0] / 30000.0, 4.0 / 30, 0.01);
  EXPECT_NEAR(seen[8] / 30000.0, 3.0 / 30, 0.01);
}

// Reading the launch intent does not consume it, so two calls record two events for the same
// launch.
TEST_F(PushManagerTest, ALaunchFromANotificationIsReportedAtEveryRebuild) {
  platform().SetLaunchIntent(engine::NotificationIntent{7});
  Match({"Rin"});
  PushManager::Instance().PushAndroid();
  PushManager::Instance().PushAndroid();
  EXPECT_EQ(Events("UserClickPushIntoGame").size(), 2u);
}

TEST_F(PushManagerTest, DueNotificationsShowAsABannerThatOpensTheChats) {
  Match({"Rin"});
  PushManager::Instance().PushAndroid();
  UiManager::Instance().OpenWindow("MainTopTab", EUiType::PopupTip, EUiLayer::MainTopBar);
  // From 20:00 this leads to 19:01 on the next day, one minute after the first slot. Exactly one
  // notification is due, and 29 remain scheduled once it is shown.
  engine::WallClock::Advance(std::chrono::hours(23) + std::chrono::minutes(1));
  DueNotificationWatcher::Instance().ShowDue();
  ASSERT_TRUE(Shown("NotificationBannerUi"));
  EXPECT_EQ(TextAt("NotificationBannerUi/TitleText"), "Rin");
  EXPECT_EQ(platform().Scheduled().size(), 29u);
  ASSERT_TRUE(Click("NotificationBannerUi/Banner"));
  EXPECT_FALSE(Shown("NotificationBannerUi"));
  EXPECT_THAT(sent, ::testing::Contains("SetMainBottomTab 1"));
  // Clicking the banner leaves an intent behind just as a launch from a notification does, so the
  // next rebuild reports it once.
  ASSERT_TRUE(platform().LastNotificationIntent().has_value());
  PushManager::Instance().PushAndroid();
  EXPECT_EQ(Events("UserClickPushIntoGame").size(), 1u);
}

}  // namespace
