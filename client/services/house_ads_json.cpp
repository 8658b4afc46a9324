/*
 * Turns the house-advert JSON text into records, skipping unusable entries and reporting an
 * unusable list through the return value.
 */
#include <nlohmann/json.hpp>

#include "client/core/debug_util.h"
#include "client/services/ad_manager.h"

namespace solvane {

// Appends to out without clearing it, so the caller decides what it starts with.
bool ReadHouseAdsJson(std::string_view text, std::vector<engine::HouseAd>& out, std::string& error) {
  try {
    auto j = nlohmann::json::parse(text);
    if (!j.is_array()) {
      error = "the house-advert list is not a JSON array";
      return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
      const auto& e = j[i];
      engine::HouseAd ad;
      if (e.is_object()) {
        if (auto p = e.find("Picture"); p != e.end() && p->is_string()) ad.picture = p->get<std::string>();
        if (auto c = e.find("Caption"); c != e.end() && c->is_string()) ad.caption = c->get<std::string>();
      }
      // An entry that is not an object also ends here, because its picture was never filled.
      if (ad.picture.empty()) {
        DebugUtil::LogError("HouseAds: entry " + std::to_string(i) + " has no \"Picture\"; skipped");
        continue;
      }
      out.push_back(std::move(ad));
    }
    // Malformed JSON makes parse throw; the text becomes the error.
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace solvane
