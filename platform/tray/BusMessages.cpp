#include "platform/tray/BusMessages.h"

#include <cstdlib>
#include <cstring>

namespace velmora::tray {

std::optional<std::vector<std::string>> readStrings(sd_bus_message* message) {
  char** strv = nullptr;
  if (sd_bus_message_read_strv(message, &strv) < 0) return std::nullopt;
  std::vector<std::string> strings;
  for (char** s = strv; s && *s; ++s) {
    strings.emplace_back(*s);
    std::free(*s);
  }
  std::free(strv);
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
