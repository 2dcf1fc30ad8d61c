#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velmora::platform {

// Notifications between the user's processes, by name and object (a string).
class NotificationCenter {
 public:
  virtual ~NotificationCenter() = default;
  virtual void postNotification(const std::string& name, const std::string& object) = 0;
  // From now on a notification with this name and object calls `callback` on the
  // main loop. The center keeps `observer` alive as long as the registration.
  // False when no such notification can ever arrive (there is no bus to carry it).
  virtual bool addObserver(std::shared_ptr<void> observer, std::function<void()> callback, const std::string& name,
                           const std::string& object) = 0;
};

}  // namespace velmora::platform
