#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/linux/session/DesktopEntry.h"
#include "platform/services/Bundle.h"
#include "platform/services/LoginItems.h"

namespace velmora::linux_platform {

// Login items are the bundles in <calling bundle>/Contents/Library/LoginItems;
// enabling one writes an XDG autostart entry that runs its executable at login.
// An entry that is there already keeps everything but the keys we own, so the
// user's "do not start at login" (Hidden=true, X-GNOME-Autostart-enabled=false)
// survives every registration. An entry is only brought up to date when it is
// ours, one that runs the login item from some copy of the bundle; anything else
// in its place (a link to another program's entry, say) is left as it is. Either
// refusal, and a folder that is not the user's own to write in, is said on
// standard error.
class XdgLoginItems : public platform::LoginItems {
 public:
  explicit XdgLoginItems(const platform::Bundle& callingBundle) : bundle_(callingBundle) {}

  bool setLoginItemEnabled(const std::string& bundleIdentifier, bool enabled) override;

  // <config folder>/autostart; nothing without a config folder.
  static std::optional<std::filesystem::path> autostartFolder();

 private:
  // The entry that starts the login item with that identifier, if the bundle has one.
  std::optional<DesktopEntry> entryForLoginItem(const std::string& bundleIdentifier) const;
  bool enable(const std::filesystem::path& entryPath, const std::string& bundleIdentifier);

  const platform::Bundle& bundle_;
};

}  // namespace velmora::linux_platform
