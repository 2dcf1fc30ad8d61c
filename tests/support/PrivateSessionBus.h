#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/TempDir.h"

namespace velmora::testing {

// A private session bus for one test, listening in a folder of its own and
// configured by tests/support/session-bus.conf: it starts no service installed
// on the machine or in the user's folders. While it lives,
// DBUS_SESSION_BUS_ADDRESS points at it (children inherit that); the destructor
// ends the daemon by PID and restores the previous address.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  // A daemon whose configuration is followed by `settings`, bus configuration
  // elements such as <limit name="max_match_rules_per_connection">0</limit>, or
  // a <servicedir> of services the test brings.
  explicit PrivateSessionBus(std::string_view settings);
  // The settings that offer the services a test brings: the NAME.service files
  // in `folder`, started by the bus when a call asks for one.
  static std::string serviceFolder(const std::filesystem::path& folder) {
    return "<servicedir>" + folder.string() + "</servicedir>";
  }
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const std::string& address() const { return address_; }
  pid_t pid() const { return pid_; }
  // Ends the daemon now (a bus going away); the address stays set.
  void stop();

 private:
  TempDir folder_;
  pid_t pid_ = -1;
  std::string address_;
  std::optional<std::string> savedAddress_;
};

}  // namespace velmora::testing
