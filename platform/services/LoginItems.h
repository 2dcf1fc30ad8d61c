#pragma once

#include <string>

namespace velmora::platform {

class LoginItems {
 public:
  virtual ~LoginItems() = default;
  // Registers (true) or removes (false) the login item with that bundle
  // identifier inside the calling program's bundle; true on success.
  virtual bool setLoginItemEnabled(const std::string& bundleIdentifier, bool enabled) = 0;
};

}  // namespace velmora::platform
