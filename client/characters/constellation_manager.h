#pragma once
// The twelve zodiac signs, by 1-based index, and the names of their icons.
#include <array>
#include <string>

#include "client/core/singleton.h"

namespace solvane {

class ConstellationManager : public SingletonClass<ConstellationManager> {
 public:
  static constexpr int kCount = 12;

  // The sign at 1-based `index`; throws std::out_of_range outside 1..12.
  const std::string& GetConstellationName(int index) const;
  // "img_constellation_" + name.
  static std::string GetConstellationSpriteName(const std::string& name) { return "img_constellation_" + name; }
  const std::array<std::string, kCount>& Names() const { return _constellationNames; }

 private:
  std::array<std::string, kCount> _constellationNames = {"Aries",   "Taurus",      "Gemini",    "Cancer",
                                                         "Leo",     "Virgo",       "Libra",     "Scorpio",
                                                         "Sagittarius", "Capricorn", "Aquarius", "Pisces"};
};

}  // namespace solvane
