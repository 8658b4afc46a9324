#pragma once
// The analytics user properties the app writes. The name sent is the value's name.
#include <cstdint>

namespace solvane {

enum class UserProperty : int32_t {
  Gem = 0,               // set to the balance
  AIChatCount = 1,       // add 1 per accepted AI reply
  IsLiteModel = 3,       // set (flag)
  Language = 4,          // the system language's name ("English")
  Region = 5,            // the culture's name ("en-US")
  Platform = 6,          // "Android"
  DeviceType = 7,        // "iPad" or "Phone"
  Version = 8,           // the app version
  PackageName = 9,       // the package identifier
  LastLoginTime = 10,    // UTC "yyyy-MM-dd HH:mm:ss"
  FirstLaunchTime = 11,  // the same, first launch only
  ReferrerSource = 12,   // install referrer "utm_source"
  ReferrerCampaine = 13, // install referrer "utm_campaign"
  KestrelNetwork = 14,   // attribution, set when non-empty
  KestrelAdGroup = 15,
  KestrelCampaign = 16,
  KestrelAdID = 17,
  UserOpenPushLimit = 18,
};

// The enumeration name ("Gem"); the number's text for a value outside the table.
const char* UserPropertyName(UserProperty property);

}  // namespace solvane
