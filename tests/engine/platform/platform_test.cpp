/*
 * Covers the platform layer: app identity, device settings, screen profiles, the data folder,
 * opened addresses and the clipboard. These settings are shared by the whole process, so tests set
 * what they depend on, and those that change the device, clock, screen, data folder or headless
 * mode put it back at the end. ScopedEnv does the same for environment variables within a block,
 * and the data folder tests work under a fresh temporary root. No display is needed, since
 * addresses are recorded and clipboard text stays in the process.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/core/time.h"
#include "engine/platform/app_info.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device_info.h"
#include "engine/platform/platform_mode.h"
#include "engine/platform/screen.h"
#include "engine/platform/system_url.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the scope, restoring the old value after.
class ScopedEnv {
 public:
  // A null value unsets the variable for the scope. The name is kept as a bare pointer, so it must
  // outlive the object; the uses here pass literals.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returned.
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  // Stays empty if the variable was not set, so the destructor can unset it again instead of
  // leaving it set to empty text.
  std::optional<std::string> old_;
};

std::string MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "solvane-platform-XXXXXX").string();
  return mkdtemp(pattern.data());
}

}  // namespace

// The identity every test here runs with, set as an app's main sets its own.
const AppIdentity kTestIdentity{"Test App", "org.example.testapp", "4.5.6", "testapp"};

TEST(AppInfo, ReportsTheIdentityTheAppSetAndTheAndroidPlatform) {
  AppInfo::Set(kTestIdentity);
  EXPECT_EQ(AppInfo::Name(), "Test App");
  EXPECT_EQ(AppInfo::Identifier(), "org.example.testapp");
  EXPECT_EQ(AppInfo::Version(), "4.5.6");
  EXPECT_EQ(AppInfo::Get().folderName, "testapp");
  EXPECT_STREQ(AppInfo::kPlatformName, "Android");
}

TEST(Device, DefaultsAreAnEnglishUsPhoneAndConfigurationReplacesThem) {
  // Starts from the defaults whatever an earlier test configured.
  Device::Reset();
  EXPECT_EQ(Device::SystemLanguage(), "English");
  EXPECT_EQ(Device::LanguageCode(), "en");
  EXPECT_EQ(Device::CultureName(), "en-US");
  EXPECT_EQ(Device::SimCountry(), "us");
  EXPECT_FALSE(Device::Model().empty());

  Device::Configure({.languageName = "ChineseSimplified", .languageCode = "zh", .cultureName = "zh-CN",
                     .model = "iPad13,1", .simCountry = ""});
  EXPECT_EQ(Device::SystemLanguage(), "ChineseSimplified");
  EXPECT_EQ(Device::CultureName(), "zh-CN");
  EXPECT_EQ(Device::Model(), "iPad13,1");
  EXPECT_EQ(Device::SimCountry(), "") << "no SIM is a valid configuration";
  Device::Reset();
  EXPECT_EQ(Device::SimCountry(), "us");
}

TEST(Device, TimeZoneOffsetFollowsTheWallClock) {
  // -330 minutes is five and a half hours behind UTC, an offset that whole hours could not
  // express.
  WallClock::SetUtcOffsetOverride(-330);
  EXPECT_EQ(Device::UtcOffsetMinutes(), -330);
  WallClock::Reset();
}

struct ProfileCase {
  const char* name;
  int width, height;
  ScreenRect safe;
};

class ScreenProfiles : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ScreenProfiles, SizeAndSafeAreaWithBottomLeftOrigin) {
  const ProfileCase& c = GetParam();
  ASSERT_TRUE(Screen::SetProfile(c.name));
  EXPECT_EQ(Screen::Width(), c.width);
  EXPECT_EQ(Screen::Height(), c.height);
  EXPECT_EQ(Screen::SafeArea(), c.safe);
  EXPECT_GT(Screen::Dpi(), 0);
  // The profile outlives the test, and the test of the default below reads it without setting it
  // first.
  Screen::SetProfile(Screen::kDefaultProfile);
}

// For the notch profile the safe height is 2340 - 132 - 66 = 2142. It starts at y = 66 and ends at
// 2208, which leaves the top 132 for the notch. The closing lambda ends each test's name with its
// profile, so a failure shows which one broke; gtest accepts just letters, digits and underscores
// there.
INSTANTIATE_TEST_SUITE_P(
    Known, ScreenProfiles,
    ::testing::Values(ProfileCase{"phone", 1080, 1920, {0, 0, 1080, 1920}},
                      // y is the gesture bar's height; the notch is what is left above.
                      ProfileCase{"notch", 1080, 2340, {0, 66, 1080, 2340 - 132 - 66}},
                      ProfileCase{"tablet", 1536, 2048, {0, 0, 1536, 2048}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, PhoneIsTheDefaultAndAnUnknownProfileKeepsTheCurrentOne) {
  EXPECT_EQ(Screen::Profile().name, "phone");
  EXPECT_DOUBLE_EQ(double(Screen::Width()) / Screen::Height(), 9.0 / 16.0);
  ASSERT_TRUE(Screen::SetProfile("notch"));
  // A refused name must leave notch active and not fall back to the default, which is why another
  // profile is chosen first.
  EXPECT_FALSE(Screen::SetProfile("watch"));
  EXPECT_EQ(Screen::Profile().name, "notch");
  const auto& notch = *FindDeviceProfile("notch");
  EXPECT_GT(notch.insets.top, 0);
  EXPECT_GT(notch.insets.bottom, 0);
  EXPECT_EQ(FindDeviceProfile("watch"), nullptr);
  Screen::SetProfile(Screen::kDefaultProfile);
}

TEST(DataFolder, DefaultsUnderXdgDataHomeThenHomeAndIsCreatedOnDemand) {
  AppInfo::Set({"Solvane", "com.quarnix.ai.solvane", "1.3.1", "solvane"});
  std::string root = MakeTempDir();
  {
    ScopedEnv xdg("XDG_DATA_HOME", (root + "/xdg").c_str());
    EXPECT_EQ(DataFolder::DefaultPath(), root + "/xdg/solvane");
    // An empty path drops any chosen folder, so Path() goes back to the default computed from the
    // environment.
    DataFolder::Set("");
    EXPECT_EQ(DataFolder::Path(), root + "/xdg/solvane");
    EXPECT_TRUE(fs::is_directory(root + "/xdg/solvane"));
  }
  {
    // The XDG rules call for an absolute path, so a relative value is ignored and the folder under
    // HOME is used, just as when the variable is unset.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/not/allowed");
    ScopedEnv home("HOME", root.c_str());
    EXPECT_EQ(DataFolder::DefaultPath(), root + "/.local/share/solvane");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", root.c_str());
    EXPECT_EQ(DataFolder::DefaultPath(), root + "/.local/share/solvane");
  }
  {
    // The folder is named by the app's identity.
    AppInfo::Set(kTestIdentity);
    ScopedEnv xdg("XDG_DATA_HOME", (root + "/xdg").c_str());
    EXPECT_EQ(DataFolder::DefaultPath(), root + "/xdg/testapp");
  }
  // Drops the folder under root before root is deleted, so later tests do not go on using it.
  DataFolder::Set("");
  fs::remove_all(root);
}

TEST(DataFolder, CommandLineOverridesTheDefault) {
  std::string root = MakeTempDir();
  std::string chosen = root + "/given/data";
  // The option sits between others, so the parser has to step over arguments it does not handle.
  const char* argv[] = {"solvane", "--headless", "--data", chosen.c_str(), "--device", "notch"};
  EXPECT_TRUE(DataFolder::ApplyCommandLine(6, argv));
  EXPECT_EQ(DataFolder::Path(), chosen);
  EXPECT_TRUE(fs::is_directory(chosen));
  EXPECT_EQ(DataFolder::File("prefs.db"), chosen + "/prefs.db");

  // The joined form "--data=path" must work like the two separate arguments above, and it replaces
  // the folder chosen there.
  std::string eqArg = "--data=" + root + "/other";
  const char* eq[] = {"solvane", eqArg.c_str()};
  EXPECT_TRUE(DataFolder::ApplyCommandLine(2, eq));
  EXPECT_EQ(DataFolder::Path(), root + "/other");

  const char* none[] = {"solvane", "--headless"};
  EXPECT_FALSE(DataFolder::ApplyCommandLine(2, none));
  EXPECT_EQ(DataFolder::Path(), root + "/other") << "no --data leaves the folder alone";
  DataFolder::Set("");
  fs::remove_all(root);
}

TEST(SystemUrl, HeadlessRunsRecordAddressesInOrderAndRejectNonAddresses) {
  PlatformMode::SetHeadless(true);
  SystemUrl::ClearOpened();
  const std::string mail = "mailto:help@example.com?subject=FeedBack&body=Device%3A%20x";
  EXPECT_TRUE(SystemUrl::Open("https://example.com/privacy"));
  EXPECT_TRUE(SystemUrl::Open(mail));
  EXPECT_TRUE(SystemUrl::Open("market://details?id=com.quarnix.ai.solvane"));
  // In order: empty text, a command-line option, words without a scheme, a scheme with nothing
  // after it, a colon with nothing before it, a scheme that starts with a digit, and a line break
  // inside the address.
  for (const char* bad : {"", "--help", "no scheme here", "https:", ":x", "1http://x", "https://a\nb"}) {
    EXPECT_FALSE(SystemUrl::Open(bad)) << bad;
  }
  // The refused texts must leave no entry, so the list holds just the three accepted addresses.
  EXPECT_EQ(SystemUrl::Opened(), (std::vector<std::string>{"https://example.com/privacy", mail,
                                                           "market://details?id=com.quarnix.ai.solvane"}));
  SystemUrl::ClearOpened();
  EXPECT_TRUE(SystemUrl::Opened().empty());
  // Ends the forced mode, so the clipboard test below checks what is detected and not what was set
  // here.
  PlatformMode::ResetHeadless();
}

TEST(Clipboard, WithoutADisplayTheTextStaysInProcess) {
  ASSERT_TRUE(PlatformMode::IsHeadless()) << "no SDL video subsystem is up in this test";
  // The emoji takes four bytes in UTF-8, so the text must come back byte for byte.
  Clipboard::SetText("share me 😀");
  EXPECT_EQ(Clipboard::Text(), "share me 😀");
  // Empty text replaces the old content; it must not be ignored as nothing to copy.
  Clipboard::SetText("");
  EXPECT_EQ(Clipboard::Text(), "");
}
