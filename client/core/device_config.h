#pragma once
// The device facts the app reports (system language, SIM country) follow its configuration:
// SOLVANE_LANGUAGE / "SystemLanguage" and SOLVANE_SIM_COUNTRY / "SimCountry".
#include <string>

#include "client/core/app_config.h"
#include "engine/platform/device_info.h"

namespace solvane {

// The device settings a configuration describes: the language by its system name
// ("English", "ChineseSimplified", …) with its code and culture, and the SIM country in
// lower case (empty: no SIM). An unknown language keeps its name and reads as English.
engine::DeviceSettings DeviceSettingsFor(const AppConfig& config);

// Configures engine::Device from `config` (at start-up and whenever a value changes).
void ConfigureDevice(const AppConfig& config);

}  // namespace solvane
