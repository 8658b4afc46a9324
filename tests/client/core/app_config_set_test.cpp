// Overriding configuration values by name (--set KEY=VALUE, a script's `config KEY VALUE`)
// and the device facts the configuration gives.
#include <gtest/gtest.h>

#include "client/core/app_config.h"
#include "client/core/device_config.h"

using namespace solvane;

namespace {
// Copies the whole configuration on construction and writes it back on destruction, so values set
// through the process-wide AppConfig::Current() do not reach later tests, even if a test returns
// early.
struct SavedConfig {
  AppConfig saved = AppConfig::Current();
  ~SavedConfig() { AppConfig::Current() = saved; }
};
}  // namespace

TEST(AppConfigSet, ValuesByNameWithTheirKinds) {
  SavedConfig keep;
  // A reference, not a copy: the checks below read what Set has just written.
  AppConfig& c = AppConfig::Current();
  std::string error;
  EXPECT_TRUE(AppConfig::Set("SimCountry", "hk", &error)) << error;
  EXPECT_EQ(c.SimCountry, "hk");
  EXPECT_TRUE(AppConfig::Set("AdFillRate", "0.25", &error)) << error;
  EXPECT_DOUBLE_EQ(c.AdFillRate, 0.25);
  // The 0x prefix is read as hexadecimal: 2 * 16 + 10 = 42.
  EXPECT_TRUE(AppConfig::Set("ScrambleKey", "0x2A", &error)) << error;
  EXPECT_EQ(c.ScrambleKey, 42);
  // The name reaches VoiceEnabled although its case differs and it has a dot. A mere beginning
  // such as "voice" is refused below.
  EXPECT_TRUE(AppConfig::Set("voice.enabled", "on", &error)) << error;
  EXPECT_TRUE(c.VoiceEnabled);
  EXPECT_TRUE(AppConfig::Set("NotificationsAllowed", "no", &error)) << error;
  EXPECT_FALSE(c.NotificationsAllowed);
  EXPECT_TRUE(AppConfig::Set("BackendBaseUrl", "http://127.0.0.1:9", &error)) << error;
  EXPECT_EQ(c.BackendBaseUrl, "http://127.0.0.1:9/") << "base addresses end in a slash";
  EXPECT_TRUE(AppConfig::Set("SimCountry", "", &error)) << "an empty SIM country means no SIM";
  EXPECT_EQ(c.SimCountry, "");

  struct Bad { const char* key; const char* value; const char* why; };
  // Whether empty text is accepted depends on the value: SimCountry takes it, AdFillRate does not.
  // 2.5 is refused for PackagePlayMode rather than cut to 2.
  for (Bad b : {Bad{"Colour", "red", "unknown configuration value 'Colour'"}, Bad{"AdFillRate", "half", "does not take"},
                Bad{"AdFillRate", "", "does not take"}, Bad{"PackagePlayMode", "2.5", "does not take"},
                Bad{"LogOn", "maybe", "does not take"}, Bad{"voice", "1", "unknown"}}) {
    // Cleared so that the message of an earlier row cannot satisfy the search for this one.
    error.clear();
    EXPECT_FALSE(AppConfig::Set(b.key, b.value, &error)) << b.key;
    EXPECT_NE(error.find(b.why), std::string::npos) << error;
  }
  EXPECT_DOUBLE_EQ(c.AdFillRate, 0.25) << "a refused value changes nothing";
}

TEST(DeviceConfig, LanguageAndSimCountryFollowTheConfiguration) {
  struct Case { const char* language; const char* sim; const char* name; const char* code; const char* culture; const char* country; };
  // An unknown language keeps its name but falls back to en and en-US, while an empty one becomes
  // English altogether. Both Chinese variants share the code zh and differ in culture. The SIM
  // country comes out in lower case.
  for (Case k : {Case{"English", "us", "English", "en", "en-US", "us"},
                 Case{"ChineseSimplified", "CN", "ChineseSimplified", "zh", "zh-CN", "cn"},
                 Case{"ChineseTraditional", "hk", "ChineseTraditional", "zh", "zh-TW", "hk"},
                 Case{"Japanese", "", "Japanese", "ja", "ja-JP", ""},
                 Case{"Klingon", "de", "Klingon", "en", "en-US", "de"},
                 Case{"", "us", "English", "en", "en-US", "us"}}) {
    AppConfig c;
    c.SystemLanguage = k.language;
    c.SimCountry = k.sim;
    ConfigureDevice(c);
    EXPECT_EQ(engine::Device::SystemLanguage(), k.name) << k.language;
    EXPECT_EQ(engine::Device::LanguageCode(), k.code) << k.language;
    EXPECT_EQ(engine::Device::CultureName(), k.culture) << k.language;
    EXPECT_EQ(engine::Device::SimCountry(), k.country) << k.language;
    EXPECT_FALSE(engine::Device::Model().empty());
  }
  // The configurations above were local, but the device facts are shared and outlast them.
  engine::Device::Reset();
}
