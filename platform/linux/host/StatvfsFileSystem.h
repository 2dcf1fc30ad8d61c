#pragma once

#include "platform/services/FileSystem.h"

namespace velmora::linux_platform {

// File-system attributes from statvfs. The free size is what an unprivileged user
// may still write, so blocks reserved for root count as used.
class StatvfsFileSystem : public platform::FileSystem {
 public:
  // $HOME, or the password database's entry for this user when HOME is unset or
  // empty; empty when neither says.
  std::string homeDirectory() override;
  std::optional<platform::FileSystemAttributes> attributesOfFileSystem(const std::string& path) override;
};

}  // namespace velmora::linux_platform
