// Reader of "DateConfig".
#include "client/story/date_config.h"

#include "client/core/json_read.h"

namespace solvane {

// Fills a local list and moves it to `out` only at the end, so a failure leaves `out` unchanged.
// Errors thrown on the way become `error` in the single catch.
bool ReadJson(std::string_view text, DateConfig& out, std::string& error, const std::string& name) {
  using namespace json_read;
  try {
    Json j = Parse(text, name);
    if (!j.is_array()) throw Error(name + ": expected a list");
    DateConfig config;
    for (size_t i = 0; i < j.size(); ++i) {
      const Json& e = j[i];
      DateData data;
      // A null entry still adds a default DateData, so positions match those in the JSON list.
      if (!e.is_null()) {
        const std::string at = At(name, i);
        RequireObject(e, at);
        Field(e, "Name", data.Name, at);
        Field(e, "Profession", data.Profession, at);
        // A missing or null "DateBg" leaves the three lists empty.
        if (auto bg = e.find("DateBg"); bg != e.end() && !bg->is_null()) {
          const std::string bgAt = At(at, "DateBg");
          RequireObject(*bg, bgAt);
          Field(*bg, "Date1", data.DateBg.Date1, bgAt);
          Field(*bg, "Date2", data.DateBg.Date2, bgAt);
          Field(*bg, "Date3", data.DateBg.Date3, bgAt);
        }
      }
      config.entries.push_back(std::move(data));
    }
    out = std::move(config);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace solvane
