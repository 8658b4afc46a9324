#pragma once
// Read access to one component's fields in a layout, for component factories. Every getter
// returns the default when the field is missing; a field of the wrong type (or an unknown
// enumeration name) is logged with the layout's name and the field's JSON path and also
// yields the default. Vectors are [x, y] (or {"x":…, "y":…}); colours are "#rrggbb",
// "#rrggbbaa", a colour name, or [r, g, b(, a)] from 0 to 1.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class PropertyReader {
 public:
  virtual ~PropertyReader() = default;

  virtual bool Has(std::string_view key) const = 0;
  virtual std::string GetString(std::string_view key, std::string def = {}) const = 0;
  virtual float GetFloat(std::string_view key, float def) const = 0;
  virtual int GetInt(std::string_view key, int def) const = 0;
  virtual bool GetBool(std::string_view key, bool def) const = 0;
  virtual Color GetColor(std::string_view key, Color def) const = 0;
  virtual Vec2 GetVec2(std::string_view key, Vec2 def) const = 0;
  virtual std::vector<std::string> GetStringList(std::string_view key) const = 0;
  virtual std::vector<float> GetFloatList(std::string_view key) const = 0;
  // An enumeration given by name (one of `names`, matched exactly) or by its index.
  virtual int GetEnum(std::string_view key, std::initializer_list<std::string_view> names, int def) const = 0;
  // Logs an error about a field (names the layout and the field's path).
  virtual void Error(std::string_view key, std::string_view message) const = 0;
  // "layout 'Gallery' at /children/2/components/0", for a factory's own messages.
  virtual std::string Where() const = 0;
};

}  // namespace engine
