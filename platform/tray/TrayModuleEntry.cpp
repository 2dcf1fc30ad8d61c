#include "platform/tray/TrayModuleEntry.h"

#include <new>

#include "platform/tray/TrayStatusBar.h"

// Nothing may unwind into the program across the module boundary.
velmora::platform::StatusBar* velmora_tray_status_bar(sd_bus* bus, const velmora::platform::Bundle* bundle,
                                                      const velmora::platform::FileSystem* fileSystem) {
  if (!bundle || !fileSystem) return nullptr;
  try {
    return new velmora::tray::TrayStatusBar(bus, *bundle, *fileSystem);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
