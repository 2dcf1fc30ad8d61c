#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::tray {

// Small readers for the argument shapes the tray's D-Bus methods take.
std::optional<std::vector<std::string>> readStrings(sd_bus_message* message);
std::optional<std::vector<std::int32_t>> readInts(sd_bus_message* message);

}  // namespace velmora::tray
