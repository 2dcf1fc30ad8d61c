#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::tray {

// Small readers for the argument shapes the tray's D-Bus methods take. Each
// reads its array once, element by element, whatever its length.
std::optional<std::vector<std::string>> readStrings(sd_bus_message* message);
// Reads an "as", handing each string to `each`; false when the message holds no such array.
bool forEachString(sd_bus_message* message, const std::function<void(const char*)>& each);
std::optional<std::vector<std::int32_t>> readInts(sd_bus_message* message);

}  // namespace velmora::tray
