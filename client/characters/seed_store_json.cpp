// Reader of "SeedStore".
#include "client/core/json_read.h"
#include "client/characters/seed_store.h"
#include "client/core/util.h"

namespace solvane {
namespace {
using namespace json_read;

// Handed to ListField as the reader for one price step. `where` is passed on with each read so
// that the step can be told apart from its neighbours.
void ReadStep(const Json& j, SeedPriceModel& s, const std::string& where) {
  RequireObject(j, where);
  Field(j, "RecoverDuration", s.RecoverDuration, where);
  Field(j, "Price", s.Price, where);
}
}  // namespace

int SeedPriceModel::RecoverSeconds() const { return Util::ConvertTimeTextToSeconds(RecoverDuration); }

// Failures inside travel as exceptions and stop here: the message goes to `error` and the result
// is false. Fields are written straight into `out` as they are read, so after a failure it may
// hold part of the data.
bool ReadJson(std::string_view text, SeedRestoreModel& out, std::string& error) {
  const std::string name = "SeedStore";
  try {
    Json j = Parse(text, name);
    RequireObject(j, name);
    Field(j, "Duration", out.Duration, name);
    Field(j, "AdsRecoverDuration", out.AdsRecoverDuration, name);
    ListField(j, "ProfilesWithPrices", out.ProfilesWithPrices, name, ReadStep);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace solvane
