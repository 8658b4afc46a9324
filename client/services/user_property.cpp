/*
 * Turns a property value into the name used for it in analytics: text from a fixed table, or the
 * value's decimal digits when the table has no entry.
 */
#include "client/services/user_property.h"

#include <map>
#include <string>

namespace solvane {

const char* UserPropertyName(UserProperty property) {
// The text is the enumerator's own spelling, so renaming an enumerator also changes the name
// returned.
#define SOLVANE_PROPERTY(name) {UserProperty::name, #name}
  static const std::map<UserProperty, const char*> kNames = {
      SOLVANE_PROPERTY(Gem), SOLVANE_PROPERTY(AIChatCount), SOLVANE_PROPERTY(IsLiteModel),
      SOLVANE_PROPERTY(Language), SOLVANE_PROPERTY(Region), SOLVANE_PROPERTY(Platform),
      SOLVANE_PROPERTY(DeviceType), SOLVANE_PROPERTY(Version), SOLVANE_PROPERTY(PackageName),
      SOLVANE_PROPERTY(LastLoginTime), SOLVANE_PROPERTY(FirstLaunchTime), SOLVANE_PROPERTY(ReferrerSource),
      SOLVANE_PROPERTY(ReferrerCampaine), SOLVANE_PROPERTY(KestrelNetwork), SOLVANE_PROPERTY(KestrelAdGroup),
      SOLVANE_PROPERTY(KestrelCampaign), SOLVANE_PROPERTY(KestrelAdID), SOLVANE_PROPERTY(UserOpenPushLimit),
  };
#undef SOLVANE_PROPERTY
  if (auto it = kNames.find(property); it != kNames.end()) return it->second;
  // Per-thread storage lets the text outlive the call: the value 2, which has no enumerator, gives
  // "2". That pointer holds only until this thread next asks for an unlisted value.
  static thread_local std::string number;
  number = std::to_string(static_cast<int>(property));
  return number.c_str();
}

}  // namespace solvane
