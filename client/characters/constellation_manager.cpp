/*
 * Turns a 1-based sign number into its name: 1 gives Aries, 12 gives Pisces.
 */
#include "client/characters/constellation_manager.h"

#include <stdexcept>

namespace solvane {

const std::string& ConstellationManager::GetConstellationName(int index) const {
  if (index < 1 || index > kCount) throw std::out_of_range("no zodiac sign number " + std::to_string(index));
  return _constellationNames[index - 1];
}

}  // namespace solvane
