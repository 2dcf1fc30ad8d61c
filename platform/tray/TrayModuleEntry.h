#pragma once

#include <systemd/sd-bus.h>

#include "platform/services/Bundle.h"
#include "platform/services/FileSystem.h"
#include "platform/view/StatusBar.h"

// The one entry point of the tray's loadable module: a new tray status bar on
// the bus for the bundle, owned by the caller, or null when it cannot be made.
// The program's file system holds the disk figure's reading the tool tip tells.
extern "C" {
using VelmoraTrayStatusBarFactory = velmora::platform::StatusBar* (*)(sd_bus* bus,
                                                                      const velmora::platform::Bundle* bundle,
                                                                      const velmora::platform::FileSystem* fileSystem);
velmora::platform::StatusBar* velmora_tray_status_bar(sd_bus* bus, const velmora::platform::Bundle* bundle,
                                                      const velmora::platform::FileSystem* fileSystem);
}
