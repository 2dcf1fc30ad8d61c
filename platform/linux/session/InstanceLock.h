#pragma once

#include <string_view>

#include "platform/linux/FileDescriptor.h"

namespace velmora::linux_platform {

// Keeps the user to one running Velmora whether or not there is a session bus:
// an exclusive lock on <runtime folder>/<identifier>.lock (in the config folder
// when the session has no runtime folder), held until the process ends. The
// kernel lets go of it however the process ends, so a crash leaves nothing to
// clean up; the descriptor is closed in any program this one starts.
class InstanceLock {
 public:
  enum class State {
    Held,           // this process holds it
    HeldElsewhere,  // another process holds it: that one runs
    Unavailable,    // no lock could be taken (said on standard error)
  };

  explicit InstanceLock(std::string_view identifier);
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  State state() const { return state_; }

 private:
  FileDescriptor file_;  // closing it lets go of the lock
  State state_ = State::Unavailable;
};

}  // namespace velmora::linux_platform
