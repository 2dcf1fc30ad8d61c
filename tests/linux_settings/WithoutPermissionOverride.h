#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

namespace velmora::testing {

// Tests run as root in CI, and root ignores file permissions. While this lives,
// the calling thread loses that power, so read-only folders and unreadable files
// behave for it as they do for a user. Without the power it changes nothing.
// Other powers can be named instead (CAP_CHOWN: giving files away).
class WithoutPermissionOverride {
 public:
  explicit WithoutPermissionOverride(std::initializer_list<unsigned> powers = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    ::syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    for (const unsigned power : powers) lowered[0].effective &= ~(1u << power);
    ::syscall(SYS_capset, &header_, lowered);
  }
  ~WithoutPermissionOverride() { ::syscall(SYS_capset, &header_, saved_); }
  WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
  WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

}  // namespace velmora::testing
