#include "platform/tray/BusMessages.h"

#include <cstring>

namespace velmora::tray {

bool forEachString(sd_bus_message* message, const std::function<void(const char*)>& each) {
  // sd_bus_message_read_strv grows its list one copy at a time, which is
  // quadratic in the list's length: a peer's long list would stall the loop.
  if (sd_bus_message_enter_container(message, 'a', "s") < 0) return false;
  const char* s = nullptr;
  int r = 0;
  while ((r = sd_bus_message_read_basic(message, 's', &s)) > 0) each(s);
  return r >= 0 && sd_bus_message_exit_container(message) >= 0;
}

std::optional<std::vector<std::string>> readStrings(sd_bus_message* message) {
  std::vector<std::string> strings;
  if (!forEachString(message, [&](const char* s) { strings.emplace_back(s); })) return std::nullopt;
  return strings;
}

std::optional<std::vector<std::int32_t>> readInts(sd_bus_message* message) {
  const void* data = nullptr;
  size_t size = 0;
  if (sd_bus_message_read_array(message, 'i', &data, &size) < 0) return std::nullopt;
  std::vector<std::int32_t> ints(size / sizeof(std::int32_t));
  if (!ints.empty()) std::memcpy(ints.data(), data, ints.size() * sizeof(std::int32_t));
  return ints;
}

}  // namespace velmora::tray
