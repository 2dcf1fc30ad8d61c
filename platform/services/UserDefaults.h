#pragma once

#include <string_view>

namespace velmora::platform {

// The current user's settings of this application.
class UserDefaults {
 public:
  virtual ~UserDefaults() = default;
  // True when a value is stored under `key`.
  virtual bool hasObject(std::string_view key) const = 0;
  // The value stored under `key`, read as a boolean (false when none is).
  virtual bool boolForKey(std::string_view key) const = 0;
  // Stores `value`; later reads in this run and in later runs return it.
  virtual void setBool(bool value, std::string_view key) = 0;
};

}  // namespace velmora::platform
