#pragma once
// Facts about the device the app runs on. Language, culture, model and SIM country come
// from configuration (Device::Configure); the defaults describe an English-speaking phone
// in the United States. The time-zone offset follows engine::WallClock, so tests that fix
// the zone see it here too. Main thread.
#include <string>

namespace engine {

struct DeviceSettings {
  std::string languageName = "English";  // the system language's name ("ChineseSimplified", …)
  std::string languageCode = "en";       // two-letter code of that language
  std::string cultureName = "en-US";     // the current culture
  std::string model{};                   // empty: a description of this machine
  std::string simCountry = "us";         // as the telephony service reports it; empty = no SIM
};

class Device {
 public:
  // Replaces the settings; an empty `model` keeps the machine's own description.
  static void Configure(DeviceSettings settings);
  static void Reset();  // back to the defaults
  static const DeviceSettings& Settings();

  static const std::string& SystemLanguage() { return Settings().languageName; }
  static const std::string& LanguageCode() { return Settings().languageCode; }
  static const std::string& CultureName() { return Settings().cultureName; }
  static const std::string& Model() { return Settings().model; }
  static const std::string& SimCountry() { return Settings().simCountry; }
  // Local offset from UTC now, in minutes (east positive).
  static int UtcOffsetMinutes();
};

}  // namespace engine
