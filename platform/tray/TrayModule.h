#pragma once

#include <systemd/sd-bus.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/Bundle.h"
#include "platform/tray/TrayModuleEntry.h"
#include "platform/view/StatusBar.h"

namespace velmora::tray {

// The tray front end as a module in the bundle, loaded only when the tray is
// chosen, so the terminal front end never maps cairo, fontconfig and the rest.
// A loaded module stays for the life of the process: the bars and items it makes
// hold its code until the very end.
class TrayModule {
 public:
  // Where the bundle keeps the module.
  static std::filesystem::path pathInBundle(const platform::Bundle& bundle);
  // The module at `path`, or why it cannot be used, in one line.
  static std::optional<TrayModule> load(const std::filesystem::path& path, std::string& failure);

  // A tray status bar on the bus, or null when the module could not make one.
  std::unique_ptr<platform::StatusBar> makeStatusBar(sd_bus* bus, const platform::Bundle& bundle,
                                                     const platform::FileSystem& fileSystem) const;

 private:
  explicit TrayModule(VelmoraTrayStatusBarFactory factory) : factory_(factory) {}

  VelmoraTrayStatusBarFactory factory_;
};

}  // namespace velmora::tray
