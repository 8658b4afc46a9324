#pragma once
// "SeedStore": the price steps of recovering a new profile on the seeds screen.
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

struct SeedPriceModel {
  std::string RecoverDuration;  // "hh:mm:ss" or "mm:ss"
  int Price = 0;                // gems
  // Seconds of RecoverDuration: -1 for an empty text, 0 for another number of parts.
  int RecoverSeconds() const;
};

struct SeedRestoreModel {
  std::string Duration;            // read, not used
  std::string AdsRecoverDuration;  // read, not used
  std::vector<SeedPriceModel> ProfilesWithPrices;
};

// Reader (found by LoadManager::LoadDataModelFromJson).
bool ReadJson(std::string_view text, SeedRestoreModel& out, std::string& error);

}  // namespace solvane
