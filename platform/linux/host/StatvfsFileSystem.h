#pragma once

#include "platform/services/FileSystem.h"

namespace velmora::linux_platform {

// File-system attributes from statvfs. The free size is what an unprivileged user
// may still write, so blocks reserved for root count as used.
class StatvfsFileSystem : public platform::FileSystem {
 public:
  // The user's home folder (see homeFolder); empty when there is none.
  std::string homeDirectory() override;
  std::optional<platform::FileSystemAttributes> attributesOfFileSystem(const std::string& path) override;
};

}  // namespace velmora::linux_platform
