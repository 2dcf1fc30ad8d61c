#pragma once

#include <filesystem>
#include <string>

namespace velmora::platform {

// A named image resource of a bundle. Front ends load the variant they draw:
// "<name>_22.png", "<name>_44.png" or the text form "<name>.txt" in `directory`.
struct Image {
  std::string name;
  std::filesystem::path directory;
  bool operator==(const Image&) const = default;
};

}  // namespace velmora::platform
