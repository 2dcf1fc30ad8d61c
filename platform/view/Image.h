#pragma once

#include <filesystem>
#include <string>

namespace velmora::platform {

// A named image resource of a bundle. Front ends load the variant they draw:
// "<name>_22.argb", "<name>_44.argb" (the tray's pixmaps as it sends them; the
// "<name>_22.png" and "<name>_44.png" beside them show the same to people) or the
// text form "<name>.txt" in `directory`.
struct Image {
  std::string name;
  std::filesystem::path directory;
  bool operator==(const Image&) const = default;
};

}  // namespace velmora::platform
