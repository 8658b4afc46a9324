/*
 * Turns the configuration's language name and SIM country into engine::DeviceSettings and applies
 * them to engine::Device. The language must match a table name exactly, case included, while an
 * empty one counts as English.
 */
#include "client/core/device_config.h"

#include <array>
#include <cctype>

#include "engine/core/log.h"

namespace solvane {
namespace {

struct Language {
  const char* name;
  const char* code;
  const char* culture;
};

// The count must equal the number of rows: a spare entry would hold null pointers, and comparing a
// string with one is undefined.
constexpr std::array<Language, 14> kLanguages{{
    {"English", "en", "en-US"},
    {"Chinese", "zh", "zh-CN"},
    {"ChineseSimplified", "zh", "zh-CN"},
    {"ChineseTraditional", "zh", "zh-TW"},
    {"Japanese", "ja", "ja-JP"},
    {"Korean", "ko", "ko-KR"},
    {"French", "fr", "fr-FR"},
    {"German", "de", "de-DE"},
    {"Spanish", "es", "es-ES"},
    {"Portuguese", "pt", "pt-BR"},
    {"Italian", "it", "it-IT"},
    {"Russian", "ru", "ru-RU"},
    {"Thai", "th", "th-TH"},
    {"Vietnamese", "vi", "vi-VN"},
}};

std::string Lower(std::string s) {
  // tolower is undefined for a negative char, hence the cast to unsigned char.
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

engine::DeviceSettings DeviceSettingsFor(const AppConfig& config) {
  engine::DeviceSettings s;
  s.languageName = config.SystemLanguage.empty() ? "English" : config.SystemLanguage;
  bool known = false;
  for (const Language& l : kLanguages)
    if (s.languageName == l.name) {
      s.languageCode = l.code;
      s.cultureName = l.culture;
      known = true;
    }
  // Neither code nor culture was assigned, so both stay at engine::DeviceSettings' own defaults.
  if (!known) engine::Log::Warning("unknown system language \"{}\": codes and culture read as English", s.languageName);
  s.simCountry = Lower(config.SimCountry);
  return s;
}

void ConfigureDevice(const AppConfig& config) { engine::Device::Configure(DeviceSettingsFor(config)); }

}  // namespace solvane
